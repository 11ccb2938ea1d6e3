// Two real processes contend for the single-instance claim.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir runtime;

    QProcessEnvironment env() const
    {
        auto e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        return e;
    }

    QString ask(QProcess &p, const QStringList &args)
    {
        p.setProcessEnvironment(env());
        p.start(QStringLiteral(PROBE_PATH), args);
        if (!p.waitForStarted(10000))
            return QStringLiteral("not started");
        if (!p.waitForReadyRead(20000))
            return QStringLiteral("no answer");
        return QString::fromUtf8(p.readLine()).trimmed();
    }

private slots:
    void initTestCase() { QVERIFY(runtime.isValid()); }

    void secondInstanceIsToldAndFirstIsUntouched()
    {
        QProcess first;
        QCOMPARE(ask(first, {QStringLiteral("hold")}), QStringLiteral("first"));

        QProcess second;
        QCOMPARE(ask(second, {}), QStringLiteral("running"));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Once the first instance ends, the next start is the first again.
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
        QProcess third;
        QCOMPARE(ask(third, {}), QStringLiteral("first"));
        QVERIFY(third.waitForFinished(10000));
    }

    void lockLeftByACrashDoesNotKeepTheSuiteOut()
    {
        QProcess crashed;
        QCOMPARE(ask(crashed, {QStringLiteral("hold")}), QStringLiteral("first"));
        crashed.kill(); // SIGKILL: no clean-up, the lock file stays behind
        QVERIFY(crashed.waitForFinished(10000));
        QVERIFY(!QDir(runtime.path()).entryList({QStringLiteral("lunedream-*.lock")}).isEmpty());

        QProcess next;
        QCOMPARE(ask(next, {}), QStringLiteral("first"));
        QVERIFY(next.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
