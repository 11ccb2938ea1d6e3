// The install and the Debian package: the files they hold, the starting copies
// built from the sources alone, and the installed program run by a user who cannot
// write its folders.

#include "support/storefixtures.h"

#include "data/store.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace lune::data;

namespace {

// Used as both user and group id, for the chown calls and for the setpriv switch when the test
// runs as root.
constexpr uid_t kOtherUser = 65534; // nobody
// Appended to a HOME folder to give the folder the probe reports as user= when the environment it
// gets carries no XDG_DATA_HOME.
const QString kUserFolder = QStringLiteral("/.local/share/Lune Dream/Lune Dream");

// Outcome of one child process; exitCode stays -1 when the process timed out, crashed or never
// started, so a check against 0 or 3 fails for those cases.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program and waits up to timeoutMs, two minutes by default. An empty env leaves
// QProcess to pass on this process's environment. On timeout the child is killed and reaped, and
// err explains why while out stays empty.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
        int timeoutMs = 120000)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("%1 did not finish: %2").arg(program, p.errorString());
        return r;
    }
    // A crash is folded into -1 rather than reporting the meaningless exit code of a signalled
    // process.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Gives every QVERIFY2 failure the full exit code and both output streams, so a failed child can
// be diagnosed from the test log alone.
QString describe(const Run &r)
{
    return QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.exitCode).arg(r.out, r.err);
}

// Root can write every folder, so the tests that need a user without write access drop to
// kOtherUser through setpriv when this holds.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// SHA-256 of the whole file as hex; an unreadable file yields an empty array. Taken before and
// after a run to show a shipped store was left as it was.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

// Files and links below root, as paths relative to it, sorted.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    // Hidden makes dot files count too; folders themselves are not listed, so an empty folder left
    // behind does not change the result.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorted so the list compares directly with intendedFiles and with an earlier listing.
    files.sort();
    return files;
}

// Ordered by Id, so names come in the order they were inserted.
QStringList journalNames(const QString &store)
{
    // For example, two probe adds give {"Flying over the river", "Second night"}.
    return fixtures::columnValues(store, QStringLiteral("SELECT * FROM tblDreams ORDER BY Id"),
                                  QStringLiteral("JournalName"));
}

// Keyword column in Id order, compared with sourceKeywords, which keeps the order of the source
// file.
QStringList keywords(const QString &store)
{
    return fixtures::columnValues(store, QStringLiteral("SELECT * FROM tblKeywords ORDER BY Id"),
                                  QStringLiteral("Keyword"));
}

} // namespace

// Qt Test runs the private slots in declaration order between initTestCase and cleanupTestCase.
// Every test reads the one staged install that initTestCase builds under base_. The two _data
// slots feed the slot that follows each of them.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void installedFiles();
    void shippedStoresHoldOnlyTheSources();
    void desktopMetadataValidates();
    void installedRunByAUserWhoCannotWriteIt();
    void userFolderUnusable_data();
    void userFolderUnusable();
    void portableCopy_data();
    void portableCopy();
    void debianPackage();

private:
    QString source(const QString &name) const { return sourceDir_ + QLatin1Char('/') + name; }
    QString built(const QString &name) const { return buildDir_ + QLatin1Char('/') + name; }
    // Paths inside the temporary base folder that holds the staged install, the homes and the
    // package output.
    QString base(const QString &name) const { return base_->filePath(name); }
    QString installed(const QString &name) const
    {
        // The install goes to DESTDIR=base/root with prefix /usr, so an installed path is
        // base/root/usr/ plus the prefix-relative name.
        return base(QStringLiteral("root/usr/")) + name;
    }
    // What the install and the package hold, relative to the prefix.
    QStringList intendedFiles() const;
    QStringList sourceKeywords() const;
    int sourceRows(const QString &name) const;
    // A home folder for the user the probe runs as; owned by that user when ownedByUser.
    QString makeHome(const QString &name, bool ownedByUser);
    // The installed probe, run as a user who cannot write the install.
    // probe: the installed one unless given.
    Run probeAsUser(const QString &home, const QStringList &args, QString probe = QString());

    // Both are set by the ctest run; initTestCase fails at once when either is empty.
    QString sourceDir_ = qEnvironmentVariable("LUNE_TEST_SOURCE_DIR");
    QString buildDir_ = qEnvironmentVariable("LUNE_TEST_BINARY_DIR");
    // Owns the temporary base folder, which is removed with everything in it when the test object
    // is destroyed.
    std::unique_ptr<QTemporaryDir> base_;
    // Empty until initTestCase has written the marker, which tells cleanupTestCase whether there
    // is anything to delete.
    QString marker_; // a journal entry and a keyword written into the build folder's stores
};

// Writes the marker into the build folder's stores before installing, so the later checks can tell
// whether the install copied the build folder's stores or built fresh ones.
void TestInstall::initTestCase()
{
    QVERIFY2(!sourceDir_.isEmpty() && !buildDir_.isEmpty(), "run through ctest");
    // Under /tmp so that another user can reach it.
    base_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/lune-install-XXXXXX"));
    // The folder is created 0700; it is opened to read and traverse for group and others so that
    // kOtherUser can reach the homes and the install inside it.
    QVERIFY(base_->isValid());
    QVERIFY(QFile::setPermissions(base_->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                      | QFile::ExeGroup));

    // Someone used the program from the build folder: an entry and an import.
    marker_ = QStringLiteral("Only in the build folder ")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // Both connections live only inside this block, so they are destroyed before the install
        // step reads the stores.
        Connection journal(built(QStringLiteral("bin/Dreams.dll")), kStorePassword);
        journal.exec(
            QStringLiteral(
                "INSERT INTO tblDreams (Year, Month, Day, JournalName) VALUES (2026, 1, 1, '%1')")
                .arg(marker_));
        Connection library(built(QStringLiteral("bin/keywords.dll")), kStorePassword);
        library.exec(QStringLiteral(
                         "INSERT INTO tblKeywords (Keyword, Description) VALUES ('%1', 'private')")
                         .arg(marker_));
    }
    // Confirms the insert landed, so an empty installed journal later proves something.
    QVERIFY(journalNames(built(QStringLiteral("bin/Dreams.dll"))).contains(marker_));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Staged install: with prefix /usr and this DESTDIR, files land under base/root/usr.
    env.insert(QStringLiteral("DESTDIR"), base(QStringLiteral("root")));
    // Allowed five minutes, since the install may have to build the starting stores.
    const Run install = run(QStringLiteral(CMAKE_COMMAND_PATH),
                            {QStringLiteral("--install"), buildDir_, QStringLiteral("--prefix"),
                             QStringLiteral("/usr")},
                            env, 300000);
    QVERIFY2(install.exitCode == 0, qPrintable(describe(install)));
}

// Takes the marker rows out of the build folder's stores again, so later builds and runs do not
// ship or show them.
void TestInstall::cleanupTestCase()
{
    // Nothing was written if initTestCase stopped before making the marker.
    if (marker_.isEmpty())
        return;
    Connection journal(built(QStringLiteral("bin/Dreams.dll")), kStorePassword);
    journal.exec(QStringLiteral("DELETE FROM tblDreams WHERE JournalName = '%1'").arg(marker_));
    Connection library(built(QStringLiteral("bin/keywords.dll")), kStorePassword);
    library.exec(QStringLiteral("DELETE FROM tblKeywords WHERE Keyword = '%1'").arg(marker_));
}

// The exact list the install and the package must hold. Only the library folder comes from the
// configured LUNE_INSTALL_LIBDIR.
QStringList TestInstall::intendedFiles() const
{
    QStringList files = {
        QStringLiteral("bin/lunedream"),
        QStringLiteral(LUNE_INSTALL_LIBDIR "/lunedream/liblune_charts.so"),
        QStringLiteral(LUNE_INSTALL_LIBDIR "/lunedream/liblunesqlite.so"),
        QStringLiteral(LUNE_INSTALL_LIBDIR "/lunedream/liblune_print.so"),
        QStringLiteral(LUNE_INSTALL_LIBDIR "/lunedream/liblune_webpane.so"),
        QStringLiteral("share/applications/lunedream.desktop"),
        QStringLiteral("share/icons/hicolor/scalable/apps/lunedream.svg"),
        QStringLiteral("share/lunedream/Dreams.dll"),
        QStringLiteral("share/lunedream/dream.dll"),
        QStringLiteral("share/lunedream/keywords.dll"),
        QStringLiteral("share/lunedream/samples/sample-update.udj"),
        QStringLiteral("share/metainfo/org.example.lunedream.metainfo.xml"),
    };
    // The guide, whatever pages and pictures it has.
    for (const QString &page :
         QDir(source(QStringLiteral("resources/help"))).entryList(QDir::Files))
        files << QStringLiteral("share/lunedream/help/") + page;
    // Sorted to match filesBelow.
    files.sort();
    return files;
}

// First field of each row of the keyword source, in file order, as the installed library is
// expected to list them.
QStringList TestInstall::sourceKeywords() const
{
    QStringList words;
    for (const auto &row :
         lune::storetool::readSource(source(QStringLiteral("content/keywords.tsv"))))
        words << row.first;
    return words;
}

// Row count of a content source file, e.g. dream.tsv, which the dictionary and the probe's
// dictionary= line must match.
int TestInstall::sourceRows(const QString &name) const
{
    return int(lune::storetool::readSource(source(QStringLiteral("content/") + name)).size());
}

// As root, the folder is handed to kOtherUser when ownedByUser and set to 0755 either way. As an
// ordinary user, who is also the probe's user, an unowned home is imitated with 0555. Returns an
// empty string when the folder or the chown fails.
QString TestInstall::makeHome(const QString &name, bool ownedByUser)
{
    const QString home = base(name);
    // mkpath also succeeds when the folder already exists, so repeated calls reuse it.
    if (!QDir().mkpath(home))
        return {};
    if (runningAsRoot()) {
        if (ownedByUser
            && ::chown(QFile::encodeName(home).constData(), kOtherUser, kOtherUser) != 0)
            return {};
        ::chmod(QFile::encodeName(home).constData(), 0755);
    } else if (!ownedByUser) {
        ::chmod(QFile::encodeName(home).constData(), 0555);
    }
    return home;
}

// The environment is built from scratch: only PATH, the sanitizer options and the variables set
// below reach the probe, so the caller's XDG variables cannot move its folders.
Run TestInstall::probeAsUser(const QString &home, const QStringList &args, QString probe)
{
    QProcessEnvironment env;
    for (const char *name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of the user's own, or Qt warns about it on stderr.
    const QString runtime = base(QStringLiteral("runtime"));
    if (!QFileInfo::exists(runtime)) {
        QDir().mkpath(runtime);
        if (runningAsRoot()
            && ::chown(QFile::encodeName(runtime).constData(), kOtherUser, kOtherUser) != 0)
            qWarning("cannot hand %s to the other user", qPrintable(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Tests of a copy outside the install pass their own probe path.
    if (probe.isEmpty())
        probe = installed(QStringLiteral("bin/store_probe"));
    // Without root the probe runs as the current user; the caller has already removed write access
    // where it is needed.
    if (!runningAsRoot())
        return run(probe, args, env);
    // Root writes every folder: run as nobody, who owns none of the install.
    return run(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
               QStringList {QStringLiteral("--reuid=%1").arg(kOtherUser),
                            QStringLiteral("--regid=%1").arg(kOtherUser),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), probe}
                   + args,
               env);
}

// The staged tree must match intendedFiles exactly, nothing extra or missing. No dictionary may
// sit beside the installed binary, and others must be able to run the binary.
void TestInstall::installedFiles()
{
    QCOMPARE(filesBelow(base(QStringLiteral("root/usr"))), intendedFiles());
    QVERIFY(!QFileInfo::exists(base(QStringLiteral("root/usr/bin/dream.dll"))));
    QCOMPARE(QFileInfo(installed(QStringLiteral("bin/lunedream"))).permissions() & QFile::ExeOther,
             QFile::ExeOther);
}

// Proves the install's starting stores are built from the sources: the marker in the build folder
// never reaches them.
void TestInstall::shippedStoresHoldOnlyTheSources()
{
    // The build folder's journal and library hold the marker; what is installed does not.
    QVERIFY(journalNames(built(QStringLiteral("bin/Dreams.dll"))).contains(marker_));
    QVERIFY(keywords(built(QStringLiteral("bin/keywords.dll"))).contains(marker_));
    // The shipped journal has no entries at all.
    QCOMPARE(journalNames(installed(QStringLiteral("share/lunedream/Dreams.dll"))), QStringList());
    QCOMPARE(keywords(installed(QStringLiteral("share/lunedream/keywords.dll"))), sourceKeywords());
    // The dictionary is compared by row count only, e.g. N rows in dream.tsv must give N keys.
    QCOMPARE(fixtures::columnValues(installed(QStringLiteral("share/lunedream/dream.dll")),
                                    kSelectDictionary, QStringLiteral("Key"))
                 .size(),
             sourceRows(QStringLiteral("dream.tsv")));
}

// The text checks on the metainfo run first, so they still apply on machines that skip the
// validators.
void TestInstall::desktopMetadataValidates()
{
    const QString desktop = installed(QStringLiteral("share/applications/lunedream.desktop"));
    const QString metainfo
        = installed(QStringLiteral("share/metainfo/org.example.lunedream.metainfo.xml"));
    QFile meta(metainfo);
    QVERIFY(meta.open(QIODevice::ReadOnly));
    const QByteArray xml = meta.readAll();
    QVERIFY(xml.contains("<release version=\"1.25\""));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">lunedream.desktop</launchable>"));

    const QString desktopValidate
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (desktopValidate.isEmpty() || appstream.isEmpty())
        QSKIP("desktop-file-validate or appstreamcli missing (packages desktop-file-utils, "
              "appstream)");
    const Run entry = run(desktopValidate, {desktop});
    // The output is also searched for "error", so a reported error fails the test even with exit
    // code 0.
    QVERIFY2(entry.exitCode == 0 && !entry.out.contains(QLatin1String("error")),
             qPrintable(describe(entry)));
    // --no-net keeps validation offline; --pedantic also fails on minor issues.
    const Run info = run(appstream,
                         {QStringLiteral("validate"), QStringLiteral("--no-net"),
                          QStringLiteral("--pedantic"), metainfo});
    QVERIFY2(info.exitCode == 0, qPrintable(describe(info)));
}

// Runs the installed probe the way lunedream would run from /usr, as a user who cannot write the
// install, and checks that all writing goes to that user's own data folder.
void TestInstall::installedRunByAUserWhoCannotWriteIt()
{
    if (runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root without setpriv: no way to run as a user who cannot write the "
              "install");
    // The probe goes beside the installed binary so that it finds the same content folder
    // lunedream would.
    QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), installed(QStringLiteral("bin/store_probe"))));
    const QString content = installed(QStringLiteral("share/lunedream"));
    const QByteArray shippedJournal = digest(content + QStringLiteral("/Dreams.dll"));
    const QByteArray shippedLibrary = digest(content + QStringLiteral("/keywords.dll"));
    // Taken after the probe is copied, so the probe is in both this list and the final one.
    const QStringList installedBefore = filesBelow(base(QStringLiteral("root")));
    // As root, write bits mean nothing, so the install is left as is and kOtherUser, who owns none
    // of it, is relied on instead.
    if (!runningAsRoot())
        QCOMPARE(QProcess::execute(
                     QStringLiteral("chmod"),
                     {QStringLiteral("-R"), QStringLiteral("a-w"), base(QStringLiteral("root"))}),
                 0);
    // Runs on every exit, including a failed check, giving write access back and removing the
    // probe so later tests see the plain install.
    auto restore = qScopeGuard([this] {
        QProcess::execute(
            QStringLiteral("chmod"),
            {QStringLiteral("-R"), QStringLiteral("u+w"), base(QStringLiteral("root"))});
        QFile::remove(installed(QStringLiteral("bin/store_probe")));
    });
    const QString home = makeHome(QStringLiteral("home"), true);
    QVERIFY(!home.isEmpty());
    const QString user = home + kUserFolder;

    // where touches no store; it shows the layout is detected as installed and the user folder
    // sits under the new home.
    Run r = probeAsUser(home, {QStringLiteral("where")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({QStringLiteral("layout=installed"), QStringLiteral("content=") + content,
                          QStringLiteral("user=") + user,
                          QStringLiteral("dictionary=") + content + QStringLiteral("/dream.dll")}));

    // The first add creates the user's journal from the shipped copy; only Dreams.dll may appear,
    // since the keyword library is not touched yet.
    r = probeAsUser(home, {QStringLiteral("add"), QStringLiteral("Flying over the river")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("journal=") + user + QStringLiteral("/Dreams.dll")),
             qPrintable(describe(r)));
    // Hidden is included so a stray dot file, such as a lock or journal file, also fails the
    // comparison.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden), QStringList({"Dreams.dll"}));

    // A second start finds the entry; the keyword library is copied on its first use.
    const QString dictionary
        = QStringLiteral("dictionary=%1").arg(sourceRows(QStringLiteral("dream.tsv")));
    const QString library = QStringLiteral("keywords=%1").arg(sourceKeywords().size());
    // read opens the keyword library, which is copied into the user folder at that point.
    r = probeAsUser(home, {QStringLiteral("read")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({dictionary, library, QStringLiteral("journal=Flying over the river")}));
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Dreams.dll", "keywords.dll"}));

    // A second add and read show the entries persist across starts and come back in insertion
    // order.
    r = probeAsUser(home, {QStringLiteral("add"), QStringLiteral("Second night")});
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    r = probeAsUser(home, {QStringLiteral("read")});
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({dictionary, library, QStringLiteral("journal=Flying over the river"),
                          QStringLiteral("journal=Second night")}));

    // The install is as it was: the shipped copies unchanged, nothing added.
    QCOMPARE(digest(content + QStringLiteral("/Dreams.dll")), shippedJournal);
    QCOMPARE(digest(content + QStringLiteral("/keywords.dll")), shippedLibrary);
    QCOMPARE(filesBelow(base(QStringLiteral("root"))), installedBefore);
    QCOMPARE(journalNames(user + QStringLiteral("/Dreams.dll")),
             QStringList({"Flying over the river", "Second night"}));
    // Made by that user, for that user alone.
    QFileInfo made(user + QStringLiteral("/Dreams.dll"));
    // As root the probe ran as kOtherUser, otherwise as this process's user.
    QCOMPARE(made.ownerId(), runningAsRoot() ? kOtherUser : ::geteuid());
    // Neither group nor others may read or write the new journal.
    QCOMPARE(made.permissions()
                 & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther | QFile::WriteGroup),
             QFileDevice::Permissions());
}

void TestInstall::userFolderUnusable_data()
{
    // folderExists picks between a home where the data folder cannot be made and a data folder
    // that exists but cannot be written.
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("cannot be created")
        << false
        << "Cannot create the folder for your journal and keyword library (Permission denied)";
    QTest::newRow("cannot be written")
        << true
        << "Cannot write to the folder for your journal and keyword library (Permission denied)";
}

// The probe must fail with exit code 3 and name the folder on stderr, while the dictionary, read
// from the install, still answers.
void TestInstall::userFolderUnusable()
{
    QFETCH(bool, folderExists);
    QFETCH(QString, message);
    if (runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root without setpriv: no way to run as a user who cannot write a folder");
    QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), installed(QStringLiteral("bin/store_probe"))));
    auto removeProbe
        = qScopeGuard([this] { QFile::remove(installed(QStringLiteral("bin/store_probe"))); });

    // One home per data row, e.g. "locked-cannot-be-created", so the rows do not share folders.
    const QString home = base(QStringLiteral("locked-")
                              + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QString user = home + kUserFolder;
    // The user owns neither the home folder nor (when it exists) the data folder.
    QVERIFY(QDir().mkpath(folderExists ? user : home));
    // Recursive a-w, with read and traverse kept. As root the folders stay root-owned, so
    // kOtherUser cannot write them; otherwise the owner loses write access as well.
    QCOMPARE(QProcess::execute(QStringLiteral("chmod"),
                               {QStringLiteral("-R"), QStringLiteral("a-w,a+rx"), home}),
             0);
    // Gives write access back so the temporary base folder can be removed at the end.
    auto unlock = qScopeGuard([home] {
        QProcess::execute(QStringLiteral("chmod"),
                          {QStringLiteral("-R"), QStringLiteral("u+w"), home});
    });

    const Run r = probeAsUser(home, {QStringLiteral("read")});
    QCOMPARE(r.exitCode, 3);
    // The dictionary still works; the journal's failure names the folder.
    QCOMPARE(r.out, QStringLiteral("dictionary=%1\n").arg(sourceRows(QStringLiteral("dream.tsv"))));
    // The exception text ends up on stderr as two lines, the message and then the user folder
    // path, and the comparison is exact.
    QCOMPARE(r.err, message + QLatin1Char('\n') + user + QLatin1Char('\n'));
}

void TestInstall::portableCopy_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("in a folder the user writes") << true;
    QTest::newRow("in a folder the user cannot write") << false;
}

void TestInstall::portableCopy()
{
    // A copy of the program in a folder of its own, with its stores. Where the user
    // can write there, nothing changes: the stores beside the program are used.
    // Where not, its journal and library are the user's own copies.
    QFETCH(bool, writable);
    // Only the unwritable row needs another user when running as root.
    if (!writable && runningAsRoot()
        && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root without setpriv: no way to run as a user who cannot write a folder");
    const QString folder
        = base(writable ? QStringLiteral("portable") : QStringLiteral("portable-locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString probe = folder + QStringLiteral("/store_probe");
    QVERIFY(QFile::copy(QStringLiteral(PROBE_PATH), probe));
    // The store engine goes with the program, as its private libraries do.
    QVERIFY(QFile::copy(built(QStringLiteral("bin/liblunesqlite.so")),
                        folder + QStringLiteral("/liblunesqlite.so")));
    // The three stores are taken from the install, so they start with the source content and an
    // empty journal.
    for (const QString &store : {kDictionaryFile, kKeywordsFile, kJournalFile})
        QVERIFY(QFile::copy(installed(QStringLiteral("share/lunedream/")) + store,
                            folder + QLatin1Char('/') + store));
    const QByteArray journalBefore = digest(folder + QStringLiteral("/Dreams.dll"));
    const QString home = makeHome(
        writable ? QStringLiteral("portable-home") : QStringLiteral("portable-locked-home"), true);
    QVERIFY(!home.isEmpty());
    const QString user = home + kUserFolder;

    Run r;
    QString stores = folder;
    if (writable) {
        // The full system environment but with this home and no XDG_DATA_HOME, so any user folder
        // would land under home and be seen by filesBelow.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        r = run(probe, {QStringLiteral("where")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
        // A writable program folder is both content and user folder.
        QCOMPARE(
            r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QStringList({QStringLiteral("layout=program folder"),
                         QStringLiteral("content=") + folder, QStringLiteral("user=") + folder,
                         QStringLiteral("dictionary=") + folder + QStringLiteral("/dream.dll")}));
        r = run(probe, {QStringLiteral("add"), QStringLiteral("Kept beside the program")}, env);
    } else {
        // As root, the folder stays root-owned and probeAsUser runs as kOtherUser, who cannot
        // write it, so no chmod is needed.
        if (!runningAsRoot())
            QCOMPARE(QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("a-w"), folder}),
                     0);
        stores = user;
        r = probeAsUser(home, {QStringLiteral("where")}, probe);
        QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
        // The unwritable copy reports the installed layout with the user folder under home, yet
        // content and dictionary still come from the copy's own folder.
        QCOMPARE(
            r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            QStringList({QStringLiteral("layout=installed"), QStringLiteral("content=") + folder,
                         QStringLiteral("user=") + user,
                         QStringLiteral("dictionary=") + folder + QStringLiteral("/dream.dll")}));
        r = probeAsUser(home, {QStringLiteral("add"), QStringLiteral("Kept beside the program")},
                        probe);
        // Write access is restored right away so the copied files can be removed with the base
        // folder.
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("u+w"), folder});
    }
    QVERIFY2(r.exitCode == 0, qPrintable(describe(r)));
    // stores is the folder the new entry must be in: the program folder when writable, the user
    // folder otherwise.
    QCOMPARE(journalNames(stores + QStringLiteral("/Dreams.dll")),
             QStringList({"Kept beside the program"}));
    if (writable) {
        // Writable case: nothing at all was created under home.
        QCOMPARE(filesBelow(home), QStringList());
    } else {
        // Unwritable case: the journal beside the program is unchanged.
        QCOMPARE(digest(folder + QStringLiteral("/Dreams.dll")), journalBefore);
    }
}

// Builds the .deb with cpack from the same build and checks its file list, ownership, control
// fields and starting stores.
void TestInstall::debianPackage()
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dpkg-shlibdeps")).isEmpty())
        QSKIP("dpkg-deb or dpkg-shlibdeps missing (package dpkg-dev): no Debian package here");
    const QString out = base(QStringLiteral("package"));
    // Allowed ten minutes; cpack runs its own install before packing.
    const Run pack = run(QStringLiteral(CPACK_COMMAND_PATH),
                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                          built(QStringLiteral("CPackConfig.cmake")), QStringLiteral("-B"), out},
                         {}, 600000);
    QVERIFY2(pack.exitCode == 0, qPrintable(describe(pack)));
    const QStringList debs
        = QDir(out).entryList({QStringLiteral("lunedream_1.25_*.deb")}, QDir::Files);
    // Exactly one package must match the name pattern, so a stale or duplicate .deb fails.
    QCOMPARE(debs.size(), 1);
    const QString deb = out + QLatin1Char('/') + debs.first();

    // Exactly the intended files, owned by root; no folder of ours that holds none of them.
    const Run contents = run(dpkgDeb, {QStringLiteral("--contents"), deb});
    QVERIFY2(contents.exitCode == 0, qPrintable(describe(contents)));
    QStringList files;
    QStringList folders;
    // Each line has six space-separated columns: mode, owner/group, size, date, time and path. A
    // path containing a space would give more columns and fail the check.
    for (const QString &line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(columns.size() == 6, qPrintable(line));
        QCOMPARE(columns[1], QStringLiteral("root/root"));
        QVERIFY2(columns[5].startsWith(QLatin1String("./")), qPrintable(line));
        // Folder entries end in '/'; files lose their leading "./" so they compare with "usr/"
        // plus the intended name.
        if (columns[5].endsWith(QLatin1Char('/')))
            folders << columns[5];
        else
            files << columns[5].mid(2);
    }
    files.sort();
    QStringList intended;
    for (const QString &file : intendedFiles())
        intended << QStringLiteral("usr/") + file;
    QCOMPARE(files, intended);
    // Each folder must lead to at least one intended file, e.g. "./usr/share/lunedream/" is a
    // prefix of "usr/share/lunedream/Dreams.dll". The top entry "./" becomes empty and is allowed.
    for (const QString &folder : folders) {
        const QString inside = folder.mid(2);
        const bool holdsSome = std::any_of(intended.cbegin(), intended.cend(),
                                           [&](const QString &f) { return f.startsWith(inside); });
        QVERIFY2(inside.isEmpty() || holdsSome, qPrintable(folder));
    }

    // dpkg-deb prints the asked fields as "Name: value" lines in the order given, which is why the
    // start of the output can be matched as one string.
    const Run fields = run(dpkgDeb,
                           {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                            QStringLiteral("Version"), QStringLiteral("Depends")});
    QVERIFY2(fields.exitCode == 0, qPrintable(describe(fields)));
    QVERIFY2(fields.out.startsWith(QLatin1String("Package: lunedream\nVersion: 1.25\nDepends: ")),
             qPrintable(fields.out));
    // Found from the libraries the program links.
    for (const char *library :
         {"libqt6widgets6", "libqt6svg6", "libqt6charts6", "libssl3", "libc6"})
        QVERIFY2(fields.out.contains(QLatin1String(library)), qPrintable(fields.out));

    // The packaged starting copies come from the sources, not the build folder.
    const QString tree = base(QStringLiteral("package-tree"));
    // Unpacks the package so its stores can be opened like the staged install's.
    const Run extract = run(dpkgDeb, {QStringLiteral("-x"), deb, tree});
    QVERIFY2(extract.exitCode == 0, qPrintable(describe(extract)));
    QCOMPARE(journalNames(tree + QStringLiteral("/usr/share/lunedream/Dreams.dll")), QStringList());
    QCOMPARE(keywords(tree + QStringLiteral("/usr/share/lunedream/keywords.dll")),
             sourceKeywords());
}

// Runs without a GUI application object; the probes set their own offscreen platform.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
