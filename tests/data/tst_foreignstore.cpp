// Stores from outside: opened read-only with the engine's defences, refused for what
// the program never makes, rebuilt from the program's own schema by named columns;
// stores written by the old engine (Debian's sqlcipher 3.4.1) open, and ours open
// there.

#include "data/connection.h"
#include "data/foreign.h"
#include "data/keying.h"
#include "data/safefile.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lune;
using data::ForeignStoreError;
using data::StoreKind;
using Problem = ForeignStoreError::Problem;

Q_DECLARE_METATYPE(lune::data::StoreKind)
Q_DECLARE_METATYPE(lune::data::ForeignStoreError::Problem)

namespace {

// A keyed store at path made by running sql as it stands (our engine, no defences:
// writable_schema lets a test write a schema no engine here could make).
void makeStore(const QString &path, const QStringList &sql,
               const QString &password = data::kStorePassword)
{
    // Removes any file an earlier data row left at the same path, so each store is built from
    // nothing; rebuiltFromOurSchema and valuesItCannotHold reuse one file name across all their
    // rows.
    QFile::remove(path);
    // The password is the program's own unless a row passes another; the "other key" row does
    // that, so the program's key later fails to read the pages.
    sqlite3 *db = data::openKeyed(path, password, data::OpenMode::Create);
    for (const QString &statement : sql)
        data::execute(db, statement);
    // Closed before the caller opens the file again, so the foreign-store code reads what is on
    // disk.
    sqlite3_close(db);
}

// Id is declared INTEGER PRIMARY KEY AUTOINCREMENT, so the engine also keeps a sqlite_sequence
// table in the store, and a fresh table gives its first row Id 1.
const QString kJournalTable = QStringLiteral(
    "CREATE TABLE tblDreams (Id INTEGER PRIMARY KEY AUTOINCREMENT, Year INTEGER DEFAULT 0, "
    "Month INTEGER DEFAULT 0, Day INTEGER DEFAULT 0, JournalName TEXT COLLATE NOCASE DEFAULT '', "
    "JournalText TEXT DEFAULT '')");
// Inserted into a fresh table this row gets Id 1, which is why the expected text reads
// "1|2024|3|9|Sea|A door in the sea".
const QString kOneEntry
    = QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, JournalText) "
                     "VALUES (2024, 3, 9, 'Sea', 'A door in the sea')");

// Steps the statement to its end and turns each row into its fields' text joined by '|'. A NULL
// field becomes an empty string, so a row whose last field is NULL reads like "7|2024|3|9|42|".
QStringList rows(const std::shared_ptr<data::Connection> &c, const QString &sql)
{
    data::Statement s(c->handle(), sql);
    QStringList out;
    while (s.step()) {
        QStringList fields;
        for (int i = 0; i < s.columnCount(); ++i)
            fields << s.column(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// Opens a connection of its own with the program password for this one call; the temporary
// shared_ptr is released when the call returns, so each call reads the file afresh.
QStringList rows(const QString &path, const QString &sql)
{
    return rows(std::make_shared<data::Connection>(path, data::kStorePassword), sql);
}

// Returns an empty string when no sqlcipher executable is on the search path; both old-engine
// tests check for that before anything else.
QString sqlcipherTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

// Runs sql in Debian's sqlcipher 3.4.1 on path, keyed with the program's store key.
QString runOldEngine(const QString &path, const QString &sql)
{
    // Starts the tool in batch mode on path and feeds it the statements on standard input.
    QProcess p;
    p.start(sqlcipherTool(), {QStringLiteral("-batch"), path});
    // The key is given as a raw hex blob of the derived store key, so the tool uses those bytes as
    // they are and does not derive a key from a password itself.
    const QByteArray key
        = "PRAGMA key = \"x'" + data::storeKey(data::kStorePassword).toHex() + "'\";\n";
    p.write(key + sql.toUtf8() + "\n");
    // Closing standard input ends the batch, so the tool runs what it got and exits.
    p.closeWriteChannel();
    // After 30 seconds the marker text is returned instead, and it matches no expected output.
    if (!p.waitForFinished(30000))
        return QStringLiteral("(did not finish)");
    // Standard output and standard error are joined and trimmed, so an error printed by the tool
    // appears in the compared text and makes the comparison fail, and a lone result such as "1"
    // compares exactly.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

} // namespace

// Each _data slot feeds rows to the slot of the same name that follows it; all of them share one
// temporary folder.
class TestForeignStore : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void rebuiltFromOurSchema_data();
    void rebuiltFromOurSchema();
    void valuesItCannotHold_data();
    void valuesItCannotHold();
    void readsNeverWrite();
    void oldEngineStoresOpen();
    void ourStoresOpenInTheOldEngine();

private:
    // Lives for the whole run; refused names each file after its data tag, while the other tests
    // reuse fixed names.
    QTemporaryDir m_dir;
};

// The first entry of sql does double duty: for the special rows it is a word ("fifo", "socket",
// "folder", "device", "text", "other key", "cut") that refused turns into a file, not SQL to run.
// The reason column only has to be contained in the message.
void TestForeignStore::refused_data()
{
    QTest::addColumn<StoreKind>("kind");
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("reason");

    QTest::newRow("trigger that empties the journal")
        << StoreKind::Journal
        << QStringList {kJournalTable,
                        "CREATE TRIGGER wipe AFTER UPDATE ON tblDreams BEGIN DELETE FROM tblDreams "
                        "WHERE Id <> new.Id; END"}
        << Problem::Schema
        << "It holds a trigger (\u201cwipe\u201d), which Lune Dream never makes.";
    QTest::newRow("trigger that empties the library")
        << StoreKind::Keywords
        << QStringList {"CREATE TABLE tblKeywords (Id INTEGER PRIMARY KEY, Keyword, Description)",
                        "CREATE TRIGGER t BEFORE INSERT ON tblKeywords BEGIN DELETE FROM "
                        "tblKeywords; END"}
        << Problem::Schema << "It holds a trigger (\u201ct\u201d), which Lune Dream never makes.";
    // The view would yield rows without end, each carrying a megabyte of zeros, so it has to be
    // refused from the schema alone, before any row of it is read.
    QTest::newRow("endless recursive view as the journal")
        << StoreKind::Journal
        << QStringList {"CREATE VIEW tblDreams AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                        "SELECT x + 1 FROM n) SELECT x AS Id, 2024 AS Year, 1 AS Month, 1 AS Day, "
                        "'' AS JournalName, zeroblob(1000000) AS JournalText FROM n"}
        << Problem::Schema << "Its tblDreams is a view, not a table of journal entries.";
    QTest::newRow("a view beside the table")
        << StoreKind::Journal << QStringList {kJournalTable, "CREATE VIEW v AS SELECT 1"}
        << Problem::Schema << "It holds a view (\u201cv\u201d), which Lune Dream never makes.";
    // Written straight into the schema: no module for it is compiled into the engine.
    QTest::newRow("rtree as the keyword table")
        << StoreKind::Update
        << QStringList {"PRAGMA writable_schema = ON",
                        "INSERT INTO sqlite_master VALUES ('table', 'tblKeywords', 'tblKeywords', "
                        "0, 'CREATE VIRTUAL TABLE tblKeywords USING rtree(Keyword, a, "
                        "Description)')"}
        << Problem::Schema << "Its tblKeywords is a virtual table, not a table of keywords.";
    QTest::newRow("virtual table beside the table")
        << StoreKind::Update
        << QStringList {"CREATE TABLE tblKeywords (Keyword, Description)",
                        "PRAGMA writable_schema = ON",
                        "INSERT INTO sqlite_master VALUES ('table', 'x', 'x', 0, "
                        "'create  virtual\ttable x using fts5(a)')"}
        << Problem::Schema
        << "It holds a virtual table (\u201cx\u201d), which Lune Dream never makes.";
    QTest::newRow("no table") << StoreKind::Journal << QStringList {"CREATE TABLE other (a)"}
                              << Problem::LacksTable << "It has no journal table (tblDreams).";
    QTest::newRow("no column") << StoreKind::Update
                               << QStringList {"CREATE TABLE tblKeywords (Keyword)"}
                               << Problem::LacksTable
                               << "Its keyword table (tblKeywords) has no field Description.";
    // Made under another password, so the program's key cannot decrypt even the first page.
    QTest::newRow("another key") << StoreKind::Journal << QStringList {"other key", kJournalTable}
                                 << Problem::CannotOpen << "file is not a database";
    // The store key reads pages of the size every store of ours has.
    QTest::newRow("pages of another size")
        << StoreKind::Journal << QStringList {"PRAGMA page_size = 65536", kJournalTable, kOneEntry}
        << Problem::CannotOpen << "file is not a database";
    QTest::newRow("a text file") << StoreKind::Journal << QStringList {"text"}
                                 << Problem::CannotOpen << "file is not a database";
    // The reason is empty and every message contains the empty string, so this row checks only
    // that the problem is Damaged.
    QTest::newRow("cut to its first page")
        << StoreKind::Journal << QStringList {"cut", kJournalTable, kOneEntry} << Problem::Damaged
        << "";
    // These four rows make no store at all; refused puts a node of the named kind at the path.
    QTest::newRow("a named pipe") << StoreKind::Update << QStringList {"fifo"}
                                  << Problem::CannotOpen << "is a named pipe (FIFO), not a file.";
    QTest::newRow("a socket") << StoreKind::Update << QStringList {"socket"} << Problem::CannotOpen
                              << "is a socket, not a file.";
    QTest::newRow("a folder") << StoreKind::Update << QStringList {"folder"} << Problem::CannotOpen
                              << "is a folder, not a file.";
    QTest::newRow("a device") << StoreKind::Update << QStringList {"device"} << Problem::CannotOpen
                              << "is a device, not a file.";
}

// Builds the file the row describes, records its bytes, expects openForeignStore to throw
// ForeignStoreError with the row's problem and reason, and then checks that the file was not
// changed.
void TestForeignStore::refused()
{
    QFETCH(StoreKind, kind);
    QFETCH(QStringList, sql);
    QFETCH(Problem, problem);
    QFETCH(QString, reason);

    // The data tag becomes the file name with spaces turned into dashes, e.g. "a named pipe"
    // becomes "a-named-pipe".
    QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QString how = sql.value(0);
    if (how == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (how == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path has a small fixed size, so the socket gets a one-letter name inside the folder
        // instead of its long tag name.
        path = m_dir.filePath(QStringLiteral("s"));
        // qstrncpy stops at the buffer's size, so the path is cut off rather than overrunning
        // sun_path.
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        // The bound socket's node stays in the folder after the descriptor is closed, and that
        // node is what gets opened.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    } else if (how == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (how == QLatin1String("device")) {
        // An existing character device stands in for the device case, since creating one needs
        // privileges.
        path = QStringLiteral("/dev/zero");
    } else if (how == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Dear diary, this is not a store.\n");
    } else if (how == QLatin1String("other key")) {
        // mid(1) drops the word and runs the rest as SQL.
        makeStore(path, sql.mid(1), QStringLiteral("not the store password"));
    } else if (how == QLatin1String("cut")) {
        makeStore(path, sql.mid(1));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Page 2 of 3 holds the table: keep the header page and garble the rest.
        QVERIFY(f.seek(1024));
        // Only the second 1024 bytes are garbled, so the key still reads the header page. The
        // fault is found by the full page check, which is why the row expects Damaged and not
        // CannotOpen.
        f.write(QByteArray(1024, '\x5a'));
    } else {
        makeStore(path, sql);
    }
    // Snapshot only when the path is a regular file; for the other kinds before stays empty and
    // the comparison at the end is skipped.
    const QByteArray before = QFileInfo(path).isFile() ? [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()
                                                       : QByteArray();

    try {
        // PageCheck::Full is needed for the "cut" row, whose damage lies past the first page.
        data::openForeignStore(path, data::kStorePassword, kind, data::PageCheck::Full);
        QFAIL("the store was accepted");
    } catch (const ForeignStoreError &e) {
        QCOMPARE(e.problem(), problem);
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        // store() must name the path that was opened, including the socket row's shortened path.
        QCOMPARE(e.store(), path);
        // Short: one line, then the file.
        QVERIFY2(QString::fromUtf8(e.what()).count(QLatin1Char('\n')) == 1, e.what());
        // Together with the single line break this keeps the text short enough for a one-line
        // message and its file name.
        QVERIFY(qstrlen(e.what()) < 300);
    }
    // Opening a foreign store, even one that is refused, must leave every byte of the file as it
    // was.
    if (!before.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

// Each row writes a journal with one oddity into a foreign store; expected is what the rebuilt
// copy holds, read as Id|Year|Month|Day|JournalName|JournalText in Id order.
void TestForeignStore::rebuiltFromOurSchema_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QStringList>("expected");

    const QStringList sea {"1|2024|3|9|Sea|A door in the sea"};
    QTest::newRow("our own schema") << QStringList {kJournalTable, kOneEntry} << sea;
    // The added CHECK fails for Id 1, so ignore_check_constraints is needed to store the row at
    // all. The rebuilt table must not carry the CHECK, or the UPDATE in rebuiltFromOurSchema would
    // fail.
    QTest::newRow("a check that fails every save") << QStringList {
        QString(kJournalTable).replace("DEFAULT '')", "DEFAULT '', CHECK (Id < 0))"),
        "PRAGMA ignore_check_constraints = ON",
        kOneEntry} << sea;
    // WAL is switched on after the row is written; the rebuilt file must still report the "delete"
    // journal mode.
    QTest::newRow("write-ahead log")
        << QStringList {kJournalTable, kOneEntry, "PRAGMA journal_mode = WAL"} << sea;
    // The foreign user_version of 99 must come back as 0 in the copy.
    QTest::newRow("a user_version")
        << QStringList {"PRAGMA user_version = 99", kJournalTable, kOneEntry} << sea;
    // Neither the extra table nor the expression index may appear in the rebuilt sqlite_master.
    QTest::newRow("extra tables and an expression index")
        << QStringList {kJournalTable, kOneEntry, "CREATE TABLE secrets (a)",
                        "INSERT INTO secrets VALUES ('x')",
                        "CREATE INDEX odd ON tblDreams (lower(JournalName) || 'x')"}
        << sea;
    // Values are copied by column name and brought to our types: ' 2024 ' becomes 2024, 3.0
    // becomes 3, '9' becomes 9, 42 becomes the text "42", and NULL text becomes empty. The second
    // row's NULL Id becomes 8, the next after 7, and its NULL Month becomes 0; Extra is dropped.
    QTest::newRow("loose types, as an old tool may have left them")
        << QStringList {"CREATE TABLE tblDreams (Id, Year, Month, Day, JournalName, JournalText, "
                        "Extra)",
                        "INSERT INTO tblDreams VALUES (7, ' 2024 ', 3.0, '9', 42, NULL, 'x')",
                        "INSERT INTO tblDreams VALUES (NULL, 2025, NULL, 1, NULL, 'text', 'y')"}
        << QStringList {"7|2024|3|9|42|", "8|2025|0|1||text"};
}

void TestForeignStore::rebuiltFromOurSchema()
{
    QFETCH(QStringList, sql);
    QFETCH(QStringList, expected);
    const QString foreignPath = m_dir.filePath(QStringLiteral("foreign.dll"));
    const QString rebuilt = m_dir.filePath(QStringLiteral("rebuilt.dll"));
    // Clears the copy an earlier row made, so this row's copy starts from nothing.
    QFile::remove(rebuilt);
    makeStore(foreignPath, sql);
    {
        // The foreign connection lives only inside this block, so it is closed before the rebuilt
        // file is read.
        const auto foreign = data::openForeignStore(foreignPath, data::kStorePassword,
                                                    StoreKind::Journal, data::PageCheck::Full);
        data::copyForeignStore(*foreign, StoreKind::Journal, rebuilt, data::kStorePassword);
    }
    QCOMPARE(rows(rebuilt,
                  QStringLiteral("SELECT Id, Year, Month, Day, JournalName, JournalText "
                                 "FROM tblDreams ORDER BY Id")),
             expected);
    // Nothing of the foreign schema: our statements, our settings.
    QStringList ours = data::createStatements(StoreKind::Journal);
    // The AUTOINCREMENT table makes the engine add an entry for sqlite_sequence right after the
    // first table, so it comes second in rowid order; this assumes createStatements lists
    // tblDreams first.
    ours.insert(1, QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)"));
    QCOMPARE(rows(rebuilt, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")), ours);
    QCOMPARE(rows(rebuilt, QStringLiteral("PRAGMA user_version")), QStringList {"0"});
    QCOMPARE(rows(rebuilt, QStringLiteral("PRAGMA journal_mode")), QStringList {"delete"});
    // A save goes through, and a new entry takes the next Id.
    data::Connection c(rebuilt, data::kStorePassword);
    // Changing every row proves that no foreign CHECK or trigger made it into the copy.
    c.exec(QStringLiteral("UPDATE tblDreams SET JournalText = 'changed'"));
    c.exec(kOneEntry);
    // Expects one more row and an Id one past the last copied one. For the loose-types row,
    // expected has 2 rows and the last starts with 8, so the result must be "3|9".
    QCOMPARE(rows(rebuilt, QStringLiteral("SELECT count(*), max(Id) FROM tblDreams")),
             QStringList {QStringLiteral("%1|%2")
                              .arg(expected.size() + 1)
                              .arg(expected.last().section('|', 0, 0).toInt() + 1)});
}

// The loose table has no column types, so any value can be stored; the rebuilt table's types then
// refuse it and the copy fails with Problem::Values.
void TestForeignStore::valuesItCannotHold_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("reason");
    const QString loose
        = QStringLiteral("CREATE TABLE tblDreams (Id, Year, Month, Day, JournalName, JournalText)");
    QTest::newRow("a word for a year")
        << QStringList {loose, "INSERT INTO tblDreams VALUES (1, 'last year', 1, 1, '', '')"}
        << "Row 1 of its tblDreams holds something other than a whole number in the field Year.";
    QTest::newRow("half a day")
        << QStringList {loose, "INSERT INTO tblDreams VALUES (1, 2020, 1, 1.5, '', '')"}
        << "Row 1 of its tblDreams holds something other than a whole number in the field Day.";
    QTest::newRow("bytes for a text")
        << QStringList {loose, "INSERT INTO tblDreams VALUES (1, 2020, 1, 1, '', x'00ff')"}
        << "Row 1 of its tblDreams holds bytes, not text, in the field JournalText.";
    // The loose table has no key, so both rows with Id 4 exist in the foreign store; the rebuilt
    // Id primary key rejects the second one, and rows are counted from 1.
    QTest::newRow("one Id twice")
        << QStringList {loose, "INSERT INTO tblDreams VALUES (4, 2020, 1, 1, 'a', '')",
                        "INSERT INTO tblDreams VALUES (4, 2020, 1, 2, 'b', '')"}
        << "Row 2 of its tblDreams cannot be kept (UNIQUE constraint failed: tblDreams.Id).";
}

void TestForeignStore::valuesItCannotHold()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, reason);
    const QString foreignPath = m_dir.filePath(QStringLiteral("values.dll"));
    const QString rebuilt = m_dir.filePath(QStringLiteral("values-rebuilt.dll"));
    makeStore(foreignPath, sql);
    // Opened with the default page check; the failure here has to come from the copy itself.
    const auto foreign
        = data::openForeignStore(foreignPath, data::kStorePassword, StoreKind::Journal);
    try {
        data::copyForeignStore(*foreign, StoreKind::Journal, rebuilt, data::kStorePassword);
        QFAIL("the rows were copied");
    } catch (const ForeignStoreError &e) {
        QCOMPARE(e.problem(), Problem::Values);
        QCOMPARE(e.message(), reason);
    }
    // A failed copy must leave neither the rebuilt file nor its rollback journal behind.
    QVERIFY(!QFileInfo::exists(rebuilt));
    QVERIFY(!QFileInfo::exists(rebuilt + QStringLiteral("-journal")));
}

// Nothing the engine could write (a rolled-back journal, a log, a lock) reaches the
// file or its folder, and the connection refuses to write.
void TestForeignStore::readsNeverWrite()
{
    // A folder of its own, so the list of files at the end holds only what belongs to this store.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("update.udj"));
    makeStore(path, {kJournalTable, kOneEntry});
    // A hot journal beside it, as a killed writer would leave: never rolled back.
    QFile hot(path + QStringLiteral("-journal"));
    QVERIFY(hot.open(QIODevice::WriteOnly));
    // The journal holds only filler bytes; what matters is that a file with the store's journal
    // name exists beside it.
    hot.write(QByteArray(4096, '\x11'));
    hot.close();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // Opened with the default page check and the hot journal in place.
    const auto foreign = data::openForeignStore(path, data::kStorePassword, StoreKind::Journal);
    QCOMPARE(rows(foreign, QStringLiteral("SELECT JournalName FROM tblDreams")),
             QStringList {"Sea"});
    // Both writes must throw DbError. The TEMP trigger would not touch the file at all, so its
    // refusal shows that the connection refuses schema changes too.
    QVERIFY_THROWS_EXCEPTION(data::DbError, foreign->exec(QStringLiteral("DELETE FROM tblDreams")));
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             foreign->exec(QStringLiteral("CREATE TEMP TRIGGER t AFTER INSERT ON "
                                                          "tblDreams BEGIN SELECT 1; END")));
    // Reopened after the connection's work, so any change the engine made to the file would show
    // in the comparison.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // Hidden files are listed too. Exactly two names must remain: the planted journal still
    // exists, and no -wal, -shm or other file was created.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"update.udj", "update.udj-journal"}));
}

// Journals, libraries and update files users already have were written by the old
// engine: they open as they always did.
void TestForeignStore::oldEngineStoresOpen()
{
    // A missing tool fails the test rather than skipping it.
    QVERIFY2(!sqlcipherTool().isEmpty(),
             "the sqlcipher tool (Debian package sqlcipher) is missing");
    const QString journal = m_dir.filePath(QStringLiteral("old-Dreams.dll"));
    const QString update = m_dir.filePath(QStringLiteral("old.udj"));
    // The old tool prints nothing for CREATE and INSERT, so the whole output is the count, "1".
    QCOMPARE(runOldEngine(journal,
                          kJournalTable + QStringLiteral(";") + kOneEntry
                              + QStringLiteral("; SELECT count(*) FROM tblDreams;")),
             QStringLiteral("1"));
    QCOMPARE(runOldEngine(update,
                          QStringLiteral("CREATE TABLE tblKeywords (Keyword TEXT COLLATE "
                                         "NOCASE, Description TEXT); INSERT INTO "
                                         "tblKeywords VALUES ('Sea', 'Feelings.'); "
                                         "SELECT count(*) FROM tblKeywords;")),
             QStringLiteral("1"));

    // Our own store, read and written as ever.
    {
        // The new engine writes to a file the old one made; the block closes the connection before
        // the file is read again.
        data::Connection c(journal, data::kStorePassword);
        c.exec(QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, JournalText) "
                              "VALUES (2025, 1, 2, 'Later', 'Written by the new engine')"));
    }
    QCOMPARE(rows(journal, QStringLiteral("SELECT JournalName FROM tblDreams ORDER BY Id")),
             QStringList({"Sea", "Later"}));
    // integrity_check returns the single row "ok" when the mixed writes left a sound file.
    QCOMPARE(rows(journal, QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
    // An update file, read as one from outside.
    const auto foreign = data::openForeignStore(update, data::kStorePassword, StoreKind::Update,
                                                data::PageCheck::Full);
    QCOMPARE(rows(foreign, QStringLiteral("SELECT Keyword, Description FROM tblKeywords")),
             QStringList {"Sea|Feelings."});
    // And the old engine reads what the new one wrote.
    QCOMPARE(
        runOldEngine(journal, QStringLiteral("SELECT JournalName FROM tblDreams WHERE Id = 2;")),
        QStringLiteral("Later"));
}

// A user who goes back to an older version of the program keeps a journal it opens.
void TestForeignStore::ourStoresOpenInTheOldEngine()
{
    QVERIFY2(!sqlcipherTool().isEmpty(),
             "the sqlcipher tool (Debian package sqlcipher) is missing");
    const QString journal = m_dir.filePath(QStringLiteral("new-Dreams.dll"));
    makeStore(journal, {kJournalTable, kOneEntry});
    // The tool prints one line per result: "ok" from integrity_check, then the stored text, joined
    // with a line break.
    QCOMPARE(runOldEngine(journal,
                          QStringLiteral("PRAGMA integrity_check; SELECT JournalText FROM "
                                         "tblDreams;")),
             QStringLiteral("ok\nA door in the sea"));
}

// Runs the tests with a core application only; the .moc include is needed because a Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestForeignStore)
#include "tst_foreignstore.moc"
