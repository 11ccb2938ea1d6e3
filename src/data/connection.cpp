#include "connection.h"

#include "error.h"
#include "keying.h"
#include "statement.h"

#include <QRegularExpression>

#include <sqlcipher/sqlite3.h>

namespace lune::data {

void Connection::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

Connection::Connection(const QString& connectionString)
    : connectionString_(connectionString), path_(parameter(connectionString, QStringLiteral("DBQ")))
{
    db_.reset(openKeyed(path_, parameter(connectionString, QStringLiteral("PWD")), OpenMode::Existing));
    sqlite3* db = db_.get();
    // A wrong key or a file that is not a store only shows at the first read.
    Statement check(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    check.step();
    // Every page read is decrypted; a sorted walk of a large table visits pages out of
    // order, and the default 2 MB cache made it decrypt the same pages again and again.
    // The cache only grows as pages are read, so small stores cost nothing extra.
    exec(QStringLiteral("PRAGMA cache_size = -16384"));
}

Connection::~Connection() = default;

void Connection::exec(const QString& sql)
{
    execute(db_.get(), sql);
}

QString Connection::makeConnectionString(const QString& path, const QString& password)
{
    return QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);") + QStringLiteral("UID=;PWD=")
        + password + QStringLiteral(";DBQ=") + path;
}

QString Connection::parameter(const QString& connectionString, const QString& key)
{
    // A piece that does not start with "NAME=" belongs to the value before it,
    // so a path holding ';' survives.
    static const QRegularExpression keyPattern(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9 _]*)="));
    QString value;
    bool inKey = false;
    const QStringList pieces = connectionString.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        const QRegularExpressionMatch m = keyPattern.match(piece);
        if (m.hasMatch()) {
            inKey = m.captured(1).trimmed().compare(key, Qt::CaseInsensitive) == 0;
            if (inKey)
                value = piece.mid(m.capturedEnd(0));
        } else if (inKey && !piece.isEmpty()) {
            value += QLatin1Char(';') + piece;
        }
    }
    return value;
}

} // namespace lune::data
