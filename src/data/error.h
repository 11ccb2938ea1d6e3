#pragma once

#include <QString>

#include <stdexcept>
#include <string>

struct sqlite3;

namespace lune::data {

// Every store failure. The description is the engine's own where the engine
// reported the failure (e.g. "no such table: tblKeywords"); the store is the file
// it concerns, so a user knows which file is missing or damaged.
class DbError : public std::runtime_error
{
public:
    static constexpr int kGenericCode = 1; // SQLITE_ERROR

    explicit DbError(const QString &description, const QString &store = QString(),
                     int code = kGenericCode);
    // Keeps a NUL inside the text (a const char* would end there).
    explicit DbError(const std::string &description, const QString &store = QString(),
                     int code = kGenericCode);
    explicit DbError(const char *description, const QString &store = QString(),
                     int code = kGenericCode);

    // The description alone, exactly as given.
    QString message() const { return description_; }
    // The store file, or empty where no file is concerned.
    QString store() const { return store_; }
    // SQLite result code (SQLITE_ERROR for failures found by this layer).
    int code() const noexcept { return code_; }

    // what(): the description, then the store on its own line ("unable to open
    // database file\n/path/to/Dreams.dll"). A NUL shows as U+2400 so it cannot
    // end the text early, and a very long engine description is cut short.

private:
    QString description_;
    QString store_;
    int code_;
};

// The start of a text quoted in a message: at most a few dozen characters,
// with an ellipsis when it goes on.
QString quoteHead(const QString &text);

// The engine's description of the last failure on db, naming db's file.
DbError engineError(sqlite3 *db, int code);

// The file behind an open connection, as the engine opened it (empty for none).
QString storeFileOf(sqlite3 *db);

} // namespace lune::data
