#pragma once

// Consistent copies of a store taken while the program runs, and the checks a
// copy must pass before it may stand in for a store.

#include "schema.h"

#include <QString>

#include <functional>

namespace lune::data {

class Connection;

struct BackupOptions
{
    // Pages copied per step. Between steps the source is unlocked, so the program
    // (or another connection) can go on writing; a write from another connection
    // makes the engine start the copy again, so what is copied is always one
    // committed state of the store.
    int pagesPerStep = 256;
    // Called after every step with the pages still to copy and the store's pages.
    std::function<void(int remaining, int total)> afterStep;
};

// Copies the store behind source, page by page through the engine's online backup,
// into a new store at target keyed with password (target must not exist). The
// copy is synced to disk. Never a raw file copy, which could catch a half-written
// page. Throws DbError with the engine's description; target is removed then.
void backupStore(Connection &source, const QString &target, const QString &password,
                 const BackupOptions &options = {});
// The same from a fresh connection on the store at source.
void backupStore(const QString &source, const QString &target, const QString &password,
                 const BackupOptions &options = {});

enum class StoreCheck {
    Ok,
    CannotOpen, // not a store, or keyed with another password
    Damaged, // the engine's integrity check found faults
    LacksTable, // the expected table, or one of its columns, is missing
};

struct StoreVerdict
{
    StoreCheck check = StoreCheck::Ok;
    // What is wrong, for a message: the engine's words, or the missing table/column.
    QString detail;
    bool ok() const { return check == StoreCheck::Ok; }
};

// The table a store of kind holds, and the columns the program reads from it.
QString expectedTable(StoreKind kind);
QStringList expectedColumns(StoreKind kind);

// Opens the store at path with password (never creating it) and checks that the
// engine's integrity check says "ok" and that it holds kind's table with its
// columns. Reads only: the file is left as it was.
StoreVerdict verifyStore(const QString &path, StoreKind kind, const QString &password);

} // namespace lune::data
