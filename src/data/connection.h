#pragma once

#include <QString>

#include <memory>

struct sqlite3;

namespace lune::data {

// An open, keyed connection to one store; closed when the last owner lets go.
// Used by one thread only (the engine does not lock it), like its recordsets.
class Connection
{
public:
    // Opens the store at path, keyed with password. Never creates a file: a missing
    // file, a file that is not a store or a store with another password throws
    // DbError naming path.
    Connection(const QString &path, const QString &password);
    // Takes over a handle already opened and keyed on path (a store from outside,
    // opened read-only: see foreign.h).
    Connection(const QString &path, sqlite3 *opened);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &path() const { return path_; }
    sqlite3 *handle() const { return db_.get(); }

    // Runs SQL that returns no rows; throws DbError.
    void exec(const QString &sql);

    // "DRIVER=Microsoft Access Driver (*.mdb);UID=;PWD=<password>;DBQ=<path>".
    // Only ever built for display: a path may hold ';' or "PWD=", so it is never
    // parsed back.
    static QString makeConnectionString(const QString &path, const QString &password);

private:
    struct Closer
    {
        void operator()(sqlite3 *db) const;
    };

    QString path_;
    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace lune::data
