#pragma once
// Keyword update files (.udj) and their import into the keyword library, without
// widgets.
//
// An update file comes from outside: it is read from a private copy, so the engine
// never opens (and never writes) the user's file, and it is accepted only when its
// tblKeywords is a real table with the fields Keyword and Description.

#include "data/store.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace lune::keywords {

inline const QString kUpdatedMessage = QStringLiteral("Dream Meanings Updated Successfully.");
inline const QString kUpdatesFoundSuffix = QStringLiteral(" updates(s) found");
inline const QString kImportedSuffix = QStringLiteral(" keyword(s)s imported");
// The import dialog's filter, as the program has always written it.
inline const QString kUpdateFileFilter = QStringLiteral("Dream Keywords Update Files | *.udj");

// "Name | *.a;*.b" as a Qt file dialog writes it: "Name (*.a *.b)".
QString qtFileFilter(const QString &filter);

// Why an update file cannot be used, in words for the user.
class UpdateFileError : public std::runtime_error
{
public:
    explicit UpdateFileError(const QString &reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason)
    { }
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// The message that refuses path for reason.
QString refusedFileMessage(const QString &path, const QString &reason);

// An update file opened for reading.
class UpdateFile
{
public:
    // Opens the file at path (as given: quotes are the caller's business). Throws
    // UpdateFileError when it cannot be used; a file without records is refused too.
    explicit UpdateFile(const QString &path);
    ~UpdateFile();
    UpdateFile(const UpdateFile &) = delete;
    UpdateFile &operator=(const UpdateFile &) = delete;

    const QString &path() const { return m_path; }
    // "SELECT * FROM tblKeywords ORDER BY Keyword" over the file.
    data::Recordset &recordset() { return *m_recordset; }

private:
    QString m_path;
    QTemporaryDir m_copyFolder;
    data::ConnectionHandle m_connection;
    data::RecordsetHandle m_recordset;
};

// What happens to a keyword the library already has (the options' indexes).
enum class ExistingKeyword { NotChosen = -1, Overwrite = 0, Keep = 1, Append = 2 };

struct UpdateRow
{
    QString keyword;
    QString description;
    bool ticked = false;
};

struct ImportResult
{
    int imported = 0; // ticked rows written
    bool failed = false;
    int failedRow = -1;
    QString error; // the engine's description
};

// The library's side of marking and importing, on the connection behind the
// program-wide KeywordRecordset. Keywords are matched whole, apostrophes and all, with
// letter case ignored for every letter (equal keywordKey(), keywordmatcher.h): the
// library's keywords are read once and compared here, never with the store's collation
// (which ignores the case of A to Z only).
class LibraryUpdater
{
public:
    explicit LibraryUpdater(data::RecordsetHandle &library);
    ~LibraryUpdater();
    LibraryUpdater(const LibraryUpdater &) = delete;
    LibraryUpdater &operator=(const LibraryUpdater &) = delete;

    // True when the library holds keyword.
    bool has(const QString &keyword);

    // Writes the ticked rows in order: a keyword the library lacks is added, one it
    // has is changed as option says (only its first record, the one with the lowest Id;
    // a keyword the file repeats is changed by each later row). progress(rowsDone,
    // imported) follows every row. The rows are written in one transaction; a failing
    // row ends the import and the rows before it stay written. Afterwards the library
    // recordset presents the whole library again.
    ImportResult import(const std::vector<UpdateRow> &rows, ExistingKeyword option,
                        const std::function<void(int, int)> &progress = {});

private:
    class Statements;
    // Reads every keyword of the library into m_records.
    void readKeywords();
    void writeRow(const UpdateRow &row, ExistingKeyword option);

    data::RecordsetHandle &m_library;
    std::unique_ptr<Statements> m_statements;
    // The library's keywords as read (and written since): keywordKey() -> the first
    // record's rowid. (A QHash of Qt 6.4 takes ten times as long to fill.)
    std::unordered_map<QString, qint64> m_records;
    bool m_read = false;
};

} // namespace lune::keywords
