#pragma once

// The read the store benchmarks measure: open dream.dll, read every row's two
// fields, close. Once through the program's store layer, once through the bare
// SQLCipher API with the same raw key. Shared by the in-process benchmarks and
// the store_walk child, so both measure the same code.

#include "data/keying.h"
#include "data/store.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace storewalk {

// Keeps the compiler from dropping a read whose result is unused (as
// keep, without linking the benchmark library).
template<typename T> inline void keep(const T &value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

// The statement that keys a bare connection as the layer does.
inline QByteArray keyPragma()
{
    return "PRAGMA key = \"x'" + lune::data::storeKey(lune::data::kStorePassword).toHex() + "'\";";
}

// Rows read, or -1 when the store could not be read.
inline long bare(const QByteArray &path, const QByteArray &pragma)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *stmt = nullptr;
    long rows = -1;
    if (sqlite3_prepare_v2(db, "Select * from dreams", -1, &stmt, nullptr) == SQLITE_OK) {
        rows = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            keep(sqlite3_column_text(stmt, 0));
            keep(sqlite3_column_text(stmt, 1));
            ++rows;
        }
        if (rc != SQLITE_DONE)
            rows = -1;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline long layer(const QString &path)
{
    using namespace lune::data;
    static const QString key = QStringLiteral("Key");
    static const QString link = QStringLiteral("Link");
    ConnectionHandle connection;
    ConnectDictionary(connection, path);
    RecordsetHandle rs;
    QueryDictionary(rs, connection, kSelectDictionary);
    long rows = 0;
    rs->MoveFirst();
    while (!rs->Eof()) {
        keep(rs->value(key));
        keep(rs->value(link));
        rs->MoveNext();
        ++rows;
    }
    return rows;
}

} // namespace storewalk
