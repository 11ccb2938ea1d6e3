#pragma once

// Building stores from the plain-text sources kept in the repository.
// Used by the lunestore command, and by tests and benchmarks to make fixtures.

#include <QString>

#include <stdexcept>
#include <vector>

struct sqlite3;

namespace lune::storetool {

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct SourceRow {
    QString first;
    QString second;
    int line = 0;
};

// Reads "Field<TAB>Field" lines (UTF-8, LF, blank lines ignored). A malformed line
// throws BuildError("file:line: what is wrong").
std::vector<SourceRow> readSource(const QString& path);

// A store being made, keyed like every store. Created empty (an existing file is an
// error); closed when it goes out of scope.
class NewStore {
public:
    explicit NewStore(const QString& path, const QString& password);
    ~NewStore();
    NewStore(const NewStore&) = delete;
    NewStore& operator=(const NewStore&) = delete;

    void exec(const QString& sql);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

enum class Existing { Replace, Keep };

// Each writes a temporary file beside out and moves it into place, so a failed or
// interrupted build never leaves a half-written store. With Existing::Keep an existing
// out is left untouched and false is returned.
bool writeDictionaryStore(const QString& out, const std::vector<SourceRow>& rows);
bool writeKeywordsStore(const QString& out, const std::vector<SourceRow>& rows, Existing existing);
bool writeJournalStore(const QString& out, Existing existing);
bool writeUpdateFile(const QString& out, const std::vector<SourceRow>& rows);

// "file:line: keyword "x" already given on line n" for every repeated keyword
// (letter case ignored), in source order.
std::vector<QString> repeatedKeywords(const QString& sourcePath, const std::vector<SourceRow>& rows);

} // namespace lune::storetool
