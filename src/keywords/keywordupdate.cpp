#include "keywordupdate.h"

#include "keywordlibrary.h"
#include "keywordmatcher.h"

#include "data/foreign.h"
#include "data/safefile.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <unistd.h>

namespace lune::keywords {

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString refusedFileMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The file \"%1\" cannot be used to update the dream dictionary.\r%2")
        .arg(path, reason);
}

// ---------------------------------------------------------------------------
// Update files

namespace {

void copyFile(const QString &from, const QString &to)
{
    // Opened without blocking and checked for what it is: a named pipe would wait for
    // a writer for good.
    QString why;
    const int fd = data::openRegularFile(from, &why);
    if (fd < 0)
        throw UpdateFileError(why);
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw UpdateFileError(QStringLiteral("It cannot be read: %1.").arg(source.errorString()));
    }
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw UpdateFileError(
            QStringLiteral("No private copy of it can be made: %1.").arg(target.errorString()));
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            throw UpdateFileError(
                QStringLiteral("No private copy of it can be made: %1.").arg(target.errorString()));
    }
    if (source.error() != QFileDevice::NoError)
        throw UpdateFileError(QStringLiteral("It cannot be read: %1.").arg(source.errorString()));
}

} // namespace

UpdateFile::UpdateFile(const QString &path) : m_path(path)
{
    const data::FileType type = data::fileType(path);
    if (type == data::FileType::Missing)
        throw UpdateFileError(QStringLiteral("There is no such file."));
    if (type != data::FileType::Regular)
        throw UpdateFileError(
            QStringLiteral("It is %1, not a file.").arg(data::fileTypeProblem(type)));
    if (!m_copyFolder.isValid())
        throw UpdateFileError(QStringLiteral("No private copy of it can be made: %1.")
                                  .arg(m_copyFolder.errorString()));

    // The engine reads a private copy: the user's file is never opened by the engine,
    // and nothing the engine would leave beside it (a journal, a log) is read.
    const QString copy = m_copyFolder.filePath(QStringLiteral("update.udj"));
    copyFile(path, copy);

    // Read-only with the engine's defences on, its schema checked before any row is
    // read: a file from the web never runs anything of its own here.
    try {
        m_connection = data::openForeignStore(copy, data::kStorePassword, data::StoreKind::Update);
    } catch (const data::ForeignStoreError &e) {
        if (e.problem() == data::ForeignStoreError::Problem::CannotOpen)
            throw UpdateFileError(
                QStringLiteral("It is not a dream keywords update file, or it is protected with "
                               "another password (%1).")
                    .arg(e.message()));
        if (e.problem() == data::ForeignStoreError::Problem::Damaged)
            throw UpdateFileError(
                QStringLiteral("Its keywords cannot be read (%1).").arg(e.message()));
        throw UpdateFileError(e.message());
    }

    try {
        data::QueryInterpretation(m_recordset, m_connection, data::kSelectKeywords);
        if (m_recordset->RecordCount() == 0)
            throw UpdateFileError(QStringLiteral("It holds no keywords."));
    } catch (const data::DbError &e) {
        throw UpdateFileError(QStringLiteral("Its keywords cannot be read (%1).").arg(e.message()));
    }
}

UpdateFile::~UpdateFile()
{
    // Closed before the copy's folder goes.
    m_recordset.reset();
    m_connection.reset();
}

// ---------------------------------------------------------------------------
// The library's side

namespace {

// One statement prepared once and run for every row.
class Prepared
{
public:
    Prepared(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Prepared() { sqlite3_finalize(m_stmt); }
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;

    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            fail();
    }
    void bind(int index, qint64 value)
    {
        if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            fail();
    }
    // True while a row is there.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(m_stmt);
        throw data::DbError(message);
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    qint64 int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, column)) : QString();
    }

private:
    [[noreturn]] void fail() { throw data::DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Resets a statement however its use ends.
struct ResetAfter
{
    Prepared &statement;
    ~ResetAfter() { statement.reset(); }
};

} // namespace

// The statements of an import, prepared once: every keyword with its record (read from
// the keyword index, which holds them all), a new record, and a record's description
// replaced or added to.
class LibraryUpdater::Statements
{
public:
    explicit Statements(sqlite3 *db)
        : db(db), keywords(db, "SELECT rowid, \"Keyword\" FROM \"tblKeywords\""),
          insert(db, "INSERT INTO \"tblKeywords\" (\"Keyword\", \"Description\") VALUES (?1, ?2)"),
          update(db, "UPDATE \"tblKeywords\" SET \"Description\" = ?1 WHERE rowid = ?2"),
          append(db,
                 "UPDATE \"tblKeywords\" SET \"Description\" = coalesce(\"Description\", '') || ?1 "
                 "WHERE rowid = ?2")
    { }

    sqlite3 *db;
    Prepared keywords;
    Prepared insert;
    Prepared update;
    Prepared append;
};

LibraryUpdater::LibraryUpdater(data::RecordsetHandle &library) : m_library(library)
{
    if (!m_library)
        throw data::DbError(QStringLiteral("The keyword library is not open."));
    m_statements = std::make_unique<Statements>(m_library->connection()->handle());
}

LibraryUpdater::~LibraryUpdater() = default;

void LibraryUpdater::readKeywords()
{
    m_records.clear();
    m_read = false;
    Prepared &keywords = m_statements->keywords;
    ResetAfter done {keywords};
    while (keywords.step()) {
        if (keywords.isNull(1))
            continue; // no keyword: never matched
        const qint64 rowid = keywords.int64(0);
        const auto [known, added] = m_records.try_emplace(keywordKey(keywords.text(1)), rowid);
        if (!added && rowid < known->second)
            known->second = rowid;
    }
    m_read = true;
}

bool LibraryUpdater::has(const QString &keyword)
{
    if (!m_read)
        readKeywords();
    return m_records.count(keywordKey(keyword)) != 0;
}

void LibraryUpdater::writeRow(const UpdateRow &row, ExistingKeyword option)
{
    QString key = keywordKey(row.keyword);
    const auto known = m_records.find(key);
    if (known == m_records.end()) {
        Prepared &insert = m_statements->insert;
        ResetAfter done {insert};
        insert.bind(1, row.keyword);
        insert.bind(2, row.description);
        insert.step();
        m_records.emplace(std::move(key), sqlite3_last_insert_rowid(m_statements->db));
        return;
    }
    Prepared *change = nullptr;
    QString text;
    switch (option) {
    case ExistingKeyword::Overwrite:
        change = &m_statements->update;
        text = row.description;
        break;
    case ExistingKeyword::Append:
        // The record's description (none counts as empty), " ; ", the new one.
        change = &m_statements->append;
        text = QStringLiteral(" ; ") + row.description;
        break;
    case ExistingKeyword::Keep:
    case ExistingKeyword::NotChosen: return;
    }
    ResetAfter done {*change};
    change->bind(1, text);
    change->bind(2, known->second);
    change->step();
}

ImportResult LibraryUpdater::import(const std::vector<UpdateRow> &rows, ExistingKeyword option,
                                    const std::function<void(int, int)> &progress)
{
    sqlite3 *db = m_statements->db;
    data::Connection &connection = *m_library->connection();
    m_library->CancelUpdate();

    ImportResult result;
    // One transaction for the whole import, unless the caller has one open already.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    if (ownTransaction)
        connection.exec(QStringLiteral("BEGIN"));
    // The keywords as they are, read inside the transaction that writes; false (and the
    // failure recorded) when they cannot be read.
    auto readLibrary = [&] {
        try {
            readKeywords();
            return true;
        } catch (const data::DbError &e) {
            result.failed = true;
            result.error = e.message();
            return false;
        }
    };

    // Writes row i; a failure is recorded in result.
    auto write = [&](int i) {
        try {
            writeRow(rows[std::size_t(i)], option);
            ++result.imported;
            return true;
        } catch (const data::DbError &e) {
            result.failed = true;
            result.failedRow = i;
            result.error = e.message();
            return false;
        }
    };

    int counted = 0;
    const bool readable = readLibrary();
    int stop = readable ? int(rows.size()) : 0; // rows before this one were written
    for (int i = 0; i < stop; ++i) {
        const UpdateRow &row = rows[std::size_t(i)];
        if (row.ticked)
            ++counted;
        if (progress)
            progress(i + 1, counted);
        if (row.ticked && !write(i)) {
            stop = i;
            break;
        }
    }

    if (ownTransaction) {
        bool kept = false;
        if (sqlite3_get_autocommit(db) == 0) {
            try {
                connection.exec(QStringLiteral("COMMIT"));
                kept = true;
            } catch (const data::DbError &e) {
                if (!result.failed) {
                    result.failed = true;
                    result.error = e.message();
                }
                try {
                    connection.exec(QStringLiteral("ROLLBACK"));
                } catch (const data::DbError &) {
                    // The engine has ended the transaction already.
                }
            }
        }
        if (!kept) {
            // The engine undid the whole transaction: the rows before the failure are
            // written again one by one, as an import without a transaction would have.
            result.imported = 0;
            if (stop > 0 && readLibrary()) {
                for (int i = 0; i < stop; ++i) {
                    if (rows[std::size_t(i)].ticked && !write(i))
                        break;
                }
            }
        }
    }

    try {
        m_library->setFilter(QString());
        m_library->Requery();
    } catch (const data::DbError &) {
        // The library's next reader reports what is wrong with it.
    }
    return result;
}

} // namespace lune::keywords
