#include "keying.h"

#include "error.h"

#include <QFile>

#include <QMessageAuthenticationCode>

#include <sqlcipher/sqlite3.h>

#include <map>
#include <mutex>

namespace lune::data {

namespace {
// Fixed: changing either makes every existing store unreadable.
const QByteArray kKeySalt = QByteArrayLiteral("lune-dream/store-key/1");
constexpr int kKeyIterations = 12000;
constexpr int kKeyLength = 32;
} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray derived;
    for (quint32 block = 1; derived.size() < length; ++block) {
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived += t;
    }
    derived.truncate(length);
    return derived;
}

QByteArray storeKey(const QString& password)
{
    static std::mutex mutex;
    static std::map<QString, QByteArray> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(password);
    if (it == cache.end())
        it = cache.emplace(password, pbkdf2Sha256(password.toUtf8(), kKeySalt, kKeyIterations,
                                                  kKeyLength)).first;
    return it->second;
}

void applyStoreKey(sqlite3* db, const QString& password)
{
    // Raw-key form: SQLCipher uses the bytes as they are, without its own derivation.
    QByteArray pragma = "PRAGMA key = \"x'" + storeKey(password).toHex() + "'\";";
    const int rc = sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    pragma.fill('\0');
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

sqlite3* openKeyed(const QString& path, const QString& password, OpenMode mode)
{
    // SQLite would quietly open a private temporary database for an empty name.
    if (path.isEmpty())
        throw DbError(QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)), SQLITE_CANTOPEN);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    // Read-write where the file allows it (SQLite falls back to read-only).
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(message, rc);
    }
    try {
        applyStoreKey(db, password);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

} // namespace lune::data
