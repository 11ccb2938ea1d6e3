// Qt's print support stays out of the process until the user first prints: this test
// links what the journal window links (and no print support of its own), and reads
// the process's mapped files before and after the first print.

#include "journal/journalwindow.h"
#include "keywords/printing.h"

#include "data/store.h"
#include "journalfixture.h"
#include "keywordfixture.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "windowhelpers.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lune;

namespace {

bool printSupportMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true; // cannot tell: fail the checks below
    return maps.readAll().contains("libQt6PrintSupport");
}

} // namespace

class TestPrintLoading : public QObject
{
    Q_OBJECT

private slots:
    void printSupportLoadsOnFirstPrint();
    void programDoesNotLinkPrintSupport();
};

void TestPrintLoading::printSupportLoadsOnFirstPrint()
{
    FakePlatform *fake = FakePlatform::install();
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate));
    TestHost host;
    host.area.show();
    QTemporaryDir dir;
    data::setProgramFolder(dir.path());
    keywordfixture::makeLibrary(dir.filePath(data::kKeywordsFile), {{"cat", "C."}});
    journalfixture::makeJournal(dir.filePath(data::kJournalFile));

    JournalWindow *w = keywordwindows::openJournal(host);
    QVERIFY(!printSupportMapped());
    w->findChild<QPushButton *>(QStringLiteral("cmdAnalyze"))->click();
    QVERIFY(!printSupportMapped());
    QVERIFY(!printLibraryLoaded());

    w->findChild<QPushButton *>(QStringLiteral("cmdPrint"))->click(); // cancelled
    QCOMPARE(fake->printerRequests.size(), 1);
    QVERIFY(printLibraryLoaded());
    QVERIFY(printSupportMapped());
    QVERIFY(fake->shown.isEmpty());

    w->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::ResetProgramRecordsets();
    data::setProgramFolder(QString());
}

// The program's executable, as linked: no print support among its libraries.
void TestPrintLoading::programDoesNotLinkPrintSupport()
{
    const QString program
        = qEnvironmentVariable("LUNE_TEST_BINARY_DIR") + QStringLiteral("/bin/lunedream");
    QVERIFY2(QFile::exists(program), qPrintable(program));
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    QVERIFY(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    QVERIFY(libraries.contains("libQt6Widgets"));
    QVERIFY(!libraries.contains("libQt6PrintSupport"));
}

QTEST_MAIN(TestPrintLoading)
#include "tst_printloading.moc"
