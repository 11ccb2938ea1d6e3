#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace lune::data {

// PBKDF2-HMAC-SHA256 (RFC 8018).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int length);

// Raw 256-bit SQLCipher key for a store password. Derived once per process and
// password: SQLCipher's own derivation would cost tens of milliseconds on every open.
QByteArray storeKey(const QString &password);

// Keys a freshly opened SQLCipher connection; must be its first statement.
// The store-building command uses the same call, so its stores open here.
void applyStoreKey(sqlite3 *db, const QString &password);

enum class OpenMode { Existing, Create };

// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMs = 2000;

// Opens path and keys it with password; the caller owns the handle. The program
// only ever opens existing files; the store-building command creates them.
// Throws DbError with the engine's description (and closes what it opened).
sqlite3 *openKeyed(const QString &path, const QString &password, OpenMode mode);

} // namespace lune::data
