/*
 * Opens a store file that the program did not make as read-only and immutable, under tightened
 * engine settings and limits. It checks the file before use: its key, its schema against the table
 * and columns expected for its StoreKind and, if asked, its pages. openForeignStore returns the
 * Connection; checkForeignRows then reads every row to validate its values, and copyForeignStore
 * writes them, converted, into a new keyed file. Both go through copyRows, which only checks when
 * given no insert statement. Every refusal is a ForeignStoreError carrying a Problem and a
 * sentence about the file; engine errors met along the way are recast into those problems.
 */
#include "foreign.h"

#include "backup.h"
#include "connection.h"
#include "keying.h"
#include "safefile.h"
#include "statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace lune::data {

namespace {

using Problem = ForeignStoreError::Problem;

// Bounds for what a foreign store may ask of the engine. A store of ours holds a few
// short columns; the longest text is an entry or a keyword's meaning.
struct Limit
{
    int id;
    int value;
};
// defend applies these to each foreign connection. An attached-database limit of 0 allows no
// ATTACH, and the other values cap sizes, depths and argument counts well above what the program's
// own queries need.
constexpr Limit kLimits[] = {
    {SQLITE_LIMIT_LENGTH, 64 << 20},    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    {SQLITE_LIMIT_COLUMN, 64},          {SQLITE_LIMIT_EXPR_DEPTH, 64},
    {SQLITE_LIMIT_COMPOUND_SELECT, 4},  {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 0},         {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 32},
};

// Owns the connection while it is being opened and checked, so any throw closes it. release hands
// it on and leaves nothing for the destructor to close.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    sqlite3 *release()
    {
        sqlite3 *out = db;
        db = nullptr;
        return out;
    }
};

// Being noreturn lets a caller end a branch with it.
[[noreturn]] void refuse(Problem problem, const QString &reason, const QString &path)
{
    throw ForeignStoreError(problem, reason, path);
}

Problem problemOf(const DbError &e)
{
    // Only the low byte, the primary result code, is compared, so extended corruption codes also
    // count as Damaged; every other code means CannotOpen.
    return (e.code() & 0xff) == SQLITE_CORRUPT ? Problem::Damaged : Problem::CannotOpen;
}

// Called right after the open and before the key or any read. It turns on defensive mode, stops
// trusting the schema, and switches off triggers and views for this connection.
void defend(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    for (const Limit &limit : kLimits)
        sqlite3_limit(db, limit.id, limit.value);
}

QString quotedName(const QString &name)
{
    // Only the head of the name is quoted, between curly quotes, so a very long object name cannot
    // flood the message.
    return QStringLiteral("\u201c%1\u201d").arg(quoteHead(name));
}

bool isVirtualTable(const QString &sql)
{
    // Virtual tables are listed as type "table" in sqlite_master, so only their CREATE text tells
    // them apart.
    static const QRegularExpression pattern(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s+TABLE\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(sql).hasMatch();
}

struct TableWords
{
    const char *short_; // "keyword table"
    const char *plural; // "a table of keywords"
};

TableWords wordsFor(StoreKind kind)
{
    switch (kind) {
    case StoreKind::Journal: return {"journal table", "a table of journal entries"};
    case StoreKind::Dictionary: return {"dictionary table", "a table of dream terms"};
    case StoreKind::Keywords:
    // The Keywords and Update kinds share the keyword wording.
    case StoreKind::Update: break;
    }
    return {"keyword table", "a table of keywords"};
}

// Refusals read as sentences about the file: "It holds a trigger (“x”), ...".
void checkSchema(sqlite3 *db, StoreKind kind, const QString &path)
{
    // The order matters for the message. First, the expected table being a view or a virtual table
    // is refused with a specific sentence. Then any trigger, view or virtual table anywhere is
    // refused. Then a missing table is reported, and last any missing column.
    const QString table = expectedTable(kind);
    const TableWords words = wordsFor(kind);
    struct Object
    {
        QString type, name, sql;
    };
    std::vector<Object> objects;
    {
        Statement list(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
        while (list.step())
            objects.push_back(
                {list.column(0).toString(), list.column(1).toString(), list.column(2).toString()});
    }
    bool found = false;
    for (const Object &o : objects) {
        // Names are compared ignoring case, as the engine treats identifiers. An index with the
        // table's name does not count as found.
        if (o.name.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        if (o.type == QLatin1String("view")
            || (o.type == QLatin1String("table") && isVirtualTable(o.sql)))
            refuse(Problem::Schema,
                   QStringLiteral("Its %1 is a %2, not %3.")
                       .arg(table,
                            o.type == QLatin1String("view") ? QStringLiteral("view")
                                                            : QStringLiteral("virtual table"),
                            QLatin1String(words.plural)),
                   path);
        found = found || o.type == QLatin1String("table");
    }
    for (const Object &o : objects) {
        QString what;
        if (o.type == QLatin1String("trigger"))
            what = QStringLiteral("a trigger");
        else if (o.type == QLatin1String("view"))
            what = QStringLiteral("a view");
        else if (o.type == QLatin1String("table") && isVirtualTable(o.sql))
            what = QStringLiteral("a virtual table");
        if (!what.isEmpty())
            refuse(Problem::Schema,
                   QStringLiteral("It holds %1 (%2), which Lune Dream never makes.")
                       .arg(what, quotedName(o.name)),
                   path);
    }
    if (!found)
        throw ForeignStoreError(
            Problem::LacksTable,
            QStringLiteral("It has no %1 (%2).").arg(QLatin1String(words.short_), table), path,
            table);

    QStringList columns;
    Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.step())
        columns << info.column(1).toString();
    for (const QString &column : expectedColumns(kind)) {
        if (!columns.contains(column, Qt::CaseInsensitive))
            throw ForeignStoreError(Problem::LacksTable,
                                    QStringLiteral("Its %1 (%2) has no field %3.")
                                        .arg(QLatin1String(words.short_), table, column),
                                    path, table + QLatin1Char('.') + column);
    }
}

void checkPages(sqlite3 *db, PageCheck pages, const QString &path)
{
    // The limit of 3 caps the fault rows. A sound file yields exactly one "ok" row, and only the
    // first fault is quoted in the refusal.
    Statement check(db,
                    pages == PageCheck::Full ? QStringLiteral("PRAGMA integrity_check(3)")
                                             : QStringLiteral("PRAGMA quick_check(3)"));
    QStringList faults;
    while (check.step())
        faults << check.column(0).toString();
    if (faults != QStringList {QStringLiteral("ok")})
        refuse(Problem::Damaged,
               QStringLiteral("It is damaged (%1).").arg(quoteHead(faults.value(0))), path);
}

} // namespace

ForeignStoreError::ForeignStoreError(Problem problem, const QString &reason, const QString &store,
                                     const QString &missing)
    : DbError(reason, store), problem_(problem), missing_(missing)
{ }

std::shared_ptr<Connection> openForeignStore(const QString &path, const QString &password,
                                             StoreKind kind, PageCheck pages)
{
    const QString notAFile = notAFileToRead(path);
    if (!notAFile.isEmpty())
        refuse(Problem::CannotOpen, notAFile, path);
    // Immutable: no lock, no rollback journal or write-ahead log read or made beside
    // it; the engine reads the file's pages and nothing else.
    const QByteArray uri
        = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    Handle store;
    const int rc
        = sqlite3_open_v2(uri.constData(), &store.db,
                          SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    // Without a handle there is no connection message, so the generic text for the code is used.
    if (rc != SQLITE_OK)
        refuse(Problem::CannotOpen,
               store.db ? QString::fromUtf8(sqlite3_errmsg(store.db))
                        : QString::fromUtf8(sqlite3_errstr(rc)),
               path);
    defend(store.db);
    try {
        applyStoreKey(store.db, password);
        // cell_size_check makes the engine check cell sizes on each page it reads, mmap_size 0
        // keeps reads out of memory mapping, and query_only refuses any write on this connection.
        for (const char *pragma :
             {"PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0", "PRAGMA query_only = 1"})
            execute(store.db, QString::fromLatin1(pragma));
        // The first read: a wrong key or a file that is not a store shows here.
        Statement first(store.db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        first.step();
    } catch (const ForeignStoreError &) {
        throw;
    } catch (const DbError &e) {
        refuse(problemOf(e), e.message(), path);
    }
    try {
        checkSchema(store.db, kind, path);
        if (pages != PageCheck::None)
            checkPages(store.db, pages, path);
    } catch (const ForeignStoreError &) {
        throw;
    } catch (const DbError &e) {
        // During the schema and page checks, an engine error that is not corruption means the
        // schema could not be read as expected.
        refuse(problemOf(e) == Problem::Damaged ? Problem::Damaged : Problem::Schema, e.message(),
               path);
    }
    // The Connection takes ownership of the released handle.
    return std::make_shared<Connection>(path, store.release());
}

namespace {

bool isNumberColumn(const QString &column)
{
    for (const char *name : {"Id", "Year", "Month", "Day"})
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A whole number as the program stores it, from any value a foreign store holds.
bool wholeNumber(sqlite3_stmt *row, int column, QVariant *out)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: *out = qint64(sqlite3_column_int64(row, column)); return true;
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(row, column);
        if (value != double(qint64(value)) || value < -9.0e15 || value > 9.0e15)
            return false;
        *out = qint64(value);
        return true;
    }
    case SQLITE_TEXT: {
        bool ok = false;
        const qint64 value
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, column)))
                  .trimmed()
                  .toLongLong(&ok);
        if (ok)
            *out = value;
        return ok;
    }
    default: return false;
    }
}

} // namespace

namespace {

// kind's columns, quoted, in the order the program reads them.
QString quotedColumns(StoreKind kind)
{
    // Each name is quoted with double quotes and the names are joined with commas, in
    // expectedColumns order. That order makes result column i, columns[i] and bind parameter i+1
    // all line up in copyRows.
    QStringList quoted;
    for (const QString &column : expectedColumns(kind))
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
    return quoted.join(QLatin1Char(','));
}

// Reads kind's rows from foreign by named columns and binds each, converted, to write
// (nothing is written without one: the rows are only checked). Throws
// ForeignStoreError.
void copyRows(Connection &foreign, StoreKind kind, sqlite3_stmt *write)
{
    const QString table = expectedTable(kind);
    const QStringList columns = expectedColumns(kind);
    // numbers[i] marks the columns that must hold whole numbers; all others are read as text.
    std::vector<bool> numbers;
    for (const QString &column : columns)
        numbers.push_back(isNumberColumn(column));
    const auto valuesError = [&](qint64 row, const QString &what, const QString &column) {
        return ForeignStoreError(Problem::Values,
                                 QStringLiteral("Row %1 of its %2 holds %3 in the field %4.")
                                     .arg(row)
                                     .arg(table, what, column),
                                 foreign.path());
    };
    try {
        Statement read(foreign.handle(),
                       QStringLiteral("SELECT %1 FROM \"%2\"").arg(quotedColumns(kind), table));
        sqlite3_stmt *row = read.handle();
        qint64 rowNumber = 0;
        while (read.step()) {
            ++rowNumber;
            for (int i = 0; i < int(columns.size()); ++i) {
                const int type = sqlite3_column_type(row, i);
                int rc = SQLITE_OK;
                if (numbers[i]) {
                    QVariant number;
                    if (type == SQLITE_NULL) {
                        // The store's own defaults: a new Id, 0 for a date part.
                        if (write)
                            rc = i == 0 ? sqlite3_bind_null(write, i + 1)
                                        : sqlite3_bind_int64(write, i + 1, 0);
                    } else if (!wholeNumber(row, i, &number)) {
                        throw valuesError(rowNumber,
                                          QStringLiteral("something other than a whole number"),
                                          columns[i]);
                    } else if (write) {
                        rc = sqlite3_bind_int64(write, i + 1, number.toLongLong());
                    }
                } else if (type == SQLITE_BLOB) {
                    throw valuesError(rowNumber, QStringLiteral("bytes, not text,"), columns[i]);
                } else if (write) {
                    // Numbers become their text; a missing text is empty.
                    const char *text = type == SQLITE_NULL
                        ? ""
                        : reinterpret_cast<const char *>(sqlite3_column_text(row, i));
                    const int bytes = type == SQLITE_NULL ? 0 : sqlite3_column_bytes(row, i);
                    rc = sqlite3_bind_text(write, i + 1, text, bytes, SQLITE_TRANSIENT);
                }
                if (rc != SQLITE_OK)
                    throw engineError(sqlite3_db_handle(write), rc);
            }
            // In check mode, a row ends once each of its columns has been validated.
            if (!write)
                continue;
            const int rc = sqlite3_step(write);
            // The insert is reset after every row so that the one prepared statement serves all
            // rows.
            sqlite3_reset(write);
            if (rc != SQLITE_DONE)
                // Two rows with one Id, say.
                throw ForeignStoreError(
                    Problem::Values,
                    QStringLiteral("Row %1 of its %2 cannot be kept (%3).")
                        .arg(rowNumber)
                        .arg(table, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(write)))),
                    foreign.path());
        }
    } catch (const ForeignStoreError &) {
        throw;
    } catch (const DbError &e) {
        // Read errors are the foreign store's: damaged pages, most likely.
        if (e.store() == foreign.path() || e.store().isEmpty() || problemOf(e) == Problem::Damaged)
            throw ForeignStoreError(problemOf(e) == Problem::Damaged ? Problem::Damaged
                                                                     : Problem::CannotOpen,
                                    problemOf(e) == Problem::Damaged
                                        ? QStringLiteral("It is damaged (%1).").arg(e.message())
                                        : e.message(),
                                    foreign.path());
        throw;
    }
}

} // namespace

// A null statement makes copyRows read and validate every row while writing nothing.
void checkForeignRows(Connection &foreign, StoreKind kind)
{
    copyRows(foreign, kind, nullptr);
}

// A target that already exists is refused before anything is written. The indexes from
// createStatements are built only after all rows are in, and the whole fill is one transaction.
// The connection closes at the end of its scope, before syncFile, so the engine has written
// everything before the file is synced. On any failure, the target and its -journal are removed
// and the error is passed on.
void copyForeignStore(Connection &foreign, StoreKind kind, const QString &target,
                      const QString &password)
{
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("The copy's file already exists."), target);
    const QString table = expectedTable(kind);
    QStringList params;
    // Builds the numbered parameters ?1 to ?n, one per expected column, matching the order of
    // quotedColumns.
    for (int i = 1; i <= int(expectedColumns(kind).size()); ++i)
        params << QStringLiteral("?%1").arg(i);
    const QStringList schema = createStatements(kind);
    try {
        {
            Handle dest;
            dest.db = openKeyed(target, password, OpenMode::Create);
            // A new file nobody else sees until it is complete and synced: no rollback
            // journal and no syncs while it is filled.
            for (const char *pragma : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF",
                                       "PRAGMA cache_size = -16384"})
                execute(dest.db, QString::fromLatin1(pragma));
            // The table first, its indexes once the rows are in (faster than keeping
            // them up to date row by row).
            execute(dest.db, schema.value(0));
            execute(dest.db, QStringLiteral("BEGIN"));
            Statement write(dest.db,
                            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, quotedColumns(kind), params.join(QLatin1Char(','))));
            copyRows(foreign, kind, write.handle());
            for (const QString &sql : schema.mid(1))
                execute(dest.db, sql);
            execute(dest.db, QStringLiteral("COMMIT"));
            // Journaling returns to DELETE before the close, so later connections to the file use
            // a rollback journal.
            execute(dest.db, QStringLiteral("PRAGMA journal_mode = DELETE"));
        }
        if (const int error = syncFile(target))
            throw DbError(
                QStringLiteral("Cannot write the store to disk: %1.").arg(systemError(error)),
                target, SQLITE_IOERR);
    } catch (...) {
        // A partly filled or unsynced copy is never left behind under the target's name.
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }
}

} // namespace lune::data
