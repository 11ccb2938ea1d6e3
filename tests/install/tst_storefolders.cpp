// Where the stores are found: the build-folder and installed layouts, the user's
// copies made from the starting copies, and what the user is told when that fails.

#include "support/storefixtures.h"

#include "data/store.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace lune::data;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A SHA-256 hex digest of the whole file. A missing file hashes like an empty one, so two missing
// files would compare as equal.
QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// On failure, QVERIFY and QCOMPARE only return from this helper, not from the test that called it,
// so that test carries on after a failed write.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails. A check
// for 0700 or 0600 therefore also fails on a path that does not exist.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// An effective uid of 0 ignores permission bits, so tests that depend on a read-only folder cannot
// fail as intended when run as root.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The error a step throws, as the journal window shows it.
struct Thrown
{
    // The short reason the store layer gives, as returned by DbError::message().
    QString message;
    // The path the error is about. Depending on the failure this is a user store, the user folder
    // or a starting copy.
    QString store;
    // The full what() text. The tests expect it to be the message, a newline, then the store path.
    QString shown;
};

// Runs step and captures a DbError it throws. When step throws nothing, every field is empty, so
// the comparisons against the expected message fail. Exceptions of other types are not caught and
// propagate to the test.
template<typename F> Thrown thrownBy(F &&step)
{
    try {
        step();
    } catch (const DbError &e) {
        return {e.message(), e.store(), QString::fromUtf8(e.what())};
    }
    return {};
}

} // namespace

class TestStoreFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void buildFolderUnchanged();
    void installedStorePaths();
    void userStoresKeepTheirWork();
    void damagedUserStoreIsReported_data();
    void damagedUserStoreIsReported();
    void userFolderCannotBeCreated();
    void userFolderNotWritable();
    void startingCopyMissing();
    void copyNeverReplaces();
    void staleTemporariesRemoved();
    void killedCopyLeavesNoHalfStore();

private:
    // A path inside the test's own temporary directory.
    QString path(const QString &name) const { return dir_->filePath(name); }
    // content/ with the three stores as an install ships them (the journal empty).
    QString makeContent();

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestStoreFolders::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Program folder and installed folders are cleared so the next test starts from the default
// layout. chmod -R u+rwx gives back the write and search rights some tests took away, without
// which QTemporaryDir could not delete those folders.
void TestStoreFolders::cleanup()
{
    ResetProgramRecordsets();
    setProgramFolder(QString());
    setInstalledFolders(QString(), QString());
    // Folders a test made read-only must go with the rest.
    if (dir_)
        QProcess::execute(QStringLiteral("chmod"),
                          {QStringLiteral("-R"), QStringLiteral("u+rwx"), dir_->path()});
    dir_.reset();
}

// Builds the content folder the installed-layout tests share. The journal's second argument,
// false, differs from the other journal tests, which call makeJournal with one argument.
QString TestStoreFolders::makeContent()
{
    const QString content = path(QStringLiteral("content"));
    QDir().mkpath(content);
    fixtures::makeDictionary(content + QStringLiteral("/dream.dll"));
    fixtures::makeKeywords(content + QStringLiteral("/keywords.dll"));
    fixtures::makeJournal(content + QStringLiteral("/Dreams.dll"), false);
    return content;
}

// Each row describes a program folder (usr/bin) and a possible ../share/lunedream, and gives the
// layout and content folder findStoreFolders is expected to choose.
void TestStoreFolders::layouts_data()
{
    QTest::addColumn<bool>("programHoldsStores");
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<bool>("sharedContent"); // ../share/lunedream holds dream.dll
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("content"); // "bin" or "share"

    // Traced across the rows, the layout is Installed when the program folder lacks the stores but
    // share has them, or when the program folder holds them but is not writable. The content
    // folder is share whenever the layout is Installed and share exists; otherwise it is bin.
    QTest::newRow("build folder") << true << true << false << false << "bin";
    // A program folder that holds the stores and is writable wins even though ../share also holds
    // a dictionary.
    QTest::newRow("portable copy beside an install") << true << true << true << false << "bin";
    QTest::newRow("installed in a prefix the user owns")
        << false << true << true << true << "share";
    QTest::newRow("installed system-wide") << false << false << true << true << "share";
    // No share content exists, yet the read-only program folder still gives the Installed layout,
    // with bin as its content folder and the user folder for writes.
    QTest::newRow("read-only copy") << true << false << false << true << "bin";
    QTest::newRow("read-only folder with an install's content")
        << true << false << true << true << "share";
    // With nothing anywhere, the layout falls back to the program folder itself.
    QTest::newRow("no content anywhere") << false << true << false << false << "bin";
}

void TestStoreFolders::layouts()
{
    QFETCH(bool, programHoldsStores);
    QFETCH(bool, programWritable);
    QFETCH(bool, sharedContent);
    QFETCH(bool, installed);
    QFETCH(QString, content);
    // This row needs a program folder that its own user cannot write, which root never lacks.
    if (!programWritable && programHoldsStores && runningAsRoot())
        QSKIP("root writes every folder: a read-only program folder needs another user "
              "(tst_install runs one)");

    // share sits beside bin under the same usr prefix, which is where findStoreFolders looks for
    // an install's content.
    const QString bin = path(QStringLiteral("usr/bin"));
    const QString share = path(QStringLiteral("usr/share/lunedream"));
    const QString user = path(QStringLiteral("home/.local/share/Lune Dream/Lune Dream"));
    QVERIFY(QDir().mkpath(bin));
    if (programHoldsStores)
        fixtures::makeDictionary(bin + QStringLiteral("/dream.dll"));
    if (sharedContent) {
        QVERIFY(QDir().mkpath(share));
        fixtures::makeDictionary(share + QStringLiteral("/dream.dll"));
    }
    // Write permission is removed only after the dictionary is written into bin, because the
    // fixture needs to create it there.
    if (!programWritable)
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));

    const StoreFolders found = findStoreFolders(bin, user);
    QCOMPARE(found.layout, installed ? StoreLayout::Installed : StoreLayout::ProgramFolder);
    QCOMPARE(found.content, content == QLatin1String("share") ? share : bin);
    // Only the Installed layout separates the user folder from the program folder. Otherwise
    // writes go beside the program too.
    QCOMPARE(found.user, installed ? user : bin);
}

// Covers the program-folder layout: both the set folder and the default taken from the running
// executable.
void TestStoreFolders::buildFolderUnchanged()
{
    // The folder set for the stores is used as it is: nothing checked, made or copied.
    const QString folder = path(QStringLiteral("program"));
    setProgramFolder(folder);
    QCOMPARE(CurrentStoreFolders().layout, StoreLayout::ProgramFolder);
    QCOMPARE(StorePath(kDictionaryFile), folder + QStringLiteral("/dream.dll"));
    QCOMPARE(StorePath(kKeywordsFile), folder + QStringLiteral("/keywords.dll"));
    QCOMPARE(StorePath(kJournalFile), folder + QStringLiteral("/Dreams.dll"));
    // Asking for the paths neither creates the folder nor checks that it exists.
    QVERIFY(!QFileInfo::exists(folder));

    // The test program's own folder holds no stores and no install's content.
    setProgramFolder(QString());
    const StoreFolders own = CurrentStoreFolders();
    QCOMPARE(own.layout, StoreLayout::ProgramFolder);
    // With no folder set, the default is the test executable's own directory.
    QCOMPARE(own.content, QCoreApplication::applicationDirPath());
    QCOMPARE(StorePath(kJournalFile),
             QCoreApplication::applicationDirPath() + QStringLiteral("/Dreams.dll"));
}

void TestStoreFolders::installedStorePaths()
{
    const QString content = makeContent();
    const QString user = path(QStringLiteral("home/.local/share/Lune Dream/Lune Dream"));
    setInstalledFolders(content, user);

    // The dictionary is read where it was installed; the user folder is not needed for it.
    QCOMPARE(StorePath(kDictionaryFile), content + QStringLiteral("/dream.dll"));
    // This check comes before any journal or keyword path is asked for, because those calls create
    // the user folder.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("home"))));

    // Asking for the journal or keywords path creates the user folder and copies the starting
    // store into it, as the following checks show.
    QCOMPARE(StorePath(kJournalFile), user + QStringLiteral("/Dreams.dll"));
    QCOMPARE(StorePath(kKeywordsFile), user + QStringLiteral("/keywords.dll"));
    // Hidden is included so that no stray file is missed. Only the two writable stores are copied;
    // the dictionary is not.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Dreams.dll", "keywords.dll"}));
    QCOMPARE(digest(user + QStringLiteral("/Dreams.dll")),
             digest(content + QStringLiteral("/Dreams.dll")));
    QCOMPARE(digest(user + QStringLiteral("/keywords.dll")),
             digest(content + QStringLiteral("/keywords.dll")));
    // Private to the user: the folders made and the copies.
    QCOMPARE(modeOf(path(QStringLiteral("home"))), 0700);
    QCOMPARE(modeOf(user), 0700);
    QCOMPARE(modeOf(user + QStringLiteral("/Dreams.dll")), 0600);

    ConnectionHandle connection;
    ConnectDictionary(connection, StorePath(kDictionaryFile));
    RecordsetHandle dictionary;
    QueryDictionary(dictionary, connection, kSelectDictionary);
    QCOMPARE(dictionary->RecordCount(), 3);
    // Seven keyword rows and no journal rows, as makeContent's fixtures provide, both read from
    // the user's copies.
    QCOMPARE(KeywordRecordset()->RecordCount(), 7);
    QCOMPARE(JournalRecordset()->RecordCount(), 0);
}

// A row saved through the journal recordset must survive a reset, and the starting copy must stay
// as shipped.
void TestStoreFolders::userStoresKeepTheirWork()
{
    const QString content = makeContent();
    const QString user = path(QStringLiteral("user"));
    const QByteArray shipped = digest(content + QStringLiteral("/Dreams.dll"));
    setInstalledFolders(content, user);

    RecordsetHandle &journal = JournalRecordset();
    journal->AddNew();
    journal->setValue(QStringLiteral("Year"), 2025);
    journal->setValue(QStringLiteral("Month"), 6);
    journal->setValue(QStringLiteral("Day"), 21);
    journal->setValue(QStringLiteral("JournalName"), QStringLiteral("Midsummer"));
    journal->Update();

    // As after a restart: the store is found again, with the entry, and not copied over.
    ResetProgramRecordsets();
    QCOMPARE(StorePath(kJournalFile), user + QStringLiteral("/Dreams.dll"));
    RecordsetHandle &again = JournalRecordset();
    QCOMPARE(again->RecordCount(), 1);
    QCOMPARE(again->value(QStringLiteral("JournalName")).toString(), QStringLiteral("Midsummer"));
    // The row went into the user's copy only; the starting copy's digest is unchanged.
    QCOMPARE(digest(content + QStringLiteral("/Dreams.dll")), shipped);
}

void TestStoreFolders::damagedUserStoreIsReported_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the first 512 bytes of a real store
    QTest::addColumn<QString>("message");

    QTest::newRow("not a store") << QByteArray("My dreams, typed in another program.\n")
                                 << "file is not a database";
    // Empty bytes here stand for a truncated real store: the test body replaces them with the
    // first 512 bytes of a fixture journal.
    QTest::newRow("cut short") << QByteArray() << "file is not a database";
}

void TestStoreFolders::damagedUserStoreIsReported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString content = makeContent();
    const QString user = path(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(user));
    const QString store = user + QStringLiteral("/Dreams.dll");
    // The 512-byte prefix is taken from a freshly made journal, so the file begins like a real
    // store but is cut short.
    if (bytes.isEmpty()) {
        fixtures::makeJournal(store);
        bytes = fileBytes(store).left(512);
    }
    writeBytes(store, bytes);
    setInstalledFolders(content, user);

    // Opening the recordset is what reads the file, so the damaged store is reported there.
    const Thrown thrown = thrownBy([] { JournalRecordset(); });
    QCOMPARE(thrown.message, message);
    QCOMPARE(thrown.store, store);
    QCOMPARE(thrown.shown, message + QLatin1Char('\n') + store);
    // Never replaced with a fresh copy: what is left of the journal stays.
    QCOMPARE(fileBytes(store), bytes);
    QCOMPARE(StorePath(kJournalFile), store);
    QCOMPARE(fileBytes(store), bytes);
}

void TestStoreFolders::userFolderCannotBeCreated()
{
    const QString content = makeContent();
    // A plain file stands where the user folder's parent should be, so making the user folder
    // fails with ENOTDIR.
    writeBytes(path(QStringLiteral("file")), "not a folder");
    const QString user = path(QStringLiteral("file/Lune Dream"));
    setInstalledFolders(content, user);

    const QString message = QStringLiteral(
        "Cannot create the folder for your journal and keyword library (Not a directory)");
    // Each of the three calls throws the same error. StorePath alone already fails, so the error
    // comes from making the folder, not from opening a store. The store named is the user folder
    // itself.
    for (const auto &open : std::vector<std::function<void()>> {[] { StorePath(kJournalFile); },
                                                                [] { JournalRecordset(); },
                                                                [] { KeywordRecordset(); }}) {
        const Thrown thrown = thrownBy(open);
        QCOMPARE(thrown.message, message);
        QCOMPARE(thrown.store, user);
        QCOMPARE(thrown.shown, message + QLatin1Char('\n') + user);
    }

    // The dictionary does not need that folder.
    ConnectionHandle connection;
    ConnectDictionary(connection, StorePath(kDictionaryFile));
    RecordsetHandle dictionary;
    QueryDictionary(dictionary, connection, kSelectDictionary);
    QCOMPARE(dictionary->RecordCount(), 3);
}

// The first StorePath makes the folder and the journal copy; write permission on the folder is
// removed only afterwards.
void TestStoreFolders::userFolderNotWritable()
{
    if (runningAsRoot())
        QSKIP("root writes every folder: tst_install checks this as another user");
    const QString content = makeContent();
    const QString user = path(QStringLiteral("user"));
    setInstalledFolders(content, user);
    QCOMPARE(StorePath(kJournalFile), user + QStringLiteral("/Dreams.dll"));
    QVERIFY(QFile::setPermissions(user, QFile::ReadOwner | QFile::ExeOwner));

    const QString message = QStringLiteral(
        "Cannot write to the folder for your journal and keyword library (Permission denied)");
    // The journal copy is already in place, yet opening it reports the folder as not writable.
    Thrown thrown = thrownBy([] { JournalRecordset(); });
    QCOMPARE(thrown.message, message);
    QCOMPARE(thrown.store, user);
    // A store not made yet cannot be made there either.
    thrown = thrownBy([] { KeywordRecordset(); });
    QCOMPARE(thrown.message, message);
    // The keywords store is neither copied nor created in the read-only folder.
    QVERIFY(!QFileInfo::exists(user + QStringLiteral("/keywords.dll")));
}

// With the journal's starting copy deleted, only the journal fails. The error names that starting
// copy, not the user's path.
void TestStoreFolders::startingCopyMissing()
{
    const QString content = makeContent();
    QVERIFY(QFile::remove(content + QStringLiteral("/Dreams.dll")));
    const QString user = path(QStringLiteral("user"));
    setInstalledFolders(content, user);

    const Thrown thrown = thrownBy([] { JournalRecordset(); });
    QCOMPARE(
        thrown.message,
        QStringLiteral("Cannot read the starting copy of Dreams.dll (No such file or directory)"));
    QCOMPARE(thrown.store, content + QStringLiteral("/Dreams.dll"));
    // The user folder holds no files at all, so no partial or empty journal was left behind.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The other store is not held back by it.
    QCOMPARE(KeywordRecordset()->RecordCount(), 7);
}

// The result is true only when this call made the copy. An existing file, or a link whose target
// is missing, leaves the target untouched and gives false.
void TestStoreFolders::copyNeverReplaces()
{
    const QString content = makeContent();
    const QString source = content + QStringLiteral("/Dreams.dll");

    const QString mine = path(QStringLiteral("mine.dll"));
    writeBytes(mine, "the user's own bytes");
    QCOMPARE(CopyStoreIfMissing(source, mine), false);
    QCOMPARE(fileBytes(mine), QByteArray("the user's own bytes"));

    // A link to a store that is gone (a backup drive not mounted) is kept too.
    const QString link = path(QStringLiteral("link.dll"));
    // The link points to a path that does not exist. It still counts as present: it is not
    // followed, replaced, or used to create its target.
    QVERIFY(QFile::link(path(QStringLiteral("elsewhere/Dreams.dll")), link));
    QCOMPARE(CopyStoreIfMissing(source, link), false);
    QCOMPARE(QFileInfo(link).symLinkTarget(), path(QStringLiteral("elsewhere/Dreams.dll")));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("elsewhere"))));

    const QString fresh = path(QStringLiteral("fresh.dll"));
    QCOMPARE(CopyStoreIfMissing(source, fresh), true);
    QCOMPARE(digest(fresh), digest(source));
}

// Temporaries are named after the target plus ".tmp-" and a process id. A copy removes only those
// whose id belongs to a process that is no longer running.
void TestStoreFolders::staleTemporariesRemoved()
{
    const QString content = makeContent();
    const QString user = path(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(user));
    const QString target = user + QStringLiteral("/Dreams.dll");

    QProcess ended;
    // "true" exits at once, so once it has finished its pid names a process that has ended.
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());

    const QString dead = target + QStringLiteral(".tmp-") + QString::number(deadPid);
    const QString alive = target + QStringLiteral(".tmp-1"); // init never ends
    const QString other = target + QStringLiteral(".tmp-notes");
    for (const QString &file : {dead, alive, other})
        writeBytes(file, "half a store");

    // The copy succeeds, and only the temporary of the ended process is removed. The one with a
    // live pid and the one without a numeric id stay.
    QCOMPARE(CopyStoreIfMissing(content + QStringLiteral("/Dreams.dll"), target), true);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(alive));
    QVERIFY(QFileInfo::exists(other));
}

void TestStoreFolders::killedCopyLeavesNoHalfStore()
{
    // A large starting copy, so that a kill lands while it is being written.
    const QString source = path(QStringLiteral("source.dll"));
    // Thirty-two MiB of random words from a fixed seed, so the data is the same on every run.
    QByteArray bytes(32 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(20261212).fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                         bytes.size() / qsizetype(sizeof(quint32)));
    writeBytes(source, bytes);
    const QByteArray whole = digest(source);
    const QString user = path(QStringLiteral("user"));
    const QString target = user + QStringLiteral("/Dreams.dll");

    QRandomGenerator random(7);
    int interrupted = 0;
    // Each of eight rounds starts the probe's copy in a separate process. It waits until that
    // process's temporary appears, the process stops, or 20 seconds pass, then waits up to 3 ms
    // more at random and kills it with SIGKILL.
    for (int round = 0; round < 8; ++round) {
        QFile::remove(target);
        QProcess copier;
        copier.start(QStringLiteral(PROBE_PATH), {QStringLiteral("copy"), source, target});
        QVERIFY(copier.waitForStarted());
        // The temporary's name uses the copier's pid, the same scheme CopyStoreIfMissing removes
        // stale files by.
        const QString temp = target + QStringLiteral(".tmp-") + QString::number(copier.processId());
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(temp) && copier.state() == QProcess::Running
               && waited.elapsed() < 20000)
            QThread::usleep(100);
        QThread::usleep(random.bounded(3000));
        ::kill(pid_t(copier.processId()), SIGKILL);
        QVERIFY(copier.waitForFinished());

        // If the target exists after the kill, it must be the whole store. A killed copy may leave
        // only a temporary behind, never a partial target.
        if (QFileInfo::exists(target)) {
            QCOMPARE(digest(target), whole);
        } else {
            ++interrupted;
        }
    }
    // Unless at least one kill hit a copy in progress, the rounds have not tested the partial-copy
    // case.
    QVERIFY2(interrupted > 0, "no kill landed during a copy");

    // The next start copies the whole store and clears what the killed ones left.
    QProcess copier;
    copier.start(QStringLiteral(PROBE_PATH), {QStringLiteral("copy"), source, target});
    QVERIFY(copier.waitForFinished(60000));
    QCOMPARE(copier.exitCode(), 0);
    // Only the finished store remains: no temporary from any round.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden), QStringList({"Dreams.dll"}));
    QCOMPARE(digest(target), whole);
}

QTEST_GUILESS_MAIN(TestStoreFolders)
#include "tst_storefolders.moc"
