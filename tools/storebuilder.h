#pragma once

// Building stores from the plain-text sources kept in the repository.
// Used by the lunestore command, and by tests and benchmarks to make fixtures.

#include <QString>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace lune::storetool {

class BuildError : public std::runtime_error
{
public:
    explicit BuildError(const QString &message) : std::runtime_error(message.toStdString()) { }
};

struct SourceRow
{
    QString first;
    QString second;
    int line = 0;
};

// Reads "Field<TAB>Field" lines (UTF-8, LF, blank lines and a byte-order mark
// ignored, fields trimmed). A malformed line throws BuildError("file:line: what is
// wrong"); so does a source without a single row (empty, blank or only a
// byte-order mark): it would make an empty store.
std::vector<SourceRow> readSource(const QString &path);

// A store being made, keyed like every store. Created empty (an existing file is an
// error); closed when it goes out of scope.
class NewStore
{
public:
    explicit NewStore(const QString &path, const QString &password);
    ~NewStore();
    NewStore(const NewStore &) = delete;
    NewStore &operator=(const NewStore &) = delete;

    void exec(const QString &sql);
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

enum class Existing { Replace, Keep };

// Each writes a temporary file "<out>.tmp-<pid>" beside out and moves it into place,
// so a failed or interrupted build never leaves a half-written store; temporary
// files of runs that were killed (their process is gone) are removed first. With
// Existing::Keep an existing out is left untouched and false is returned. An out
// that exists but is not a file (a folder) throws BuildError either way.
bool writeDictionaryStore(const QString &out, const std::vector<SourceRow> &rows);
bool writeKeywordsStore(const QString &out, const std::vector<SourceRow> &rows, Existing existing);
bool writeJournalStore(const QString &out, Existing existing);
bool writeUpdateFile(const QString &out, const std::vector<SourceRow> &rows);

// "file:line: keyword "x" already given on line n" for every repeated keyword
// (letter case ignored), in source order.
std::vector<QString> repeatedKeywords(const QString &sourcePath,
                                      const std::vector<SourceRow> &rows);

// Temporary files left beside out by runs whose process is gone ("<out>.tmp-<pid>",
// and its "-journal"); removes them and returns how many.
int removeStaleTemporaries(const QString &out);

// Runs a command body for main(): any exception is reported on err as
// "lunestore: <what>" and gives exit status 1.
int reportFailures(const std::function<int()> &body, std::FILE *err = stderr);

} // namespace lune::storetool
