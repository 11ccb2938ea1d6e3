// Backing up and restoring the journal and keyword library without windows: the
// round trip, copies taken while entries are written, backups refused with their
// reason and nothing replaced, the dated copies of the previous stores, and a
// restore killed at any moment.

#include "backupfixture.h"

#include "journal/journalbackup.h"

#include "data/backup.h"
#include "data/keying.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lune;
using namespace backupfixture;
using journal::BackupProblem;

Q_DECLARE_METATYPE(journal::BackupProblem)

namespace {

const QDate kToday(2026, 12, 12);

struct Folder
{
    QTemporaryDir dir;
    QString journal() const { return dir.filePath(data::kJournalFile); }
    QString keywords() const { return dir.filePath(data::kKeywordsFile); }
    journal::StorePaths stores() const { return {journal(), keywords()}; }
};

// A keyed journal store made with another password, or none (a plain SQLite file).
void makeForeignStore(const QString &path, const QString &password)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (password.isEmpty()) {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
    } else {
        db = data::openKeyed(path, password, data::OpenMode::Create);
    }
    for (const QString &sql : data::createStatements(data::StoreKind::Journal))
        data::execute(db, sql);
    sqlite3_close(db);
}

// Runs work on a thread; a read of a named pipe that blocks is released after
// timeoutMs by opening the pipe's other end, so a fault fails the test instead of
// hanging it. True when work ended by itself.
bool endsWithin(const std::function<void()> &work, const QString &fifo, int timeoutMs = 5000)
{
    std::atomic<bool> done {false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < timeoutMs)
        QThread::msleep(10);
    const bool ended = done;
    while (!done) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QThread::msleep(10);
    }
    worker.join();
    return ended;
}

QString helperPath()
{
    return QString::fromLocal8Bit(qgetenv("LUNE_TEST_BINARY_DIR"))
        + QStringLiteral("/tests/restore_crash_child");
}

} // namespace

class TestJournalBackup : public QObject
{
    Q_OBJECT

private slots:
    void fileNameIsDated();
    void roundTrip();
    void writesDuringTheCopy();
    void writerThreadDuringTheCopy();
    void writesDuringTheBackup();
    void refusedWithReason_data();
    void refusedWithReason();
    void verifyStoreReasons_data();
    void verifyStoreReasons();
    void failedBackupLeavesNothing();
    void datedCopiesNeverOverwritten();
    void rollbackJournalGoesWithTheKeptCopy();
    void linkedStoresRestoredWhereTheyLead();
    void backupNeedsNoTemporaryFolder();
    void killedDuringRestore();
    void restoreRebuildsWhatItKeeps();
    void specialFilesAreRefused();
    void fullDiskIsNamed();
};

void TestJournalBackup::fileNameIsDated()
{
    QCOMPARE(journal::backupFileName(QDate(2026, 12, 12)),
             QStringLiteral("Lune Dream Backup 2026-12-12.ldbackup"));
    QCOMPARE(journal::backupFileName(QDate(2031, 1, 5)),
             QStringLiteral("Lune Dream Backup 2031-01-05.ldbackup"));
}

void TestJournalBackup::roundTrip()
{
    Folder f;
    makeJournal(f.journal(), 40, QStringLiteral("old"));
    makeKeywords(f.keywords(), 30, QStringLiteral("old"));
    const QStringList journalThen = journalRows(f.journal());
    const QStringList keywordsThen = keywordRows(f.keywords());
    const QString backup = f.dir.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(f.stores(), backup);
    journal::checkBackup(backup);

    // The stores change after the backup.
    makeJournal(f.journal(), 7, QStringLiteral("new"));
    makeKeywords(f.keywords(), 3, QStringLiteral("new"));
    const QByteArray journalNow = bytes(f.journal());
    const QByteArray keywordsNow = bytes(f.keywords());

    const journal::RestoreResult r = journal::restoreBackup(backup, f.stores(), kToday);
    QCOMPARE(journalRows(f.journal()), journalThen);
    QCOMPARE(keywordRows(f.keywords()), keywordsThen);
    QCOMPARE(integrity(f.journal()), QStringLiteral("ok"));
    QCOMPARE(integrity(f.keywords()), QStringLiteral("ok"));

    // The stores it replaced are kept beside them, byte for byte.
    QCOMPARE(r.journalKept, f.journal() + QStringLiteral(".before-restore-2026-12-12"));
    QCOMPARE(r.keywordsKept, f.keywords() + QStringLiteral(".before-restore-2026-12-12"));
    QCOMPARE(bytes(r.journalKept), journalNow);
    QCOMPARE(bytes(r.keywordsKept), keywordsNow);
    // No temporaries left.
    const QStringList left = QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 5);
}

// The copy stepped a page at a time, with an entry written from another connection
// between steps: the copy holds one committed state, the latest.
void TestJournalBackup::writesDuringTheCopy()
{
    Folder f;
    makeJournal(f.journal(), 300, QStringLiteral("w"), 400);
    data::Connection writer(f.journal(), data::kStorePassword);
    data::Statement insert(writer.handle(),
                           QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                          "JournalText) VALUES (2020, 1, 1, ?1, ?2)"));
    int written = 0;
    int steps = 0;
    data::BackupOptions options;
    options.pagesPerStep = 1;
    options.afterStep = [&](int remaining, int total) {
        QVERIFY(remaining < total);
        ++steps;
        if (steps % 3 == 0 && written < 25) {
            insert.bind(1, QStringLiteral("written during the copy %1").arg(written));
            insert.bind(2, QString(3000, QLatin1Char('x')));
            insert.step();
            insert.reset();
            ++written;
        }
    };
    const QString copy = f.dir.filePath(QStringLiteral("copy.dll"));
    data::backupStore(f.journal(), copy, data::kStorePassword, options);
    QCOMPARE(written, 25);
    QVERIFY(steps > 100);
    QCOMPARE(integrity(copy), QStringLiteral("ok"));
    QCOMPARE(journalRows(copy), journalRows(f.journal()));
    QCOMPARE(journalRows(copy).size(), 325);
    QVERIFY(data::verifyStore(copy, data::StoreKind::Journal, data::kStorePassword).ok());
}

// Another thread writes pairs of entries, each pair in one transaction, while the
// copy runs: the copy is sound and never holds half a pair.
void TestJournalBackup::writerThreadDuringTheCopy()
{
    Folder f;
    makeJournal(f.journal(), 200, QStringLiteral("t"), 400);
    std::atomic<bool> stop {false};
    std::atomic<int> pairs {0};
    const QString path = f.journal();
    std::thread writer([&] {
        data::Connection c(path, data::kStorePassword);
        sqlite3_busy_timeout(c.handle(), 5000);
        while (!stop && pairs < 400) {
            c.exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (int k = 0; k < 2; ++k)
                c.exec(QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                      "JournalText) VALUES (2021, 2, 3, 'pair %1', '%2')")
                           .arg(pairs.load())
                           .arg(QString(1500, QLatin1Char('p'))));
            c.exec(QStringLiteral("COMMIT"));
            ++pairs;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const QString copy = f.dir.filePath(QStringLiteral("copy.dll"));
    data::BackupOptions options;
    options.pagesPerStep = 4;
    try {
        data::backupStore(path, copy, data::kStorePassword, options);
    } catch (...) {
        stop = true;
        writer.join();
        throw;
    }
    stop = true;
    writer.join();
    QVERIFY(pairs > 0);
    QCOMPARE(integrity(copy), QStringLiteral("ok"));
    const QStringList copied = journalRows(copy);
    QVERIFY(copied.size() >= 200);
    QCOMPARE((copied.size() - 200) % 2, 0);
    // The rows it holds are the store's first rows, as they are in the store.
    QCOMPARE(copied, journalRows(path).mid(0, copied.size()));
}

// The whole backup, with entries written between the copy's steps: the backup file
// holds the latest committed journal and restores it.
void TestJournalBackup::writesDuringTheBackup()
{
    Folder f;
    makeJournal(f.journal(), 600, QStringLiteral("b"), 900);
    makeKeywords(f.keywords(), 50, QStringLiteral("b"));
    data::Connection writer(f.journal(), data::kStorePassword);
    int written = 0;
    const QString backup = f.dir.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(f.stores(), backup, [&] {
        if (written < 5) {
            writer.exec(QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                       "JournalText) VALUES (2022, 5, 6, 'during %1', 'x')")
                            .arg(written));
            ++written;
        }
    });
    QCOMPARE(written, 5);
    const QStringList expected = journalRows(f.journal());
    QCOMPARE(expected.size(), 605);
    journal::checkBackup(backup);

    Folder other;
    makeJournal(other.journal(), 2, QStringLiteral("other"));
    makeKeywords(other.keywords(), 2, QStringLiteral("other"));
    journal::restoreBackup(backup, other.stores(), kToday);
    QCOMPARE(journalRows(other.journal()), expected);
    QCOMPARE(keywordRows(other.keywords()), keywordRows(f.keywords()));
}

void TestJournalBackup::refusedWithReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<BackupProblem>("problem");
    QTest::addColumn<QString>("reason");

    QTest::newRow("byte flipped in the journal copy")
        << "flip-journal" << BackupProblem::Damaged
        << "The backup is damaged: the copy of Dreams.dll does not match its checksum.";
    QTest::newRow("byte flipped in the keyword copy")
        << "flip-keywords" << BackupProblem::Damaged
        << "The backup is damaged: the copy of keywords.dll does not match its checksum.";
    QTest::newRow("byte flipped in the list of stores")
        << "flip-header" << BackupProblem::Damaged
        << "The backup is damaged: its list of stores does not match its checksum.";
    QTest::newRow("cut short") << "truncate" << BackupProblem::Damaged
                               << "The backup is damaged: it ends early.";
    QTest::newRow("cut in the header")
        << "truncate-header" << BackupProblem::Damaged << "The backup is damaged: it ends early.";
    QTest::newRow("bytes added") << "append" << BackupProblem::Damaged
                                 << "The backup is damaged: it holds more than its stores.";
    QTest::newRow("empty file") << "empty" << BackupProblem::NotABackup
                                << "The file is not a Lune Dream backup.";
    QTest::newRow("text file") << "text" << BackupProblem::NotABackup
                               << "The file is not a Lune Dream backup.";
    QTest::newRow("unkeyed SQLite file")
        << "unkeyed" << BackupProblem::NotABackup << "The file is not a Lune Dream backup.";
    QTest::newRow("a store itself")
        << "store" << BackupProblem::NotABackup << "The file is not a Lune Dream backup.";
    QTest::newRow("newer format") << "newer" << BackupProblem::NewerFormat
                                  << "The backup was made by a newer version of Lune Dream";
    QTest::newRow("copy made with another key")
        << "other-key" << BackupProblem::CannotOpen
        << "The backup's copy of Dreams.dll was made with another key or cannot be opened";
    QTest::newRow("unkeyed copy") << "unkeyed-copy" << BackupProblem::CannotOpen
                                  << "The backup's copy of Dreams.dll was made with another key";
    QTest::newRow("copy without the journal table")
        << "no-table" << BackupProblem::LacksTable
        << "The backup lacks the journal table: its copy of Dreams.dll has no tblDreams.";
    QTest::newRow("journal table without a column")
        << "no-column" << BackupProblem::LacksTable
        << "The backup lacks the journal table: its copy of Dreams.dll has no "
           "tblDreams.JournalText.";
    QTest::newRow("keyword copy without its table")
        << "no-keyword-table" << BackupProblem::LacksTable
        << "The backup lacks the keyword table: its copy of keywords.dll has no tblKeywords.";
    QTest::newRow("only the journal") << "one-store" << BackupProblem::Damaged
                                      << "The backup is damaged: it holds no copy of keywords.dll.";
    QTest::newRow("damaged copy inside") << "damaged-copy" << BackupProblem::Damaged
                                         << "The backup is damaged: the copy of Dreams.dll fails";
    // Stores from outside are read, never adopted: what the program never makes is
    // refused before a row is read.
    QTest::newRow("journal with a trigger that empties it")
        << "trigger-journal" << BackupProblem::Unsafe
        << "The backup's copy of Dreams.dll cannot be used. It holds a trigger (“wipe”), "
           "which Lune Dream never makes.";
    QTest::newRow("keyword library with a trigger")
        << "trigger-keywords" << BackupProblem::Unsafe
        << "The backup's copy of keywords.dll cannot be used. It holds a trigger";
    QTest::newRow("journal that is an endless view")
        << "view-journal" << BackupProblem::Unsafe
        << "The backup's copy of Dreams.dll cannot be used. Its tblDreams is a view, not a table "
           "of journal entries.";
    QTest::newRow("journal whose dates are words")
        << "words-journal" << BackupProblem::Unsafe
        << "The backup's copy of Dreams.dll cannot be used. Row 1 of its tblDreams holds "
           "something other than a whole number in the field Year.";
    QTest::newRow("a sparse backup that claims 2 GB")
        << "sparse" << BackupProblem::Damaged
        << "The backup is damaged: it claims more than it holds.";
}

void TestJournalBackup::refusedWithReason()
{
    QFETCH(QString, kind);
    QFETCH(BackupProblem, problem);
    QFETCH(QString, reason);

    Folder f;
    makeJournal(f.journal(), 60, QStringLiteral("current"), 500);
    makeKeywords(f.keywords(), 20, QStringLiteral("current"));
    QTemporaryDir elsewhere;
    const QString good = elsewhere.filePath(QStringLiteral("good.ldbackup"));
    {
        Folder source;
        makeJournal(source.journal(), 50, QStringLiteral("backed"), 500);
        makeKeywords(source.keywords(), 10, QStringLiteral("backed"));
        journal::writeBackup(source.stores(), good);
    }
    QByteArray data = bytes(good);
    const QByteArray journalBytes = bytes(f.journal());
    const QByteArray keywordBytes = bytes(f.keywords());
    qint64 sparseSize = 0;
    QByteArray sparseTail;
    const QString scratch = elsewhere.filePath(QStringLiteral("scratch.dll"));
    const auto fileOf = [&](const std::function<void(const QString &)> &make) {
        QFile::remove(scratch);
        make(scratch);
        return bytes(scratch);
    };

    // The header's length: magic, version, count, two names with size and hash, hash.
    const int headerSize = 16 + 4 + 4 + (2 + 10 + 8 + 32) + (2 + 12 + 8 + 32) + 32;
    if (kind == QLatin1String("flip-journal")) {
        data[headerSize + 5000] = char(data[headerSize + 5000] ^ 0x01);
    } else if (kind == QLatin1String("flip-keywords")) {
        data[data.size() - 100] = char(data[data.size() - 100] ^ 0x40);
    } else if (kind == QLatin1String("flip-header")) {
        data[16 + 4 + 4 + 2 + 10 + 3] = char(data[16 + 4 + 4 + 2 + 10 + 3] ^ 0x02);
    } else if (kind == QLatin1String("truncate")) {
        data.chop(4096);
    } else if (kind == QLatin1String("truncate-header")) {
        data.truncate(40);
    } else if (kind == QLatin1String("append")) {
        data += QByteArrayLiteral("more");
    } else if (kind == QLatin1String("empty")) {
        data.clear();
    } else if (kind == QLatin1String("text")) {
        data = QByteArrayLiteral("Dear diary,\nthis is not a backup.\n");
    } else if (kind == QLatin1String("unkeyed")) {
        data = fileOf([](const QString &p) { makeForeignStore(p, QString()); });
    } else if (kind == QLatin1String("store")) {
        data = journalBytes;
    } else if (kind == QLatin1String("newer")) {
        data = container({{data::kJournalFile, journalBytes}, {data::kKeywordsFile, keywordBytes}},
                         2);
    } else if (kind == QLatin1String("other-key") || kind == QLatin1String("unkeyed-copy")) {
        const QString password
            = kind == QLatin1String("other-key") ? QStringLiteral("another key") : QString();
        data = container(
            {{data::kJournalFile, fileOf([&](const QString &p) { makeForeignStore(p, password); })},
             {data::kKeywordsFile, keywordBytes}});
    } else if (kind == QLatin1String("no-table")) {
        data = container({{data::kJournalFile, keywordBytes}, {data::kKeywordsFile, keywordBytes}});
    } else if (kind == QLatin1String("no-column")) {
        const QByteArray narrow = fileOf([](const QString &p) {
            sqlite3 *db = data::openKeyed(p, data::kStorePassword, data::OpenMode::Create);
            data::execute(db,
                          QStringLiteral("CREATE TABLE tblDreams (Id INTEGER PRIMARY KEY, "
                                         "Year, Month, Day, JournalName)"));
            sqlite3_close(db);
        });
        data = container({{data::kJournalFile, narrow}, {data::kKeywordsFile, keywordBytes}});
    } else if (kind == QLatin1String("no-keyword-table")) {
        data = container({{data::kJournalFile, journalBytes}, {data::kKeywordsFile, journalBytes}});
    } else if (kind == QLatin1String("one-store")) {
        data = container({{data::kJournalFile, journalBytes}});
    } else if (kind.startsWith(QLatin1String("trigger-")) || kind == QLatin1String("view-journal")
               || kind == QLatin1String("words-journal")) {
        const bool journalSide = kind != QLatin1String("trigger-keywords");
        const QByteArray hostile = fileOf([&](const QString &p) {
            sqlite3 *db = data::openKeyed(p, data::kStorePassword, data::OpenMode::Create);
            QStringList sql;
            if (kind == QLatin1String("view-journal")) {
                sql << QStringLiteral("CREATE VIEW tblDreams AS WITH RECURSIVE n(x) AS (SELECT 1 "
                                      "UNION ALL SELECT x + 1 FROM n) SELECT x AS Id, x AS Year, 1 "
                                      "AS Month, 1 AS Day, '' AS JournalName, '' AS JournalText "
                                      "FROM n");
            } else if (kind == QLatin1String("words-journal")) {
                sql << QStringLiteral("CREATE TABLE tblDreams (Id, Year, Month, Day, JournalName, "
                                      "JournalText)")
                    << QStringLiteral("INSERT INTO tblDreams VALUES (1, 'once', 1, 1, 'a', 'b')");
            } else {
                sql << data::createStatements(journalSide ? data::StoreKind::Journal
                                                          : data::StoreKind::Keywords);
                sql << (journalSide ? QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON "
                                                     "tblDreams BEGIN DELETE FROM tblDreams WHERE "
                                                     "Id <> new.Id; END")
                                    : QStringLiteral("CREATE TRIGGER wipe BEFORE INSERT ON "
                                                     "tblKeywords BEGIN DELETE FROM tblKeywords; "
                                                     "END"));
            }
            for (const QString &statement : sql)
                data::execute(db, statement);
            sqlite3_close(db);
        });
        data = container({{data::kJournalFile, journalSide ? hostile : journalBytes},
                          {data::kKeywordsFile, journalSide ? keywordBytes : hostile}});
    } else if (kind == QLatin1String("sparse")) {
        // A sound header whose journal claims 2 GB, and a file of that size made of
        // holes: nothing may be written for it.
        const qint64 claimed = qint64(2) << 30;
        QByteArray header
            = QByteArrayLiteral("LuneDreamBackup\n") + be<quint32>(1) + be<quint32>(2);
        header += be<quint16>(10) + QByteArrayLiteral("Dreams.dll") + be<quint64>(quint64(claimed))
            + QByteArray(32, '\x01');
        header += be<quint16>(12) + QByteArrayLiteral("keywords.dll")
            + be<quint64>(quint64(keywordBytes.size()))
            + QCryptographicHash::hash(keywordBytes, QCryptographicHash::Sha256);
        header += QCryptographicHash::hash(header, QCryptographicHash::Sha256);
        data = header;
        sparseSize = header.size() + claimed + keywordBytes.size();
        sparseTail = keywordBytes;
    } else if (kind == QLatin1String("damaged-copy")) {
        // A copy cut to its first pages, with a checksum that matches the cut copy.
        data = container({{data::kJournalFile, journalBytes.left(journalBytes.size() / 2)},
                          {data::kKeywordsFile, keywordBytes}});
    }
    const QString backup = elsewhere.filePath(QStringLiteral("candidate.ldbackup"));
    QVERIFY(writeBytes(backup, data));
    if (sparseSize > 0) {
        QFile sparse(backup);
        QVERIFY(sparse.open(QIODevice::ReadWrite));
        QVERIFY(sparse.seek(sparseSize - sparseTail.size()));
        QCOMPARE(sparse.write(sparseTail), sparseTail.size());
    }
    const auto before = snapshot(f.dir.path());

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                journal::checkBackup(backup);
            else
                journal::restoreBackup(backup, f.stores(), kToday);
            QFAIL("the backup was accepted");
        } catch (const journal::BackupRefused &refused) {
            QCOMPARE(refused.problem(), problem);
            QVERIFY2(refused.reason().startsWith(reason), qPrintable(refused.reason()));
        }
        // Nothing replaced, kept or left behind.
        QVERIFY(snapshot(f.dir.path()) == before);
    }
    if (sparseSize == 0)
        QCOMPARE(bytes(backup), data);
}

void TestJournalBackup::verifyStoreReasons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("check");
    QTest::newRow("sound journal") << "journal" << int(data::StoreCheck::Ok);
    QTest::newRow("missing file") << "missing" << int(data::StoreCheck::CannotOpen);
    QTest::newRow("another key") << "other-key" << int(data::StoreCheck::CannotOpen);
    QTest::newRow("text file") << "text" << int(data::StoreCheck::CannotOpen);
    QTest::newRow("keyword store as a journal") << "keywords" << int(data::StoreCheck::LacksTable);
    QTest::newRow("pages cut off") << "cut" << int(data::StoreCheck::Damaged);
}

void TestJournalBackup::verifyStoreReasons()
{
    QFETCH(QString, kind);
    QFETCH(int, check);
    Folder f;
    makeJournal(f.journal(), 200, QStringLiteral("v"), 500);
    makeKeywords(f.keywords(), 5, QStringLiteral("v"));
    QString path = f.journal();
    if (kind == QLatin1String("missing")) {
        path = f.dir.filePath(QStringLiteral("none.dll"));
    } else if (kind == QLatin1String("other-key")) {
        path = f.dir.filePath(QStringLiteral("other.dll"));
        makeForeignStore(path, QStringLiteral("another key"));
    } else if (kind == QLatin1String("text")) {
        path = f.dir.filePath(QStringLiteral("text.dll"));
        QVERIFY(writeBytes(path, QByteArray(8192, 'a')));
    } else if (kind == QLatin1String("keywords")) {
        path = f.keywords();
    } else if (kind == QLatin1String("cut")) {
        QByteArray b = bytes(path);
        QVERIFY(writeBytes(path, b.left(b.size() / 2)));
    }
    const QByteArray before = bytes(path);
    const data::StoreVerdict v
        = data::verifyStore(path, data::StoreKind::Journal, data::kStorePassword);
    QVERIFY2(int(v.check) == check, qPrintable(v.detail));
    QCOMPARE(v.detail.isEmpty(), v.ok());
    QCOMPARE(bytes(path), before);
}

// A backup that fails half way leaves nothing under the chosen name, and a file
// already there stays as it was.
void TestJournalBackup::failedBackupLeavesNothing()
{
    Folder f;
    makeJournal(f.journal(), 10, QStringLiteral("x"));
    QVERIFY(writeBytes(f.keywords(), QByteArrayLiteral("not a store")));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("b.ldbackup"));
    QVERIFY_THROWS_EXCEPTION(std::exception, journal::writeBackup(f.stores(), target));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(writeBytes(target, QByteArrayLiteral("an older file")));
    QVERIFY_THROWS_EXCEPTION(std::exception, journal::writeBackup(f.stores(), target));
    QCOMPARE(bytes(target), QByteArrayLiteral("an older file"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Never over a store, named directly or through a link.
    makeKeywords(f.keywords(), 3, QStringLiteral("x"));
    const QByteArray journalBytes = bytes(f.journal());
    QVERIFY_THROWS_EXCEPTION(std::exception, journal::writeBackup(f.stores(), f.journal()));
    const QString link = out.filePath(QStringLiteral("link.ldbackup"));
    QVERIFY(QFile::link(f.journal(), link));
    QVERIFY_THROWS_EXCEPTION(std::exception, journal::writeBackup(f.stores(), link));
    QCOMPARE(bytes(f.journal()), journalBytes);
    QCOMPARE(integrity(f.journal()), QStringLiteral("ok"));
}

void TestJournalBackup::datedCopiesNeverOverwritten()
{
    Folder f;
    makeJournal(f.journal(), 3, QStringLiteral("first"));
    makeKeywords(f.keywords(), 3, QStringLiteral("first"));
    const QString backup = f.dir.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(f.stores(), backup);
    // Something already carries the first name.
    const QString taken = f.journal() + QStringLiteral(".before-restore-2026-12-12");
    QVERIFY(writeBytes(taken, QByteArrayLiteral("the user's own file")));

    QStringList keptJournals;
    QList<QByteArray> keptBytes;
    for (int round = 0; round < 3; ++round) {
        makeJournal(f.journal(), 4 + round, QStringLiteral("round%1").arg(round));
        keptBytes << bytes(f.journal());
        keptJournals << journal::restoreBackup(backup, f.stores(), kToday).journalKept;
    }
    QCOMPARE(keptJournals,
             (QStringList {taken + QStringLiteral("-2"), taken + QStringLiteral("-3"),
                           taken + QStringLiteral("-4")}));
    QCOMPARE(bytes(taken), QByteArrayLiteral("the user's own file"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bytes(keptJournals[i]), keptBytes[i]);
    // Another day, another name.
    const auto next = journal::restoreBackup(backup, f.stores(), kToday.addDays(1));
    QCOMPARE(next.journalKept, f.journal() + QStringLiteral(".before-restore-2026-12-13"));
}

// A writer killed mid-transaction leaves a rollback journal beside the store: the
// kept copy is the store as last committed, and the new store is not rolled back.
void TestJournalBackup::rollbackJournalGoesWithTheKeptCopy()
{
    Folder f;
    makeJournal(f.journal(), 5, QStringLiteral("committed"));
    makeKeywords(f.keywords(), 3, QStringLiteral("k"));
    const QStringList committed = journalRows(f.journal());
    Folder source;
    makeJournal(source.journal(), 9, QStringLiteral("restored"));
    makeKeywords(source.keywords(), 2, QStringLiteral("restored"));
    const QString backup = source.dir.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(source.stores(), backup);

    // A child writes half a transaction and is killed.
    QProcess child;
    child.start(helperPath(), {QStringLiteral("--half-write"), f.journal()});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("written"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QVERIFY(QFileInfo::exists(f.journal() + QStringLiteral("-journal")));

    const auto r = journal::restoreBackup(backup, f.stores(), kToday);
    QVERIFY(!QFileInfo::exists(f.journal() + QStringLiteral("-journal")));
    QCOMPARE(journalRows(f.journal()), journalRows(source.journal()));
    QCOMPARE(journalRows(r.journalKept), committed);
    QCOMPARE(integrity(r.journalKept), QStringLiteral("ok"));
}

// Dreams.dll a symbolic link to the journal in another folder (a synced one, say):
// the restore changes the journal the link leads to and the link stays; the kept
// copy holds the previous journal's bytes, not a link to the file just replaced.
void TestJournalBackup::linkedStoresRestoredWhereTheyLead()
{
    Folder f;
    QTemporaryDir elsewhere;
    const QString realJournal = elsewhere.filePath(QStringLiteral("my journal.db"));
    makeJournal(realJournal, 6, QStringLiteral("mine"));
    QVERIFY(QFile::link(realJournal, f.journal()));
    makeKeywords(f.keywords(), 3, QStringLiteral("k"));
    const QByteArray previous = bytes(realJournal);
    Folder source;
    makeJournal(source.journal(), 9, QStringLiteral("restored"));
    makeKeywords(source.keywords(), 2, QStringLiteral("restored"));
    const QString backup = source.dir.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(source.stores(), backup);

    const auto r = journal::restoreBackup(backup, f.stores(), kToday);
    QVERIFY(QFileInfo(f.journal()).isSymLink());
    QCOMPARE(QFileInfo(f.journal()).symLinkTarget(), realJournal);
    QCOMPARE(journalRows(realJournal), journalRows(source.journal()));
    QCOMPARE(keywordRows(f.keywords()), keywordRows(source.keywords()));
    QVERIFY(!r.journalKept.isEmpty());
    QVERIFY(!QFileInfo(r.journalKept).isSymLink());
    QCOMPARE(bytes(r.journalKept), previous);
    // Nothing of the restore left behind in either folder.
    for (const QString &folder : {f.dir.path(), elsewhere.path()}) {
        for (const QString &name :
             QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QVERIFY2(!name.contains(QStringLiteral(".restore-")), qPrintable(name));
    }
}

// The copies are made on the disk the user chose, not in the system's temporary
// folder, which may be small, full or unusable.
void TestJournalBackup::backupNeedsNoTemporaryFolder()
{
    Folder f;
    makeJournal(f.journal(), 12, QStringLiteral("t"));
    makeKeywords(f.keywords(), 4, QStringLiteral("t"));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("b.ldbackup"));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // A file where the temporary folder should be: nothing can be made in it.
    QTemporaryDir other;
    const QString notAFolder = other.filePath(QStringLiteral("tmp"));
    QVERIFY(writeBytes(notAFolder, QByteArrayLiteral("a file")));
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    bool written = false;
    QString why;
    try {
        journal::writeBackup(f.stores(), target);
        written = true;
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    QVERIFY2(written, qPrintable(why));
    journal::checkBackup(target);
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("b.ldbackup")});
}

// A restore killed at any moment leaves each store whole: either the one it had or
// the backup's. The next restore cleans up and completes.
void TestJournalBackup::killedDuringRestore()
{
    QVERIFY2(QFile::exists(helperPath()), qPrintable(helperPath()));
    Folder f;
    QTemporaryDir originals;
    const QString oldJournal = originals.filePath(QStringLiteral("old-journal"));
    const QString oldKeywords = originals.filePath(QStringLiteral("old-keywords"));
    makeJournal(oldJournal, 1500, QStringLiteral("old"), 2000);
    makeKeywords(oldKeywords, 300, QStringLiteral("old"));
    Folder source;
    makeJournal(source.journal(), 1200, QStringLiteral("new"), 2000);
    makeKeywords(source.keywords(), 200, QStringLiteral("new"));
    const QString backup = originals.filePath(QStringLiteral("b.ldbackup"));
    journal::writeBackup(source.stores(), backup);
    const QStringList oldRows = journalRows(oldJournal);
    const QStringList newRows = journalRows(source.journal());
    const QStringList oldKeys = keywordRows(oldKeywords);
    const QStringList newKeys = keywordRows(source.keywords());

    const auto reset = [&] {
        const QDir dir(f.dir.path());
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(name));
        QFile::copy(oldJournal, f.journal());
        QFile::copy(oldKeywords, f.keywords());
    };
    const auto runChild = [&](int step, int killAfterMs) {
        QProcess child;
        child.start(helperPath(), {backup, f.dir.path(), QString::number(step)});
        if (!child.waitForStarted())
            return -1;
        if (killAfterMs >= 0) {
            QTest::qSleep(killAfterMs);
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        child.waitForFinished(60000);
        return child.exitStatus() == QProcess::CrashExit ? 1 : 0;
    };

    // How long a whole restore takes in the child.
    reset();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runChild(-1, -1), 0);
    const int whole = int(clock.elapsed());
    QCOMPARE(journalRows(f.journal()), newRows);

    int sawOld = 0;
    int sawNew = 0;
    int sawMixed = 0;
    // Stopped at each step, then killed after times spread over a whole restore.
    QList<QPair<int, int>> rounds;
    for (int step = 0; step < 4; ++step)
        rounds.append({step, -1});
    for (int i = 0; i <= 24; ++i)
        rounds.append({-1, whole * i / 16});
    for (const auto &[step, ms] : rounds) {
        reset();
        const int crashed = runChild(step, ms);
        if (step >= 0)
            QCOMPARE(crashed, 1);
        const QString where = QStringLiteral("step %1, %2 ms").arg(step).arg(ms);
        QVERIFY2(!QFileInfo::exists(f.journal() + QStringLiteral("-journal")), qPrintable(where));
        QCOMPARE(integrity(f.journal()), QStringLiteral("ok"));
        QCOMPARE(integrity(f.keywords()), QStringLiteral("ok"));
        const QStringList j = journalRows(f.journal());
        const QStringList k = keywordRows(f.keywords());
        QVERIFY2(j == oldRows || j == newRows, qPrintable(where));
        QVERIFY2(k == oldKeys || k == newKeys, qPrintable(where));
        // Keywords go first: a new journal comes with the new library.
        QVERIFY2(j == oldRows || k == newKeys, qPrintable(where));
        if (j == newRows) {
            ++sawNew;
            // The journal it replaced is kept.
            QCOMPARE(journalRows(f.journal() + QStringLiteral(".before-restore-2026-12-12")),
                     oldRows);
        } else if (k == newKeys) {
            ++sawMixed;
        } else {
            ++sawOld;
        }
        // Restoring again completes it and leaves no temporaries.
        const auto r = journal::restoreBackup(backup, f.stores(), kToday);
        QCOMPARE(journalRows(f.journal()), newRows);
        QCOMPARE(keywordRows(f.keywords()), newKeys);
        QVERIFY(!r.journalKept.isEmpty());
        const QStringList temporaries
            = QDir(f.dir.path())
                  .entryList({QStringLiteral("*.restore-*"), QStringLiteral("*.tmp-*")},
                             QDir::Files | QDir::Hidden);
        QVERIFY2(temporaries.isEmpty(), qPrintable(temporaries.join(QLatin1Char(' '))));
    }
    // The kills landed on both sides.
    QVERIFY(sawOld > 0);
    QVERIFY(sawNew > 0);
    qInfo("restore %d ms; old %d, between %d, new %d", whole, sawOld, sawMixed, sawNew);
}

// A backup whose stores carry what the program never makes but can do without (a
// check that fails every save, a write-ahead log, extra tables, a user_version) is
// restored as rows in stores of the program's own schema: nothing of it survives.
void TestJournalBackup::restoreRebuildsWhatItKeeps()
{
    Folder source;
    makeJournal(source.journal(), 25, QStringLiteral("kept"));
    makeKeywords(source.keywords(), 12, QStringLiteral("kept"));
    const QStringList journalThen = journalRows(source.journal());
    const QStringList keywordsThen = keywordRows(source.keywords());
    const QString backup = source.dir.filePath(QStringLiteral("b.ldbackup"));
    {
        // Foreign additions, written into the backed-up stores' copies.
        QTemporaryDir work;
        const QString journalCopy = work.filePath(QStringLiteral("j"));
        const QString keywordsCopy = work.filePath(QStringLiteral("k"));
        QVERIFY(QFile::copy(source.journal(), journalCopy));
        QVERIFY(QFile::copy(source.keywords(), keywordsCopy));
        {
            data::Connection j(journalCopy, data::kStorePassword);
            j.exec(QStringLiteral("CREATE TABLE extra (a)"));
            j.exec(QStringLiteral("PRAGMA user_version = 7"));
            j.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            data::Connection k(keywordsCopy, data::kStorePassword);
            // A check no save passes, added the way a crafted file would carry it.
            k.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            k.exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, \"DEFAULT '')\", "
                                  "\"DEFAULT '', CHECK (Id < 0))\") WHERE name = 'tblKeywords'"));
        }
        QVERIFY(writeBytes(backup,
                           container({{data::kJournalFile, bytes(journalCopy)},
                                      {data::kKeywordsFile, bytes(keywordsCopy)}})));
    }

    Folder f;
    makeJournal(f.journal(), 3, QStringLiteral("current"));
    makeKeywords(f.keywords(), 2, QStringLiteral("current"));
    journal::restoreBackup(backup, f.stores(), kToday);
    QCOMPARE(journalRows(f.journal()), journalThen);
    QCOMPARE(keywordRows(f.keywords()), keywordsThen);
    for (const auto &[path, kind] : {std::pair {f.journal(), data::StoreKind::Journal},
                                     std::pair {f.keywords(), data::StoreKind::Keywords}}) {
        QStringList ours = data::createStatements(kind);
        ours.insert(1, QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)"));
        QCOMPARE(rows(path, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")), ours);
        QCOMPARE(rows(path, QStringLiteral("PRAGMA user_version")), QStringList {"0"});
        QCOMPARE(rows(path, QStringLiteral("PRAGMA journal_mode")), QStringList {"delete"});
    }
    // Saves and imports go through.
    data::Connection k(f.keywords(), data::kStorePassword);
    k.exec(QStringLiteral("INSERT INTO tblKeywords (Keyword, Description) VALUES ('new', 'x')"));
    data::Connection j(f.journal(), data::kStorePassword);
    j.exec(QStringLiteral("UPDATE tblDreams SET JournalText = 'saved' WHERE Id = 1"));
    QCOMPARE(rows(f.journal(), QStringLiteral("SELECT count(*) FROM tblDreams")),
             QStringList {"25"});
}

// Pipes and sockets are refused by what they are, before anything reads or replaces
// them; nothing waits for a writer that never comes.
void TestJournalBackup::specialFilesAreRefused()
{
    Folder f;
    makeJournal(f.journal(), 5, QStringLiteral("current"));
    makeKeywords(f.keywords(), 5, QStringLiteral("current"));
    const QString fifo = f.dir.filePath(QStringLiteral("pipe.ldbackup"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto before = snapshot(f.dir.path());

    QString reason;
    QVERIFY(endsWithin(
        [&] {
            try {
                journal::checkBackup(fifo);
            } catch (const journal::BackupRefused &refused) {
                reason = refused.reason();
            }
        },
        fifo));
    QCOMPARE(reason,
             QStringLiteral("The backup cannot be read: \u201c%1\u201d is a named pipe (FIFO), "
                            "not a file.")
                 .arg(fifo));
    reason.clear();
    QVERIFY(endsWithin(
        [&] {
            try {
                journal::restoreBackup(fifo, f.stores(), kToday);
            } catch (const journal::BackupRefused &refused) {
                reason = refused.reason();
            }
        },
        fifo));
    QVERIFY2(reason.contains(QLatin1String("is a named pipe (FIFO), not a file.")),
             qPrintable(reason));
    QVERIFY(snapshot(f.dir.path()) == before);

    // Backing up onto it leaves it a pipe.
    QString error;
    QVERIFY(endsWithin(
        [&] {
            try {
                journal::writeBackup(f.stores(), fifo);
            } catch (const std::runtime_error &e) {
                error = QString::fromUtf8(e.what());
            }
        },
        fifo));
    QCOMPARE(error,
             QStringLiteral("\u201c%1\u201d is a named pipe (FIFO), not a file: nothing was "
                            "written to it.")
                 .arg(fifo));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

// A full disk says so, and names the file that could not be written.
void TestJournalBackup::fullDiskIsNamed()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("no unshare here to give the child a file system of its own");
    Folder f;
    makeJournal(f.journal(), 40, QStringLiteral("big"), 3000);
    makeKeywords(f.keywords(), 20, QStringLiteral("big"));
    QTemporaryDir mountPoint;
    const QString child = QString::fromLocal8Bit(qgetenv("LUNE_TEST_BINARY_DIR"))
        + QStringLiteral("/tests/fulldisk_child");
    QVERIFY(QFile::exists(child));
    // A private mount namespace: the tiny file system goes with the child.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
             QStringLiteral("-c"),
             QStringLiteral("mount -t tmpfs -o size=48k tmpfs \"$2\" && exec \"$0\" \"$1\" \"$2\""),
             child, f.dir.path(), mountPoint.path()});
    QVERIFY(p.waitForFinished(60000));
    if (p.exitCode() != 0)
        QSKIP("no mount namespace for an unprivileged child here");
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString target = mountPoint.filePath(QStringLiteral("b.ldbackup"));
    QCOMPARE(lines.value(0),
             QStringLiteral("backup: Cannot write the backup: No space left on device | %1")
                 .arg(target));
    QCOMPARE(lines.value(1),
             QStringLiteral("export: Cannot write %1: No space left on device")
                 .arg(mountPoint.filePath(QStringLiteral("j.txt"))));
    QCOMPARE(lines.value(2),
             QStringLiteral("pdf: Cannot write %1: No space left on device")
                 .arg(mountPoint.filePath(QStringLiteral("j.pdf"))));
    // Nothing was left on the full disk's folder, seen from here (its own is gone).
    QVERIFY(QDir(mountPoint.path())
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                .isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalBackup)
#include "tst_journalbackup.moc"
