/*
 * Copies a store through the engine's online backup into a new keyed file, and checks a store file
 * against the table a kind of store must hold. backupStore opens the target in Create mode, steps
 * the backup in slices, waits out a busy or locked source and then syncs the file. Any exception
 * removes the target and its journal before it is rethrown. verifyStore goes from opening, to the
 * integrity check, to the table's column list, and returns the first problem as a verdict instead
 * of throwing; expectedTable and expectedColumns give it what to look for.
 */
#include "backup.h"

#include "connection.h"
#include "error.h"
#include "keying.h"
#include "safefile.h"
#include "statement.h"

#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace lune::data {

namespace {

// A busy source (another connection writing) is waited for this long per step.
constexpr int kBusyWaitMs = 20;
// With a 20 ms sleep per try, 500 busy steps in a row give up after about 10 seconds of waiting.
constexpr int kBusyTries = 500;

// The first fault of an integrity check, short enough for a message.
QString head(const QString &fault)
{
    // A fault longer than 120 characters is cut to its first 120 plus an ellipsis; a shorter one
    // is returned as it is.
    constexpr qsizetype kShown = 120;
    return fault.size() <= kShown ? fault : fault.left(kShown) + QChar(0x2026);
}

// Closes the handle on every way out of scope, a throw included; a handle left null by a failed
// open goes to the engine's close, which does nothing with null.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

} // namespace

void backupStore(Connection &source, const QString &target, const QString &password,
                 const BackupOptions &options)
{
    // Thrown before the try, so an existing file is never reached by the removal in the catch
    // below.
    if (QFile::exists(target))
        throw DbError(QStringLiteral("The copy's file already exists."), target);
    try {
        {
            // The inner scope closes the target's handle before syncFile runs, so the sync comes
            // after the engine is done with the file.
            Handle dest;
            dest.db = openKeyed(target, password, OpenMode::Create);
            sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source.handle(), "main");
            if (!backup)
                throw engineError(dest.db, sqlite3_errcode(dest.db));
            // Zero or a negative count becomes -1, which the engine takes as every remaining page
            // in one step.
            const int pages = options.pagesPerStep > 0 ? options.pagesPerStep : -1;
            int rc = SQLITE_OK;
            int busy = 0;
            for (;;) {
                rc = sqlite3_backup_step(backup, pages);
                if (rc == SQLITE_DONE)
                    break;
                // A busy or locked source is slept on and tried again; past kBusyTries the loop
                // ends with rc still busy or locked, and that code is thrown below.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (++busy > kBusyTries)
                        break;
                    QThread::msleep(kBusyWaitMs);
                    continue;
                }
                if (rc != SQLITE_OK)
                    break;
                // A step that copied pages resets the count, so only waits in a row count toward
                // the limit.
                busy = 0;
                if (options.afterStep)
                    options.afterStep(sqlite3_backup_remaining(backup),
                                      sqlite3_backup_pagecount(backup));
            }
            // Frees the backup object whether or not the copy completed, before any throw.
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) {
                const int code = sqlite3_errcode(dest.db);
                throw DbError(QString::fromUtf8(sqlite3_errstr(rc == SQLITE_OK ? code : rc)),
                              source.path(), rc);
            }
        }
        // A nonzero result means the data could not be flushed; the copy is then treated as
        // unfinished and reported as an I/O error.
        if (const int error = syncFile(target))
            throw DbError(
                QStringLiteral("Cannot write the copy to disk: %1.").arg(systemError(error)),
                target, SQLITE_IOERR);
    } catch (...) {
        // Any failure, from openKeyed through the sync, leaves no partial copy or journal, so a
        // later backup to the same path is not refused as existing.
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }
}

void backupStore(const QString &source, const QString &target, const QString &password,
                 const BackupOptions &options)
{
    // Source and copy are keyed with the same password; a missing source or a wrong password
    // throws from the constructor before any target file is made.
    Connection connection(source, password);
    backupStore(connection, target, password, options);
}

QString expectedTable(StoreKind kind)
{
    // Update stores hold the keywords table; only the columns expected of them differ.
    switch (kind) {
    case StoreKind::Journal: return kJournalTable;
    case StoreKind::Keywords:
    case StoreKind::Update: return kKeywordsTable;
    case StoreKind::Dictionary: return kDictionaryTable;
    }
    return {};
}

QStringList expectedColumns(StoreKind kind)
{
    switch (kind) {
    case StoreKind::Journal:
        return {QStringLiteral("Id"),          QStringLiteral("Year"),
                QStringLiteral("Month"),       QStringLiteral("Day"),
                QStringLiteral("JournalName"), QStringLiteral("JournalText")};
    case StoreKind::Keywords:
        return {QStringLiteral("Id"), QStringLiteral("Keyword"), QStringLiteral("Description")};
    // An update store is not checked for an Id column.
    case StoreKind::Update: return {QStringLiteral("Keyword"), QStringLiteral("Description")};
    case StoreKind::Dictionary: return {QStringLiteral("Key"), QStringLiteral("Link")};
    }
    return {};
}

StoreVerdict verifyStore(const QString &path, StoreKind kind, const QString &password)
{
    // A missing file is reported with the engine's own cannot-open wording.
    if (!QFile::exists(path))
        return {StoreCheck::CannotOpen, QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN))};
    Handle store;
    try {
        store.db = openKeyed(path, password, OpenMode::Existing);
        // A check only reads.
        execute(store.db, QStringLiteral("PRAGMA query_only = 1"));
        // The first read is where a wrong key or a file that is not a store shows up, so it falls
        // in the open's catch.
        Statement first(store.db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        first.step();
    } catch (const DbError &e) {
        // A sound header with pages missing or garbled is a damaged store of ours.
        if ((e.code() & 0xff) == SQLITE_CORRUPT)
            return {StoreCheck::Damaged, e.message()};
        // The code is masked to its primary code above, so any corrupt variant counts as damage;
        // every other failure, a wrong key among them, means the store cannot be opened.
        return {StoreCheck::CannotOpen, e.message()};
    }
    try {
        Statement check(store.db, QStringLiteral("PRAGMA integrity_check"));
        QStringList faults;
        while (check.step())
            faults << check.column(0).toString();
        // A sound store yields exactly one row, "ok"; otherwise the first fault row is shown, cut
        // by head.
        if (faults != QStringList {QStringLiteral("ok")})
            return {StoreCheck::Damaged, head(faults.value(0))};
    } catch (const DbError &e) {
        return {StoreCheck::Damaged, e.message()};
    }
    const QString table = expectedTable(kind);
    QStringList columns;
    try {
        Statement info(store.db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (info.step())
            columns << info.column(1).toString();
    } catch (const DbError &e) {
        return {StoreCheck::Damaged, e.message()};
    }
    if (columns.isEmpty())
        return {StoreCheck::LacksTable, table};
    for (const QString &column : expectedColumns(kind)) {
        // Matched ignoring case, as the engine treats column names.
        if (!columns.contains(column, Qt::CaseInsensitive))
            return {StoreCheck::LacksTable, table + QLatin1Char('.') + column};
    }
    // A default verdict is Ok with an empty detail.
    return {};
}

} // namespace lune::data
