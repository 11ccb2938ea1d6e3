// The store engine is built only from the tarball whose SHA-512 is pinned: the pinned
// one passes the build's check, a copy with one byte changed stops it, saying why.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestEnginePin : public QObject
{
    Q_OBJECT

private:
    // Runs CMake in script mode on CHECK_SCRIPT, passing the tarball and the pinned SHA-512 as -D
    // variables, and returns stdout and stderr merged. On a timeout, exitCode is left as the
    // caller set it, which is why callers preset a value their check rejects: -1 where 0 is
    // required, and 0 where non-zero is required.
    QString check(const QString &tarball, int *exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(CMAKE_COMMAND),
                {QStringLiteral("-DTARBALL=") + tarball, QStringLiteral("-DSHA512=" ENGINE_SHA512),
                 QStringLiteral("-P"), QStringLiteral(CHECK_SCRIPT)});
        if (!p.waitForFinished(60000))
            return QStringLiteral("(did not finish)");
        *exitCode = p.exitCode();
        return QString::fromLocal8Bit(p.readAll());
    }

private slots:
    void pinnedTarballPasses()
    {
        int code = -1;
        const QString out = check(QStringLiteral(ENGINE_TARBALL), &code);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("matches its pin")), qPrintable(out));
    }

    void changedTarballStopsTheBuild()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("engine.tgz"));
        QVERIFY(QFile::copy(QStringLiteral(ENGINE_TARBALL), copy));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Flips the lowest bit of the middle byte; for example, 0x41 becomes 0x40. The second seek
        // is needed because getChar advanced the position by one.
        QVERIFY(f.seek(f.size() / 2));
        char byte = 0;
        QVERIFY(f.getChar(&byte));
        QVERIFY(f.seek(f.size() / 2));
        QVERIFY(f.putChar(char(byte ^ 0x01)));
        f.close();

        int code = 0;
        const QString out = check(copy, &code);
        QVERIFY2(code != 0, qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("does not match its pinned SHA-512")), qPrintable(out));
        // The message must name the path of the rejected file.
        QVERIFY2(out.contains(copy), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestEnginePin)
#include "tst_enginepin.moc"
