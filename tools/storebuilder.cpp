#include "storebuilder.h"

#include "data/error.h"
#include "data/keying.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace lune::storetool {

using lune::data::DbError;
using lune::data::Statement;

std::vector<SourceRow> readSource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);  // some editors add a byte-order mark

    std::vector<SourceRow> rows;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const auto fail = [&](const QString& why) {
            return BuildError(QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(why));
        };
        const QByteArray& raw = lines[i];
        if (raw.contains('\r'))
            throw fail(QStringLiteral("carriage return found; the file must use LF line endings"));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(raw);
        if (decoder.hasError())
            throw fail(QStringLiteral("invalid UTF-8"));
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 2)
            throw fail(QStringLiteral("expected 2 tab-separated fields, found %1").arg(fields.size()));
        SourceRow row{fields[0].trimmed(), fields[1].trimmed(), number};
        if (row.first.isEmpty())
            throw fail(QStringLiteral("field 1 is empty"));
        if (row.second.isEmpty())
            throw fail(QStringLiteral("field 2 is empty"));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<QString> repeatedKeywords(const QString& sourcePath, const std::vector<SourceRow>& rows)
{
    std::vector<QString> messages;
    QHash<QString, int> seen;
    for (const SourceRow& row : rows) {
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

NewStore::NewStore(const QString& path, const QString& password)
{
    if (QFileInfo::exists(path))
        throw BuildError(QStringLiteral("%1: already exists").arg(path));
    db_ = lune::data::openKeyed(path, password, lune::data::OpenMode::Create);
}

NewStore::~NewStore()
{
    sqlite3_close_v2(db_);
}

void NewStore::exec(const QString& sql)
{
    lune::data::execute(db_, sql);
}

namespace {

QString temporaryPathFor(const QString& out)
{
    return out + QStringLiteral(".tmp-%1").arg(QCoreApplication::applicationPid());
}

// Moves the finished temporary store into place: atomically replacing out, or,
// for stores that hold the user's data, only where out does not exist yet.
bool publish(const QString& temp, const QString& out, Existing existing)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(out);
    bool placed = false;
    int error = 0;
    if (existing == Existing::Keep) {
        // link() never replaces: a store that appeared meanwhile is kept.
        placed = ::link(from.constData(), to.constData()) == 0;
        error = placed ? 0 : errno;
        if (error == EEXIST) {
            ::unlink(from.constData());
            return false;
        }
        if (placed) {
            ::unlink(from.constData());
        } else if (!QFileInfo::exists(out)) {
            // File systems without hard links.
            placed = std::rename(from.constData(), to.constData()) == 0;
            error = placed ? 0 : errno;
        }
    } else {
        placed = std::rename(from.constData(), to.constData()) == 0;
        error = placed ? 0 : errno;
    }
    if (!placed) {
        ::unlink(from.constData());
        throw BuildError(QStringLiteral("%1: cannot write: %2")
                             .arg(out, QString::fromLocal8Bit(std::strerror(error))));
    }
    return true;
}

void removeTemporary(const QString& temp)
{
    QFile::remove(temp);
    // A journal left beside it would be rolled into the next file of that name.
    QFile::remove(temp + QStringLiteral("-journal"));
}

bool buildStore(const QString& out, Existing existing, const std::function<void(NewStore&)>& fill)
{
    if (existing == Existing::Keep && QFileInfo::exists(out))
        return false;
    const QString folder = QFileInfo(out).absolutePath();
    if (!QDir().mkpath(folder))
        throw BuildError(QStringLiteral("%1: cannot create the folder").arg(folder));

    const QString temp = temporaryPathFor(out);
    removeTemporary(temp);  // left over from an interrupted run
    try {
        {
            NewStore store(temp, lune::data::kStorePassword);
            store.exec(QStringLiteral("BEGIN"));
            fill(store);
            store.exec(QStringLiteral("COMMIT"));
        }
    } catch (const DbError& e) {
        removeTemporary(temp);
        throw BuildError(QStringLiteral("%1: %2").arg(out, e.message()));
    } catch (...) {
        removeTemporary(temp);
        throw;
    }
    return publish(temp, out, existing);
}

void insertRows(NewStore& store, const QString& sql, const std::vector<SourceRow>& rows)
{
    Statement insert(store.handle(), sql);
    for (const SourceRow& row : rows) {
        insert.bind(1, row.first);
        insert.bind(2, row.second);
        insert.step();
        insert.reset();
    }
}

} // namespace

bool writeDictionaryStore(const QString& out, const std::vector<SourceRow>& rows)
{
    return buildStore(out, Existing::Replace, [&](NewStore& store) {
        // Rows go in source order: rowid order is the order the dictionary shows.
        store.exec(QStringLiteral("CREATE TABLE %1 (Key TEXT COLLATE NOCASE, Link TEXT)").arg(lune::data::kDictionaryTable));
        insertRows(store, QStringLiteral("INSERT INTO %1 (Key, Link) VALUES (?1, ?2)")
                              .arg(lune::data::kDictionaryTable),
                   rows);
    });
}

bool writeKeywordsStore(const QString& out, const std::vector<SourceRow>& rows, Existing existing)
{
    return buildStore(out, existing, [&](NewStore& store) {
        const QString& table = lune::data::kKeywordsTable;
        store.exec(QStringLiteral("CREATE TABLE %1 (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "Keyword TEXT COLLATE NOCASE DEFAULT '', Description TEXT DEFAULT '')")
                       .arg(table));
        // Text compares and sorts without regard to case, as the program has always
        // shown it; the index answers the keyword filter.
        store.exec(QStringLiteral("CREATE INDEX %1_Keyword ON %1 (Keyword COLLATE NOCASE)").arg(table));
        insertRows(store, QStringLiteral("INSERT INTO %1 (Keyword, Description) VALUES (?1, ?2)").arg(table),
                   rows);
    });
}

bool writeJournalStore(const QString& out, Existing existing)
{
    return buildStore(out, existing, [&](NewStore& store) {
        const QString& table = lune::data::kJournalTable;
        store.exec(QStringLiteral("CREATE TABLE %1 (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "Year INTEGER DEFAULT 0, Month INTEGER DEFAULT 0, Day INTEGER DEFAULT 0, "
                                  "JournalName TEXT COLLATE NOCASE DEFAULT '', JournalText TEXT DEFAULT '')")
                       .arg(table));
        store.exec(QStringLiteral("CREATE INDEX %1_Date ON %1 (Year, Month, Day)").arg(table));
    });
}

bool writeUpdateFile(const QString& out, const std::vector<SourceRow>& rows)
{
    return buildStore(out, Existing::Replace, [&](NewStore& store) {
        const QString& table = lune::data::kKeywordsTable;
        store.exec(QStringLiteral("CREATE TABLE %1 (Keyword TEXT COLLATE NOCASE, Description TEXT)").arg(table));
        insertRows(store, QStringLiteral("INSERT INTO %1 (Keyword, Description) VALUES (?1, ?2)").arg(table),
                   rows);
    });
}

} // namespace lune::storetool
