#pragma once

// Stores that come from outside the program (a backup's stores, keyword update files)
// are read, never adopted. They are opened read-only with the engine's defences on,
// their schema is checked before any row is read, and where the program keeps their
// rows it copies them by named columns into a store made from its own schema: nothing
// of a foreign schema (triggers, checks, views, expression indexes, page size, journal
// mode, user_version) can reach the program's stores or run there.

#include "error.h"
#include "schema.h"

#include <QString>

#include <memory>

namespace lune::data {

class Connection;

class ForeignStoreError : public DbError
{
public:
    enum class Problem {
        CannotOpen, // not a store, another key, or not a file
        Damaged, // the engine finds faults
        LacksTable, // the expected table or one of its columns is missing
        Schema, // the table of the wrong kind, or triggers, views, virtual tables
        Values, // a value the program's store cannot hold
    };
    ForeignStoreError(Problem problem, const QString &reason, const QString &store,
                      const QString &missing = QString());
    Problem problem() const { return problem_; }
    // With LacksTable: "tblDreams", or "tblDreams.JournalText".
    QString missing() const { return missing_; }

private:
    Problem problem_;
    QString missing_;
};

// How much of a foreign store's pages is checked when it is opened.
enum class PageCheck {
    None, // the rows are read in full anyway (copyForeignStore, checkForeignRows)
    Quick, // the engine's quick check
    Full, // the engine's integrity check, indexes included
};

// Opens the store at path (a private copy the caller made: it is treated as
// immutable) read-only, keyed with password, with the engine's defences on, and checks
// kind's table: an ordinary table (never virtual, never a view) with the columns the
// program reads, and no trigger or view anywhere in the store; then its pages as
// pages says. Throws ForeignStoreError naming path.
std::shared_ptr<Connection> openForeignStore(const QString &path, const QString &password,
                                             StoreKind kind, PageCheck pages = PageCheck::Quick);

// Reads every row of kind's table as copyForeignStore would, writing nothing: throws
// ForeignStoreError (Values, or Damaged for pages that cannot be read).
void checkForeignRows(Connection &foreign, StoreKind kind);

// Makes a new store at target (which must not exist) from the program's own schema for
// kind, keyed with password, and copies the rows of kind's table from foreign by named
// columns, converting values as the program would store them (numbers given as text
// become numbers, missing texts empty) and refusing what it cannot hold (text where a
// number belongs, bytes where text belongs). Synced before it returns; on failure
// target is removed. Throws ForeignStoreError (Values) or DbError.
void copyForeignStore(Connection &foreign, StoreKind kind, const QString &target,
                      const QString &password);

} // namespace lune::data
