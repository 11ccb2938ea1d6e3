#include "keying.h"

#include "error.h"

#include <QFile>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <map>
#include <mutex>

namespace lune::data {

namespace {
// Fixed: changing either makes every existing store unreadable.
const QByteArray kKeySalt = QByteArrayLiteral("lune-dream/store-key/1");
constexpr int kKeyIterations = 12000;
constexpr int kKeyLength = 32;
} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int length)
{
    if (iterations < 1 || length < 1)
        throw DbError("The key derivation needs at least one iteration and one byte of key.");
    QByteArray derived(length, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char *>(derived.data()));
    if (ok != 1)
        throw DbError("The store key could not be derived.");
    return derived;
}

QByteArray storeKey(const QString &password)
{
    static std::mutex mutex;
    static std::map<QString, QByteArray> cache;
    const std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(password);
    if (it == cache.end())
        it = cache
                 .emplace(password,
                          pbkdf2Sha256(password.toUtf8(), kKeySalt, kKeyIterations, kKeyLength))
                 .first;
    return it->second;
}

void applyStoreKey(sqlite3 *db, const QString &password)
{
    // Raw-key form: SQLCipher uses the bytes as they are, without its own derivation.
    QByteArray pragma = "PRAGMA key = \"x'" + storeKey(password).toHex() + "'\";";
    const int rc = sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    pragma.fill('\0');
    if (rc != SQLITE_OK)
        throw engineError(db, rc);
}

sqlite3 *openKeyed(const QString &path, const QString &password, OpenMode mode)
{
    // SQLite would quietly open a private temporary database for an empty name.
    if (path.isEmpty())
        throw DbError(sqlite3_errstr(SQLITE_CANTOPEN), path, SQLITE_CANTOPEN);
    // A connection is only ever used by the thread that opened it (the program
    // has one): the engine need not lock it on every call.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    // Read-write where the file allows it (SQLite falls back to read-only).
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Named as the caller gave it: the engine has no file to name yet.
        const QString description
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(description, path, rc);
    }
    // Another connection to the same store may be reading for a moment (the symbol
    // count and the search read on worker threads): a write waits for it rather than
    // failing at once with "database is locked".
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    try {
        applyStoreKey(db, password);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

} // namespace lune::data
