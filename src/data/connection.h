#pragma once

#include <QString>

#include <memory>

struct sqlite3;

namespace lune::data {

// An open, keyed connection to one store; closed when the last owner lets go.
class Connection {
public:
    // Opens the file named by DBQ, keyed with PWD. Never creates a file: a missing
    // file, a file that is not a store or a store with another password throws DbError.
    explicit Connection(const QString& connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& connectionString() const { return connectionString_; }
    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_.get(); }

    // Runs SQL that returns no rows; throws DbError.
    void exec(const QString& sql);

    // "DRIVER=...;UID=;PWD=<password>;DBQ=<path>", as the program has always written it.
    static QString makeConnectionString(const QString& path, const QString& password);
    // Value of KEY in a connection string (keys ignore case); empty if absent.
    static QString parameter(const QString& connectionString, const QString& key);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };

    QString connectionString_;
    QString path_;
    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace lune::data
