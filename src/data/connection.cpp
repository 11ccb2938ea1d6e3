#include "connection.h"

#include "error.h"
#include "keying.h"
#include "statement.h"

#include <sqlite3.h>

namespace lune::data {

void Connection::Closer::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

Connection::Connection(const QString &path, const QString &password) : path_(path)
{
    // The password is used here and kept nowhere.
    db_.reset(openKeyed(path_, password, OpenMode::Existing));
    // A wrong key or a file that is not a store only shows at the first read.
    Statement check(db_.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
    check.step();
}

Connection::Connection(const QString &path, sqlite3 *opened) : path_(path), db_(opened)
{ }

Connection::~Connection() = default;

void Connection::exec(const QString &sql)
{
    execute(db_.get(), sql);
}

QString Connection::makeConnectionString(const QString &path, const QString &password)
{
    return QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);") + QStringLiteral("UID=;PWD=")
        + password + QStringLiteral(";DBQ=") + path;
}

} // namespace lune::data
