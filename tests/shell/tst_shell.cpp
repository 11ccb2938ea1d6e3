// Web pages, update reminder, About box and program window hosting, through the
// platform seam.
#include "data/store.h"
#include "platform/guard.h"
#include "shell/aboutbox.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"
#include "shell/shell.h"
#include "support/fakeplatform.h"
#include "support/modaldialog.h"
#include "support/testhost.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace lune;

namespace {
// The exact question the reminder must show, carriage return and wording included, since it is
// compared character for character.
const QString kQuestion = QStringLiteral(
    "There maybe an update to this software available\rDo you want to check for an update?");

// Counts its load and unload hooks in static counters, which outlive each instance. Tests reset
// them before use because several tests create this type. Its unload hook turns the welcome view
// back on, so a test can see the hook ran through the host.
class CountingWindow : public ProgramWindow
{
public:
    CountingWindow() : ProgramWindow(QString()) { setWindowTitle(QStringLiteral("Counting")); }
    static inline int loads = 0;
    static inline int unloads = 0;

protected:
    void onLoad() override { ++loads; }
    void onUnload() override
    {
        ++unloads;
        // There may be no host, so it is checked before use.
        if (programHost())
            programHost()->setWelcomeVisible(true);
    }
};
// A second ProgramWindow type, used only to ask for a name already held by CountingWindow.
class OtherWindow : public ProgramWindow
{
public:
    OtherWindow() : ProgramWindow(QString()) { }
};

// A program window with menus of its own, as the numerology input window has.
class MenuWindow : public ProgramWindow
{
public:
    // setNativeMenuBar(false) keeps the bar inside this widget even on platforms with a global
    // menu bar, so the Alt shortcut test can reach these menus. The layout puts the bar above the
    // line edit.
    MenuWindow() : ProgramWindow(QString())
    {
        auto *bar = new QMenuBar(this);
        bar->setNativeMenuBar(false);
        file = bar->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("E&xit"));
        help = bar->addMenu(QStringLiteral("&Help"));
        help->addAction(QStringLiteral("&About"));
        edit = new QLineEdit(this);
        auto *layout = new QVBoxLayout(this);
        layout->setMenuBar(bar);
        layout->addWidget(edit);
    }
    QMenu *file;
    QMenu *help;
    QLineEdit *edit;
};

// The launcher's shape: a main window with its own File and Help menus around the work area.
struct MainWindowHost : ProgramHost
{
    // Registers itself as the program host on construction and clears the registration on
    // destruction, so no host pointer is left behind once the test's local goes out of scope.
    MainWindowHost()
    {
        file = main.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("E&xit"));
        help = main.menuBar()->addMenu(QStringLiteral("&Help"));
        help->addAction(QStringLiteral("&About"));
        // The main window takes ownership of the work area through setCentralWidget.
        main.setCentralWidget(area = new QMdiArea);
        setProgramHost(this);
    }
    ~MainWindowHost() override { setProgramHost(nullptr); }
    QMdiArea *workArea() override { return area; }
    void setWelcomeVisible(bool) override { }
    bool welcomeVisible() const override { return false; }
    QMainWindow main;
    QMdiArea *area;
    QMenu *file;
    QMenu *help;
};
} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private:
    FakePlatform *fake = nullptr;

private slots:
    // init runs before every test function, so each test works with the fake installed just for
    // it.
    void init() { fake = FakePlatform::install(); }

    void firstStartStoresTodayWithoutAsking()
    {
        // Nothing is stored yet, so no message appears and today becomes the stored date.
        RemindOfUpdate();
        QVERIFY(fake->shown.isEmpty());
        QCOMPARE(readReminderDate(fake->settings.value(kReminderSettingKey)), fake->todayDate);
    }

    void reminderAnswers_data()
    {
        // storedOffset is in days from the fake's today, asked says whether the question should
        // appear, and answerYes is the answer queued for it.
        QTest::addColumn<int>("storedOffset");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("14 days ago: quiet") << -14 << false << false;
        QTest::newRow("15 days ago, Yes") << -15 << true << true;
        QTest::newRow("15 days ago, No") << -15 << true << false;
        QTest::newRow("20 days ahead, No") << 20 << true << false;
    }
    void reminderAnswers()
    {
        QFETCH(int, storedOffset);
        QFETCH(bool, asked);
        QFETCH(bool, answerYes);
        const QDate stored = fake->todayDate.addDays(storedOffset);
        fake->settings.insert(kReminderSettingKey, reminderValue(stored));
        // The answer is queued before the call, because RemindOfUpdate asks and finishes within
        // the call.
        fake->answers.push_back(answerYes ? MsgAnswer::Yes : MsgAnswer::No);

        RemindOfUpdate();

        QCOMPARE(fake->shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(fake->shown[0].text, kQuestion);
            QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNo);
            QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
            QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
            // Either answer stores today; only Yes opens the download page.
            QCOMPARE(readReminderDate(fake->settings.value(kReminderSettingKey)), fake->todayDate);
            QCOMPARE(fake->opened,
                     answerYes ? QStringList {DownloadPageAddress()} : QStringList {});
        } else {
            // When nothing is asked, the stored date is left as it was.
            QCOMPARE(readReminderDate(fake->settings.value(kReminderSettingKey)), stored);
        }
    }

    // The first call asks and stores today. The second then finds zero days and stays quiet, so
    // only one message is recorded.
    void reminderAsksOnlyOnceIn15Days()
    {
        fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate.addDays(-15)));
        RemindOfUpdate();
        RemindOfUpdate(); // e.g. the journal window loading right after start-up
        QCOMPARE(fake->shown.size(), 1);
    }

    void unreadableStoredValueIsTreatedAsAbsent()
    {
        // A value that is not a date takes the first-start path: no question, and today is stored.
        fake->settings.insert(kReminderSettingKey, QStringLiteral("garbage"));
        RemindOfUpdate();
        QVERIFY(fake->shown.isEmpty());
        QCOMPARE(readReminderDate(fake->settings.value(kReminderSettingKey)), fake->todayDate);
    }

    void pagesOpenInTheDefaultBrowser()
    {
        OpenHelpPage();
        OpenHomePage();
        OpenDownloadPage();
        QCOMPARE(fake->opened,
                 (QStringList {HelpPageAddress(), HomePageAddress(), DownloadPageAddress()}));
        QVERIFY(HomePageAddress().startsWith(QStringLiteral("https://")));
        QVERIFY(DownloadPageAddress().startsWith(QStringLiteral("https://")));
        // The shipped guide, so help works offline.
        QVERIFY(HelpPageAddress().startsWith(QStringLiteral("file://")));
        QVERIFY(HelpPageAddress().endsWith(QStringLiteral("/help/index.html")));
    }

    void helpPageIsTheShippedGuideWhereverInstalled()
    {
        // The first installed folder decides where help is found; the second plays no part in the
        // expected address.
        data::setInstalledFolders(QStringLiteral("/usr/share/lunedream"),
                                  QStringLiteral("/home/someone/.local/share/Lune Dream"));
        QCOMPARE(HelpPageAddress(), QStringLiteral("file:///usr/share/lunedream/help/index.html"));
        // With the installed folders cleared, help falls back to the program folder. The space
        // stays as it is in the expected address. Both folders are reset afterwards so later tests
        // see the defaults.
        data::setInstalledFolders(QString(), QString());
        data::setProgramFolder(QStringLiteral("/opt/lune dream"));
        QCOMPARE(HelpPageAddress(), QStringLiteral("file:///opt/lune dream/help/index.html"));
        data::setProgramFolder(QString());
    }

    void aboutBoxContents()
    {
        // The object names are the ones the test looks up with findChild below.
        AboutBox box;
        QCOMPARE(box.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Lune Dream v1.25"));
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Lune Dream v1.25"));
        QCOMPARE(
            box.findChild<QLabel *>(QStringLiteral("Label1"))->text(),
            QStringLiteral(
                "Dreams are full of symbols and themes. Once you understand the meaning of "
                "symbols, you can accurately give a meaning to your dream. Lune Dream comprises "
                "of the Dream Interpretation software and the Dream Dictionary for your "
                "reference."));
        auto *home = box.findChild<QLabel *>(QStringLiteral("lblHomePage"));
        // The label holds HTML, so it is reduced to plain text before checking that the visible
        // text ends with the home page address.
        QTextDocument doc;
        doc.setHtml(home->text());
        QVERIFY(doc.toPlainText().endsWith(HomePageAddress()));
        QVERIFY(box.findChild<QWidget *>(QStringLiteral("Picture1")));
        QVERIFY(box.findChild<QWidget *>(QStringLiteral("Line1")));
        QCOMPARE(box.findChild<QPushButton *>(QStringLiteral("cmdOK"))->text(),
                 QStringLiteral("&OK"));

        // Emitting linkActivated directly stands in for a click on the link. The fake then records
        // the address opened.
        emit home->linkActivated(QStringLiteral("home"));
        QCOMPARE(fake->opened, QStringList {HomePageAddress()});
    }

    void aboutBoxIsModalAndOkCloses()
    {
        // ModalAnswer is given the box while it is modal and clicks OK, which lets ShowAboutBox
        // return.
        ModalAnswer about(
            [](QWidget *box) { box->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click(); });
        ShowAboutBox(); // returns only when the box closes
        QVERIFY(about.seen());
        QCOMPARE(about.className(), QStringLiteral("lune::AboutBox"));
    }

    void aboutBoxHasAFixedSize()
    {
        AboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Nothing cut off at that size.
        auto *text = box.findChild<QLabel *>(QStringLiteral("Label1"));
        // The label must be at least as tall as its wrapped text needs at its current width.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        auto *ok = box.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        QVERIFY(box.rect().contains(ok->geometry()));
    }

    void guardedShowsTheDescriptionAndGoesOn()
    {
        // guarded catches the exception, shows its text with the program caption, and returns
        // false.
        const bool ok = guarded(nullptr, [] { throw std::runtime_error("no such table: dreams"); });
        QVERIFY(!ok);
        QCOMPARE(fake->shown.size(), 1);
        QCOMPARE(fake->shown[0].text, QStringLiteral("no such table: dreams"));
        QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
        // ignoringErrors also reports failure but shows nothing, so the message count stays at
        // one.
        QVERIFY(!ignoringErrors([] { throw std::runtime_error("x"); }));
        QCOMPARE(fake->shown.size(), 1);
    }

    void programWindowsAreSingleInstancesAddressedByName()
    {
        TestHost host;
        // The counters are static and shared with other tests, so they are reset here.
        CountingWindow::loads = CountingWindow::unloads = 0;

        auto *w = ProgramWindows::instance<CountingWindow>(QStringLiteral("frmCounting"));
        QCOMPARE(w->objectName(), QStringLiteral("frmCounting"));
        // A second request for the same name returns the same pointer without loading again.
        QCOMPARE(ProgramWindows::instance<CountingWindow>(QStringLiteral("frmCounting")), w);
        QCOMPARE(CountingWindow::loads, 1);
        QCOMPARE(host.area.subWindowList().size(), 1);
        QVERIFY(w->isShown()); // loaded means visible in the work area

        host.welcome = false;
        ProgramWindows::unload(QStringLiteral("frmCounting"));
        QCOMPARE(CountingWindow::unloads, 1);
        QVERIFY(host.welcome);
        QVERIFY(!ProgramWindows::isLoaded(QStringLiteral("frmCounting")));
        // Unloading a name that is not loaded does nothing, so the unload count stays at one.
        ProgramWindows::unload(QStringLiteral("frmCounting")); // not loaded: nothing
        QCOMPARE(CountingWindow::unloads, 1);

        // The next use loads a fresh instance.
        auto *again = ProgramWindows::instance<CountingWindow>(QStringLiteral("frmCounting"));
        QCOMPARE(CountingWindow::loads, 2);
        QVERIFY(ProgramWindows::isLoaded(QStringLiteral("frmCounting")));
        // unload followed by qWait(0) lets pending events run before the host goes out of scope.
        again->unload();
        QTest::qWait(0);
    }

    void aNameHeldByAnotherTypeIsRefused()
    {
        TestHost host;
        auto *w = ProgramWindows::instance<CountingWindow>(QStringLiteral("frmShared"));
        // Asking for a held name with another type throws std::logic_error. The existing window
        // stays registered, and no second sub-window is added.
        QVERIFY_THROWS_EXCEPTION(
            std::logic_error, ProgramWindows::instance<OtherWindow>(QStringLiteral("frmShared")));
        QCOMPARE(ProgramWindows::find(QStringLiteral("frmShared")), w);
        QCOMPARE(host.area.subWindowList().size(), 1);
        // Through the handler boundary the user reads why, and the program goes on.
        QVERIFY(!guarded(
            nullptr, [] { ProgramWindows::instance<OtherWindow>(QStringLiteral("frmShared")); }));
        QCOMPARE(fake->shown.size(), 1);
        // The message names the conflicting window, so the user can tell which one.
        QVERIFY(fake->shown[0].text.contains(QStringLiteral("frmShared")));
        w->unload();
        QTest::qWait(0);
    }

    void programMenusTakeTheirMnemonics_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+F") << int(Qt::Key_F);
        QTest::newRow("Alt+H") << int(Qt::Key_H);
    }
    void programMenusTakeTheirMnemonics()
    {
        QFETCH(int, key);
        MainWindowHost host;
        host.main.resize(800, 600);
        host.main.show();
        host.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.main));
        auto *w = ProgramWindows::instance<MenuWindow>(QStringLiteral("frmMenus"));
        // frameWindow is the QMdiSubWindow around the program window. Activating it and focusing
        // the edit makes the Alt key reach the child's own menu bar.
        host.area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->frameWindow()));
        w->edit->setFocus();
        QTRY_VERIFY(w->edit->hasFocus());

        QTest::keyClick(w->edit, Qt::Key(key), Qt::AltModifier);
        QMenu *own = key == Qt::Key_F ? w->file : w->help;
        QMenu *launchers = key == Qt::Key_F ? host.file : host.help;
        // While the program window has focus its own menu opens and the launcher's stays closed.
        QTRY_VERIFY(own->isVisible());
        QVERIFY(!launchers->isVisible());
        // The open menu is closed so it does not take the next key press.
        own->close();

        // With the program window gone, the keys belong to the main window again.
        w->unload();
        QTest::qWait(0);
        host.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.main));
        QTest::keyClick(&host.main, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(launchers->isVisible());
        launchers->close();
    }

    void closingTheChildWindowRunsTheUnloadHandler()
    {
        TestHost host;
        CountingWindow::unloads = 0;
        auto *w = ProgramWindows::instance<CountingWindow>(QStringLiteral("frmCounting"));
        host.welcome = false;
        // Closing the sub-window frame runs the same unload path as ProgramWindows::unload: the
        // hook runs and the name is no longer loaded.
        qobject_cast<QMdiSubWindow *>(w->frameWindow())->close(); // the window's close box
        QCOMPARE(CountingWindow::unloads, 1);
        QVERIFY(host.welcome);
        QVERIFY(!ProgramWindows::isLoaded(QStringLiteral("frmCounting")));
    }
};

// QTEST_MAIN instead of the GUI-less form, because these tests show real widgets and need a full
// application object.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
