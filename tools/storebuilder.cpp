/*
 * Builds the tool's stores. readSource turns a tab-separated source into trimmed two-field rows,
 * or throws BuildError naming the file and line. Each write function hands buildStore a fill step
 * that creates its schema and inserts rows. buildStore makes a keyed temporary store beside the
 * output, fills it in one transaction, and only then moves it into place, replacing the output or,
 * under Existing::Keep, leaving an existing one alone. Every failure removes the temporary before
 * the error goes on. reportFailures turns an escaping exception into a message and exit status 1.
 */
#include "storebuilder.h"

#include "sourcetext.h"

#include "data/error.h"
#include "data/keying.h"
#include "data/safefile.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace lune::storetool {

using lune::data::DbError;
using lune::data::Statement;
using lune::data::StoreKind;

std::vector<SourceRow> readSource(const QString &path)
{
    const SourceText source = readSourceText(path);
    if (!source.readError.isEmpty())
        throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, source.readError));

    std::vector<SourceRow> rows;
    for (const SourceLine &line : source.lines) {
        const auto fail = [&](const QString &why) {
            return BuildError(QStringLiteral("%1:%2: %3").arg(path).arg(line.number).arg(why));
        };
        // The carriage-return test comes before the blank test, so a line holding only "\r" is
        // refused, not skipped as blank.
        if (line.hasCarriageReturn())
            throw fail(QStringLiteral("carriage return found; the file must use LF line endings"));
        if (line.invalidUtf8)
            throw fail(QStringLiteral("invalid UTF-8"));
        if (line.hasNul())
            throw fail(QStringLiteral("NUL character found; a field cannot hold one"));
        if (line.isBlank())
            continue;
        // A line like "a\tb\tc" splits into 3 fields and is refused. A line with no tab gives 1
        // field.
        if (line.fields.size() != 2)
            throw fail(QStringLiteral("expected 2 tab-separated fields, found %1")
                           .arg(line.fields.size()));
        // Both fields are trimmed, and the line number is kept for later messages such as those of
        // repeatedKeywords.
        SourceRow row {line.fields[0].trimmed(), line.fields[1].trimmed(), line.number};
        if (row.first.isEmpty())
            throw fail(QStringLiteral("field 1 is empty"));
        if (row.second.isEmpty())
            throw fail(QStringLiteral("field 2 is empty"));
        rows.push_back(std::move(row));
    }
    // A file of only blank lines reaches here with no rows and is refused, not built into an empty
    // store.
    if (rows.empty())
        throw BuildError(
            QStringLiteral("%1: no rows (the file is empty or blank); it would make an "
                           "empty store")
                .arg(path));
    return rows;
}

std::vector<QString> repeatedKeywords(const QString &sourcePath, const std::vector<SourceRow> &rows)
{
    std::vector<QString> messages;
    QHash<QString, int> seen;
    for (const SourceRow &row : rows) {
        const QString folded = row.first.toCaseFolded();
        const auto it = seen.constFind(folded);
        if (it == seen.constEnd())
            seen.insert(folded, row.line);
        else
            messages.push_back(QStringLiteral("%1:%2: keyword \"%3\" already given on line %4")
                                   .arg(sourcePath)
                                   .arg(row.line)
                                   .arg(row.first)
                                   .arg(*it));
    }
    return messages;
}

NewStore::NewStore(const QString &path, const QString &password)
{
    // Never opens an existing file; buildStore removes any earlier temporary of that name first.
    if (QFileInfo::exists(path))
        throw BuildError(QStringLiteral("%1: already exists").arg(path));
    db_ = lune::data::openKeyed(path, password, lune::data::OpenMode::Create);
}

NewStore::~NewStore()
{
    // Closed in the destructor, so the handle is released whether filling ended in COMMIT or an
    // exception.
    sqlite3_close_v2(db_);
}

void NewStore::exec(const QString &sql)
{
    lune::data::execute(db_, sql);
}

namespace {

const QString kTemporaryMark = QStringLiteral(".tmp-");

QString temporaryPathFor(const QString &out)
{
    return lune::data::temporaryFor(out, kTemporaryMark);
}

// Moves the finished temporary store into place: atomically replacing out, or,
// for stores that hold the user's data, only where out does not exist yet.
bool publish(const QString &temp, const QString &out, Existing existing)
{
    int error = 0;
    // Under Keep, buildStore has already returned for an existing out. EEXIST here means the file
    // appeared since that check, and it is kept the same way.
    if (existing == Existing::Keep) {
        error = lune::data::placeWithoutReplacing(temp, out);
        if (error == EEXIST) {
            QFile::remove(temp);
            return false;
        }
    } else {
        error = lune::data::replaceWith(temp, out);
    }
    // Any other failure discards the temporary, so no half-placed store is left.
    if (error != 0) {
        QFile::remove(temp);
        throw BuildError(
            QStringLiteral("%1: cannot write: %2").arg(out, lune::data::systemError(error)));
    }
    return true;
}

void removeTemporary(const QString &temp)
{
    QFile::remove(temp);
    // A journal left beside it would be rolled into the next file of that name.
    QFile::remove(temp + QStringLiteral("-journal"));
}

// Refuses an out that exists but is not a file: "kept" or "replaced" would both
// be wrong for a folder.
void requireFileOrNothing(const QString &out)
{
    const QFileInfo info(out);
    if (info.isDir())
        throw BuildError(QStringLiteral("%1: is a folder; a store is a file").arg(out));
    // QFileInfo::exists follows the link, so false here means the link points nowhere.
    if (info.isSymLink() && !info.exists())
        throw BuildError(QStringLiteral("%1: is a link to nothing").arg(out));
    if (info.exists() && !info.isFile())
        throw BuildError(QStringLiteral("%1: exists and is not a regular file").arg(out));
}

bool buildStore(const QString &out, Existing existing, const std::function<void(NewStore &)> &fill)
{
    requireFileOrNothing(out);
    // Returns before any folder or temporary is made, so keeping an existing store touches
    // nothing.
    if (existing == Existing::Keep && QFileInfo::exists(out))
        return false;
    const QString folder = QFileInfo(out).absolutePath();
    if (!QDir().mkpath(folder))
        throw BuildError(QStringLiteral("%1: cannot create the folder").arg(folder));

    removeStaleTemporaries(out);
    const QString temp = temporaryPathFor(out);
    removeTemporary(temp); // left over from an interrupted run with our pid
    // The inner block closes the store before publish moves the file. Both catch branches remove
    // the temporary and its journal, and a DbError is reworded with the output path.
    try {
        {
            NewStore store(temp, lune::data::kStorePassword);
            // One transaction around the whole fill, so an insert that fails partway leaves
            // nothing committed in the temporary.
            store.exec(QStringLiteral("BEGIN"));
            fill(store);
            store.exec(QStringLiteral("COMMIT"));
        }
    } catch (const DbError &e) {
        removeTemporary(temp);
        throw BuildError(QStringLiteral("%1: %2").arg(out, e.message()));
    } catch (...) {
        removeTemporary(temp);
        throw;
    }
    return publish(temp, out, existing);
}

void createSchema(NewStore &store, StoreKind kind)
{
    for (const QString &statement : lune::data::createStatements(kind))
        store.exec(statement);
}

void insertRows(NewStore &store, const QString &sql, const std::vector<SourceRow> &rows)
{
    Statement insert(store.handle(), sql);
    for (const SourceRow &row : rows) {
        insert.bind(1, row.first);
        insert.bind(2, row.second);
        insert.step();
        insert.reset();
    }
}

} // namespace

bool writeDictionaryStore(const QString &out, const std::vector<SourceRow> &rows)
{
    return buildStore(out, Existing::Replace, [&](NewStore &store) {
        // Rows go in source order: rowid order is the order the dictionary shows.
        createSchema(store, StoreKind::Dictionary);
        insertRows(store, lune::data::insertStatement(StoreKind::Dictionary), rows);
    });
}

bool writeKeywordsStore(const QString &out, const std::vector<SourceRow> &rows, Existing existing)
{
    return buildStore(out, existing, [&](NewStore &store) {
        createSchema(store, StoreKind::Keywords);
        insertRows(store, lune::data::insertStatement(StoreKind::Keywords), rows);
    });
}

bool writeJournalStore(const QString &out, Existing existing)
{
    // Only the schema goes in: a new journal starts with no entries.
    return buildStore(out, existing,
                      [&](NewStore &store) { createSchema(store, StoreKind::Journal); });
}

bool writeUpdateFile(const QString &out, const std::vector<SourceRow> &rows)
{
    return buildStore(out, Existing::Replace, [&](NewStore &store) {
        createSchema(store, StoreKind::Update);
        insertRows(store, lune::data::insertStatement(StoreKind::Update), rows);
    });
}

int removeStaleTemporaries(const QString &out)
{
    // Our own pid's are left: that is the store being built now.
    return lune::data::removeStaleTemporaries(out, kTemporaryMark, false);
}

// Returns body's status when it returns normally, and 1 after reporting an exception.
int reportFailures(const std::function<int()> &body, std::FILE *err)
{
    const auto report = [err](const char *what) {
        std::fprintf(err, "lunestore: %s\n", what);
        // Flushed so the message is out before the process exits with the returned status.
        std::fflush(err);
    };
    try {
        return body();
    } catch (const std::exception &e) {
        report(e.what());
    } catch (...) {
        report("failed for an unknown reason");
    }
    return 1;
}

} // namespace lune::storetool
