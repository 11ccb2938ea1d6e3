// A journal survives the program being killed at any moment: every entry whose Save
// returned is in the store, as saved, and the store is sound.

#include "crashentries.h"

#include "journalfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <csignal>

namespace {

struct Saved
{
    QString name;
    QString text;
    QDate date;
    // The change that was being saved when the writer died may be stored already.
    QString inFlight;
};

} // namespace

class TestJournalCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedAtAnyMoment();
};

void TestJournalCrash::killedAtAnyMoment()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString journal = dir.filePath(QStringLiteral("Dreams.dll"));
    journalfixture::makeJournal(journal);
    const QString writer = QString::fromLocal8Bit(qgetenv("LUNE_TEST_BINARY_DIR"))
        + QStringLiteral("/tests/journal_crash_writer");
    QVERIFY2(QFile::exists(writer), qPrintable(writer));

    QRandomGenerator random(20111);
    std::map<qint64, Saved> saved;
    int reported = 0;
    for (int round = 0; round < 10; ++round) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(writer, {dir.path(), QString::number(round)});
        QVERIFY(process.waitForStarted());

        // Even rounds: at a random time from the start. Odd rounds: a random moment
        // after a random number of saves, which often lands inside a save.
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        const int killAfterMs = int(random.bounded(150, 1500));
        const int killAfterSaves = int(random.bounded(1, 12));
        while (process.state() == QProcess::Running) {
            process.waitForReadyRead(2);
            out += process.readAllStandardOutput();
            if (round % 2 == 0 ? clock.elapsed() >= killAfterMs
                               : out.count("\n") >= killAfterSaves) {
                if (round % 2 == 1)
                    QTest::qSleep(int(random.bounded(0, 8)));
                break;
            }
            QVERIFY2(clock.elapsed() < 60000, "the writer saved nothing");
        }
        QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        out += process.readAllStandardOutput();

        // Every line the writer finished belongs to a Save that returned.
        const QList<QByteArray> lines = out.split('\n');
        for (int l = 0; l + 1 < lines.size(); ++l) {
            const QList<QByteArray> parts = lines[l].split(' ');
            QCOMPARE(parts.size(), 5); // saved|updated ID rN dream I
            const qint64 id = parts[1].toLongLong();
            const int i = parts[4].toInt();
            const bool revised = parts[0] == "updated";
            saved[id]
                = {QString::fromUtf8(parts[2] + ' ' + parts[3] + ' ' + parts[4]),
                   crashEntryText(round, i, revised), QDate(2000 + i % 25, 1 + i % 12, 1 + i % 28),
                   revised ? QString() : crashEntryText(round, i, true)};
            ++reported;
        }

        QCOMPARE(journalfixture::integrityCheck(journal), QStringLiteral("ok"));
        const auto rows = journalfixture::readJournal(journal);
        for (const auto &[id, s] : saved) {
            const auto it = rows.find(id);
            QVERIFY2(it != rows.end(), qPrintable(QStringLiteral("entry %1 lost").arg(id)));
            QCOMPARE(it->second.name.toString(), s.name);
            const QString text = it->second.text.toString();
            if (text != s.inFlight || s.inFlight.isEmpty())
                QCOMPARE(text, s.text);
            QCOMPARE(
                QDate(it->second.year.toInt(), it->second.month.toInt(), it->second.day.toInt()),
                s.date);
        }
    }
    // The rounds did save something to check.
    QVERIFY(reported > 10);
}

QTEST_GUILESS_MAIN(TestJournalCrash)
#include "tst_journalcrash.moc"
