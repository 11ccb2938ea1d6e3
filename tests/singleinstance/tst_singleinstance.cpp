// Real processes contend for the single-instance lock.
#include "platform/qtplatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// What one probe reported: the first line that is not a notice becomes the verdict, and every
// "notice: " line printed before it is collected without that prefix.
struct Answer
{
    QString verdict; // "first", "running", or what went wrong
    QStringList notices;
};

// Per-user folders of one imagined user: the folder of the stores, and the runtime,
// cache and temporary folders the lock may live in.
struct Folders
{
    // root is declared first, so it is constructed before the four paths below are computed from
    // it; if it were moved below them, they would be built from a directory that does not exist
    // yet.
    QTemporaryDir root;
    QString runtime = root.filePath(QStringLiteral("runtime"));
    QString cache = root.filePath(QStringLiteral("cache"));
    QString tmp = root.filePath(QStringLiteral("tmp"));
    QString stores = root.filePath(QStringLiteral("stores"));

    // Only runtime and tmp are created here. Cache and stores stay absent, so a test can still put
    // plain files at those paths, as noLockAnywhereStartsAndSaysSoOnce does.
    Folders()
    {
        QDir().mkpath(runtime);
        // Owner-only access (0700) on the runtime folder.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(tmp);
    }

    // The expected lock file name, which includes the real user id: for example, uid 1000 gives
    // lunedream-1000.lock.
    QString lockName() const { return QStringLiteral("lunedream-%1.lock").arg(::getuid()); }
    QString runtimeLock() const { return runtime + QLatin1Char('/') + lockName(); }

    // The probe inherits the test's environment, but the four folder variables point into this
    // object's tree. Since env() reads the fields at call time, reassigning stores (as
    // startsThatShareOnlyTheStoresMeetThere does) makes two Folders objects share just that
    // folder.
    QProcessEnvironment env() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        e.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        e.insert(QStringLiteral("TMPDIR"), tmp);
        e.insert(QStringLiteral("LUNE_PROBE_STORES"), stores);
        return e;
    }
};

// This starts the probe and returns without waiting; answer() then collects the result. PROBE_PATH
// is supplied as a macro at compile time.
void start(QProcess &p, const Folders &folders, bool hold)
{
    p.setProcessEnvironment(folders.env());
    // The probe's standard error goes straight to the test's own, so the probe's standard output
    // carries only the lines that answer() parses.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(PROBE_PATH),
            hold ? QStringList {QStringLiteral("hold")} : QStringList {});
}

// Reads line by line until a verdict arrives. The process may keep running after that, for example
// a probe started with "hold". Failures return a verdict that is neither "first" nor "running", so
// any comparison against those fails.
Answer answer(QProcess &p)
{
    Answer a;
    if (!p.waitForStarted(10000)) {
        a.verdict = QStringLiteral("not started");
        return a;
    }
    for (;;) {
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (line.startsWith(QLatin1String("notice: "))) {
                // mid(8) drops the eight characters of "notice: ".
                a.notices << line.mid(8);
            } else {
                a.verdict = line;
                return a;
            }
        }
        // This waits up to 30 s for more output. A probe that exits without printing a verdict
        // also lands here and is reported as "no answer".
        if (!p.waitForReadyRead(30000)) {
            a.verdict = QStringLiteral("no answer");
            return a;
        }
    }
}

Answer ask(QProcess &p, const Folders &folders, bool hold = false)
{
    start(p, folders, hold);
    return answer(p);
}

// Closing the probe's standard input ends the read loop of a holding probe; a probe without "hold"
// has already exited. This is true only for a normal exit with code 0 within 10 s.
bool ends(QProcess &p)
{
    p.closeWriteChannel();
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Room for a few hundred probes' pipes.
        rlimit files {};
        // Raises the soft limit on open files to the hard limit, because each QProcess keeps pipe
        // descriptors open while 200 probes run at once. If getrlimit fails, or the soft limit is
        // already at the maximum, nothing changes.
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }

    void secondInstanceIsToldAndFirstIsUntouched()
    {
        Folders folders;
        QProcess first;
        // With "hold", the first probe keeps its claim until ends(first) closes its input, so the
        // lock is still taken when the second probe asks.
        const Answer a = ask(first, folders, true);
        QCOMPARE(a.verdict, QStringLiteral("first"));
        QVERIFY(a.notices.isEmpty());

        QProcess second;
        const Answer b = ask(second, folders);
        QCOMPARE(b.verdict, QStringLiteral("running"));
        QVERIFY(b.notices.isEmpty());
        QVERIFY(ends(second));
        // The second probe's check must not end or disturb the holder.
        QCOMPARE(first.state(), QProcess::Running);

        // Once the first instance ends, the next start is the first again.
        QVERIFY(ends(first));
        QProcess third;
        // After a normal exit, the first probe's claim no longer counts.
        QCOMPARE(ask(third, folders).verdict, QStringLiteral("first"));
        QVERIFY(ends(third));
    }

    void lockLeftByACrashDoesNotKeepTheSuiteOut()
    {
        Folders folders;
        QProcess crashed;
        QCOMPARE(ask(crashed, folders, true).verdict, QStringLiteral("first"));
        crashed.kill(); // SIGKILL: no clean-up, the lock file stays behind
        QVERIFY(crashed.waitForFinished(10000));
        // This confirms that a leftover lock file really exists, so the next start must cope with
        // it rather than with an empty folder.
        QVERIFY(QFileInfo::exists(folders.runtimeLock()));

        QProcess next;
        QCOMPARE(ask(next, folders).verdict, QStringLiteral("first"));
        QVERIFY(ends(next));
    }

    // Whatever lies where the lock should be, or however the runtime folder
    // fails, exactly one instance runs and nobody has to clean up by hand.
    void whateverIsInTheLocksPlace_data()
    {
        // Each row names one setup, which whateverIsInTheLocksPlace turns into a preparation step;
        // every row expects the same first, running, first sequence.
        QTest::addColumn<QString>("junk");
        QTest::newRow("garbage file") << QStringLiteral("garbage");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("directory") << QStringLiteral("directory");
        QTest::newRow("dangling symbolic link") << QStringLiteral("dangling");
        QTest::newRow("another user's file") << QStringLiteral("foreign");
        QTest::newRow("runtime folder read-only") << QStringLiteral("read-only");
        QTest::newRow("runtime folder is a file") << QStringLiteral("folder is a file");
        QTest::newRow("runtime folder missing") << QStringLiteral("folder missing");
    }
    void whateverIsInTheLocksPlace()
    {
        QFETCH(QString, junk);
        Folders folders;
        const QString lock = folders.runtimeLock();
        if (junk == QLatin1String("garbage")) {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The length is given explicitly because the literal contains a NUL byte, which would
            // otherwise end it.
            f.write("\x7f\x00garbage 99999999\nnot a pid", 27);
        } else if (junk == QLatin1String("empty")) {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (junk == QLatin1String("directory")) {
            // A non-empty directory sits at the lock path, so it can neither be opened as a file
            // nor removed with a plain unlink.
            QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
        } else if (junk == QLatin1String("dangling")) {
            // The link points into a folder that does not exist.
            QVERIFY(QFile::link(folders.runtime + QStringLiteral("/gone/away.lock"), lock));
        } else if (junk == QLatin1String("foreign")) {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // Without root the chown fails and the row is skipped.
            if (::chown(QFile::encodeName(lock).constData(), 65534, 65534) != 0)
                QSKIP("only root can give a file to another user");
        } else if (junk == QLatin1String("read-only")) {
            // Without write permission, nothing can be created in the runtime folder.
            QVERIFY(QFile::setPermissions(folders.runtime, QFile::ReadOwner | QFile::ExeOwner));
        } else if (junk == QLatin1String("folder is a file")) {
            // The folder is removed and a plain file of the same name takes its place.
            QVERIFY(QDir(folders.runtime).removeRecursively());
            QFile f(folders.runtime);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (junk == QLatin1String("folder missing")) {
            QVERIFY(QDir(folders.runtime).removeRecursively());
        }

        QProcess first;
        const Answer a = ask(first, folders, true);
        QCOMPARE(a.verdict, QStringLiteral("first"));
        QCOMPARE(a.notices, QStringList {}); // another folder took over silently

        QProcess second;
        QCOMPARE(ask(second, folders).verdict, QStringLiteral("running"));
        QVERIFY(ends(second));

        QVERIFY(ends(first));
        QProcess third;
        QCOMPARE(ask(third, folders).verdict, QStringLiteral("first"));
        QVERIFY(ends(third));
        // This gives back the write permission removed in the read-only row, so that QTemporaryDir
        // can delete the folder's contents when folders is destroyed.
        QFile::setPermissions(folders.runtime,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void noLockAnywhereStartsAndSaysSoOnce()
    {
        Folders folders;
        // Every folder a lock could live in is a plain file.
        QFile storesFile(folders.stores);
        // A plain file at the stores path, so no lock can be made there either.
        QVERIFY(storesFile.open(QIODevice::WriteOnly));
        storesFile.close();
        // Runtime and tmp were created as folders by Folders(), so they are removed first and then
        // recreated as files.
        for (const QString &path : {folders.runtime, folders.tmp}) {
            QVERIFY(QDir(path).removeRecursively());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile cacheFile(folders.cache);
        QVERIFY(cacheFile.open(QIODevice::WriteOnly));
        cacheFile.close();
        {
            // This asks, in this process, whether Qt's temporary path follows TMPDIR. If it does
            // not, the probe's temporary folder could not be made unusable and the expected notice
            // would not hold, so the test is skipped. TMPDIR is restored at once; probes get
            // theirs from env().
            const QByteArray saved = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(folders.tmp));
            const bool honoured = QDir::tempPath() == folders.tmp;
            qputenv("TMPDIR", saved);
            if (!honoured)
                QSKIP("the temporary folder cannot be made unusable here");
        }

        QProcess first;
        const Answer a = ask(first, folders, true);
        QCOMPARE(a.verdict, QStringLiteral("first"));
        // Exactly one notice, the shared constant, with no repeat.
        QCOMPARE(a.notices, QStringList {lune::kInstanceCheckFailedNotice});

        // It cannot tell a second start either: that one starts too, and says so.
        QProcess second;
        const Answer b = ask(second, folders);
        // Neither start could make a lock, so the second also reports "first" and gives the same
        // single notice.
        QCOMPARE(b.verdict, QStringLiteral("first"));
        QCOMPARE(b.notices, QStringList {lune::kInstanceCheckFailedNotice});
        QVERIFY(ends(second));
        QVERIFY(ends(first));
    }

    // Two starts whose runtime, cache and temporary folders all differ (another
    // session, a sandbox) still meet at the journal they would both write.
    void startsThatShareOnlyTheStoresMeetThere()
    {
        Folders mine;
        Folders other;
        // This is assigned after construction; env() reads the field, so the other object's probe
        // uses mine's stores folder but keeps its own runtime, cache and temporary folders.
        other.stores = mine.stores;
        QProcess first;
        QCOMPARE(ask(first, mine, true).verdict, QStringLiteral("first"));
        QProcess second;
        QCOMPARE(ask(second, other).verdict, QStringLiteral("running"));
        QVERIFY(ends(second));

        // A start with stores of its own is not kept out.
        Folders third;
        QProcess elsewhere;
        // The third object has its own stores as well, so nothing is shared with the holder.
        QCOMPARE(ask(elsewhere, third).verdict, QStringLiteral("first"));
        QVERIFY(ends(elsewhere));
        QVERIFY(ends(first));
    }

    // All 200 probes are launched before any answer is read, so they race for the lock. Each
    // holds, so the winner keeps the lock while the rest check.
    void manySimultaneousStartsGiveExactlyOneFirst()
    {
        Folders folders;
        constexpr int kStarts = 200;
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < kStarts; ++i) {
            probes.push_back(std::make_unique<QProcess>());
            start(*probes.back(), folders, true);
        }
        // Any verdict other than these two, such as "no answer", is kept in other, so the
        // comparison at the end prints it instead of only showing a wrong count.
        int first = 0, running = 0;
        QStringList other;
        for (auto &p : probes) {
            const Answer a = answer(*p);
            if (a.verdict == QLatin1String("first"))
                ++first;
            else if (a.verdict == QLatin1String("running"))
                ++running;
            else
                other << a.verdict;
            QVERIFY(a.notices.isEmpty());
        }
        for (auto &p : probes)
            QVERIFY(ends(*p));
        QCOMPARE(other, QStringList {});
        QCOMPARE(first, 1);
        QCOMPARE(running, kStarts - 1);
    }
};

// This uses QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
