// The dictionary's loading window: 50 steps, one per tick, then it closes itself.
#include "dictionary/dictionarywindows.h"
#include "dictionary/loadingwindow.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace lune;

// Each function installs a FakePlatform in init and builds a TestHost, then asks ProgramWindows
// for the window, which loads it.
class TestLoadingWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { FakePlatform::install(); }

    void loadPreparesTheTimer()
    {
        TestHost host;
        // Loading sets the texts, shows the bar with the button hidden, starts Timer1 at 100 ms
        // and shows the window.
        auto *w = ProgramWindows::instance<DictionaryLoadingWindow>(kDictionaryLoadingName);
        QCOMPARE(w->windowTitle(), QStringLiteral("Lune Dream Dictionary"));
        QCOMPARE(w->findChild<QLabel *>("Label1")->text(),
                 QStringLiteral("Please wait while Dictionary is Updating ...."));
        auto *cmdPB = w->findChild<QPushButton *>("cmdPB");
        QCOMPARE(cmdPB->text(), QStringLiteral("Show Progress"));
        QVERIFY(cmdPB->isHidden());
        auto *PB = w->findChild<QProgressBar *>("PB");
        QCOMPARE(PB->minimum(), 0);
        QCOMPARE(PB->maximum(), 50);
        QVERIFY(!PB->isHidden());
        auto *timer = w->findChild<QTimer *>("Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 100);
        QVERIFY(w->isShown());
        w->unload();
        QVERIFY(!ProgramWindows::isLoaded(kDictionaryLoadingName));
    }

    void fiftyStepsThenItCloses()
    {
        TestHost host;
        auto *w = ProgramWindows::instance<DictionaryLoadingWindow>(kDictionaryLoadingName);
        // A QPointer shows when the frame is deleted after the window unloads itself.
        QPointer<QWidget> frame = w->frameWindow();
        auto *PB = w->findChild<QProgressBar *>("PB");
        auto *timer = w->findChild<QTimer *>("Timer1");
        // With the real timer stopped, ticks come only from the direct calls below, so no extra
        // tick can shift the values.
        timer->stop(); // the test drives the ticks
        QList<int> values;
        for (int tick = 1; tick <= 50; ++tick) {
            // Each tick advances the bar by one, so after tick n the value is n.
            w->Timer1_Timer();
            values << PB->value();
        }
        QList<int> expected;
        for (int v = 1; v <= 50; ++v)
            expected << v;
        QCOMPARE(values, expected);
        QVERIFY(ProgramWindows::isLoaded(kDictionaryLoadingName));

        // One tick past the maximum of 50 stops the timer, hides the bar and unloads the window.
        w->Timer1_Timer(); // the 51st
        QVERIFY(!timer->isActive());
        QVERIFY(PB->isHidden());
        QVERIFY(!ProgramWindows::isLoaded(kDictionaryLoadingName));
        // The frame is not gone at once; QTRY_VERIFY processes events until it is deleted.
        QTRY_VERIFY(frame.isNull());
    }

    void theRealTimerTicks()
    {
        TestHost host;
        auto *w = ProgramWindows::instance<DictionaryLoadingWindow>(kDictionaryLoadingName);
        auto *PB = w->findChild<QProgressBar *>("PB");
        // With the real 100 ms timer, at least two ticks are expected within 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(PB->value() >= 2, 2000);
        w->unload();
    }
};

QTEST_MAIN(TestLoadingWindow)
#include "tst_loadingwindow.moc"
