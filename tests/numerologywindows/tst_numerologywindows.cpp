// The Inner Dreams Number input and result windows, hosted in a small test
// work area, with a fake platform for message boxes, addresses and settings.

#include "numerology/innerdreams.h"
#include "numerology/numerologywindows.h"

#include "platform/twips.h"
#include "shell/reminder.h"
#include "shell/shell.h"
#include "support/fakeplatform.h"
#include "support/modaldialog.h"
#include "support/testhost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace lune;

namespace {

// Looks the result window up by name. The cast yields null when no such window is loaded, which
// the tests use to confirm a window was unloaded.
InnerDreamsResultWindow *resultWindow()
{
    return qobject_cast<InnerDreamsResultWindow *>(ProgramWindows::find(kInnerDreamsResultName));
}

// The same lookup for the input window, which is null once that window has been unloaded.
InnerDreamsNumberWindow *inputWindow()
{
    return qobject_cast<InnerDreamsNumberWindow *>(ProgramWindows::find(kInnerDreamsInputName));
}

// Runs pending deferred deletions at once, so the checks that follow see windows closed by earlier
// steps already destroyed. The processEvents call then handles whatever those deletions posted.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A text missing from a list also makes findText return -1, so it too leaves that list with no
// selection.
void selectDate(InnerDreamsNumberWindow *w, const QString &day, const QString &month,
                const QString &year)
{
    // An empty text leaves that list with no selection.
    w->cboDate->setCurrentIndex(day.isEmpty() ? -1 : w->cboDate->findText(day));
    w->cboMonth->setCurrentIndex(month.isEmpty() ? -1 : w->cboMonth->findText(month));
    w->cboYear->setCurrentIndex(year.isEmpty() ? -1 : w->cboYear->findText(year));
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Drives the input and result windows as a user would, through clicks, key presses, menu items and
// hand-built mouse events. It then checks the message boxes, opened addresses and settings
// recorded by the fake platform.
class TestNumerologyWindows : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around every test function and around each of its data rows, so
    // every row starts with a fresh fake and host.
    void init();
    void cleanup();

    void inputWindowControls();
    void listsStartAtFirstOfJanuary1900();
    void tabOrder();
    void reminderRunsOnLoad();
    void reminderAsksAfterTwoWeeks();

    void validation_data();
    void validation();

    void typingUpperCases_data();
    void typingUpperCases();
    void pasteIsNotChanged();
    void longPastedNameCountsWhole();

    void nextShowsReport_data();
    void nextShowsReport();
    void backKeepsEntriesAndNextStartsAfresh();
    void closingResultShowsWelcome();
    void closingInputShowsWelcome_data();
    void closingInputShowsWelcome();

    void clipboardEmptiedWhenReportShown();
    void clipboardEmptiedByPointer_data();
    void clipboardEmptiedByPointer();

    void helpMenuOpensPages_data();
    void helpMenuOpensPages();
    void helpMenuShowsAbout();

private:
    // Opens the input window the way the launcher does.
    InnerDreamsNumberWindow *openInput();
    void pressNext(InnerDreamsNumberWindow *w, const QString &first, const QString &middle,
                   const QString &last);

    // Installed anew in init. It records message boxes shown, answers queued for them, addresses
    // opened and stored settings.
    FakePlatform *fake = nullptr;
    // The work area that holds the windows and the welcome screen. It is created in init and
    // deleted in cleanup.
    TestHost *host = nullptr;
};

void TestNumerologyWindows::init()
{
    // Because the fake is installed before any window loads, the reminder date is absent unless a
    // test stores one first.
    fake = FakePlatform::install();
    host = new TestHost;
    // The area is shown so the windows placed in it get real geometry and can take focus.
    host->area.resize(1000, 800);
    host->area.show();
    // Clears the clipboard so the clipboard tests start from empty.
    QGuiApplication::clipboard()->clear();
}

void TestNumerologyWindows::cleanup()
{
    // Both windows are unloaded by name at the end of every test, including tests that have
    // already closed them.
    ProgramWindows::unload(kInnerDreamsResultName);
    ProgramWindows::unload(kInnerDreamsInputName);
    // The windows' deferred deletions run before the host is deleted. The second flush runs
    // anything that deleting the host posted.
    flushDeletes();
    delete host;
    host = nullptr;
    flushDeletes();
}

InnerDreamsNumberWindow *TestNumerologyWindows::openInput()
{
    // Hides the welcome screen first, so tests can check whether closing a window brings it back.
    host->setWelcomeVisible(false);
    auto *w = ProgramWindows::instance<InnerDreamsNumberWindow>(kInnerDreamsInputName);
    w->showWindow();
    w->placeCentredTop();
    // Making this frame the active sub-window and activating the area lets key presses and focus
    // changes reach the window's controls. The tab-order and typing tests depend on this.
    host->area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->frameWindow()));
    host->area.activateWindow();
    QApplication::setActiveWindow(&host->area);
    return w;
}

// Replaces the text in all three name boxes and then clicks the Next button. The date lists keep
// whatever they held.
void TestNumerologyWindows::pressNext(InnerDreamsNumberWindow *w, const QString &first,
                                      const QString &middle, const QString &last)
{
    w->txtFirstName->setText(first);
    w->txtMiddleName->setText(middle);
    w->txtLastName->setText(last);
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
}

void TestNumerologyWindows::inputWindowControls()
{
    InnerDreamsNumberWindow *w = openInput();
    QCOMPARE(w->objectName(), QStringLiteral("frmInnerDreamsNumberMain"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Lune Inner Dreams Number"));
    QCOMPARE(w->frameWindow()->windowTitle(), QStringLiteral("Lune Inner Dreams Number"));
    QVERIFY(w->isShown());
    QCOMPARE(w->fraName->title(), QStringLiteral("Please Fill In The Below Details:"));
    QCOMPARE(w->fraBirthDay->title(), QStringLiteral("Date Of Birth"));
    QCOMPARE(w->lblFirstName->text(), QStringLiteral("First Name"));
    QCOMPARE(w->lblMiddleName->text(), QStringLiteral("Middle Name"));
    QCOMPARE(w->lblLastName->text(), QStringLiteral("Last Name"));
    // The ampersand marks the underlined access key of the button.
    QCOMPARE(w->cmdNext->text(), QStringLiteral("&Next"));
    for (QLineEdit *box : {w->txtFirstName, w->txtMiddleName, w->txtLastName})
        QVERIFY(box->text().isEmpty());
    // Left to right on screen.
    QVERIFY(w->txtFirstName->x() < w->txtMiddleName->x());
    QVERIFY(w->txtMiddleName->x() < w->txtLastName->x());
    QVERIFY(w->cboMonth->x() < w->cboDate->x());
    QVERIFY(w->cboDate->x() < w->cboYear->x());

    // Menus and their items, in order, separators included.
    const QList<QAction *> menus = w->menuBar->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
    QStringList file;
    for (QAction *a : w->mnuFile->actions())
        file << a->objectName() + QLatin1Char('=') + a->text();
    // The File menu has no separator: exactly Next, then Exit.
    QCOMPARE(file, QStringList({"mnuNext=&Next", "mnuExit=E&xit"}));
    QStringList help;
    for (QAction *a : w->mnuHelp->actions())
        help << (a->isSeparator() ? QStringLiteral("-")
                                  : a->objectName() + QLatin1Char('=') + a->text());
    QCOMPARE(
        help,
        QStringList({"mnuOnline=&Online Help", "mnuVisit=&Visit Us Online", "-",
                     "mnuUpdate=&Check for Software Update", "-", "mnuAbout=&About Software"}));

    // Placed horizontally centred on the screen, top edge at 0.
    QCOMPARE(w->frameWindow()->y(), 0);
    // For example, a screen 1920 wide and a frame 600 wide give x = 660. Integer division drops
    // the half pixel when the difference is odd.
    QCOMPARE(w->frameWindow()->x(), (screenWidthPx() - w->frameWindow()->width()) / 2);
}

void TestNumerologyWindows::listsStartAtFirstOfJanuary1900()
{
    InnerDreamsNumberWindow *w = openInput();
    QCOMPARE(w->cboMonth->count(), 12);
    QStringList months;
    for (int i = 0; i < w->cboMonth->count(); ++i)
        months << w->cboMonth->itemText(i);
    QCOMPARE(months,
             QStringList({"January", "February", "March", "April", "May", "June", "July", "August",
                          "September", "October", "November", "December"}));
    QCOMPARE(w->cboDate->count(), 31);
    for (int i = 0; i < 31; ++i)
        QCOMPARE(w->cboDate->itemText(i), QString::number(i + 1));
    // 1900 to 2050 inclusive is 151 years. The loop below checks that they rise in steps of one,
    // with no gap or repeat.
    QCOMPARE(w->cboYear->count(), 151);
    QCOMPARE(w->cboYear->itemText(0), QStringLiteral("1900"));
    QCOMPARE(w->cboYear->itemText(150), QStringLiteral("2050"));
    for (int i = 1; i < 151; ++i)
        QCOMPARE(w->cboYear->itemText(i).toInt(), w->cboYear->itemText(i - 1).toInt() + 1);

    // The first item of each list is selected when the window opens.
    QCOMPARE(w->cboMonth->currentText(), QStringLiteral("January"));
    QCOMPARE(w->cboDate->currentText(), QStringLiteral("1"));
    QCOMPARE(w->cboYear->currentText(), QStringLiteral("1900"));
    // Picked from the list only.
    for (QComboBox *list : {w->cboMonth, w->cboDate, w->cboYear})
        QVERIFY(!list->isEditable());
}

void TestNumerologyWindows::tabOrder()
{
    InnerDreamsNumberWindow *w = openInput();
    // Focus only moves once the area is the active window, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(&host->area));
    w->txtFirstName->setFocus();
    // QTRY_COMPARE retries while events are processed, because the focus change can arrive through
    // the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), w->txtFirstName);
    const QList<QWidget *> expected
        = {w->txtMiddleName, w->txtLastName, w->cboMonth, w->cboDate, w->cboYear, w->cmdNext};
    // Each Tab is sent to whatever widget has focus now. Comparing object names makes a failure
    // report the control that actually got focus.
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next->objectName());
    }
}

void TestNumerologyWindows::reminderRunsOnLoad()
{
    // The key is absent because init installed a fresh fake.
    QVERIFY(!fake->settings.contains(kReminderSettingKey));
    openInput();
    // First run: today is remembered and nothing is asked.
    QVERIFY(fake->settings.contains(kReminderSettingKey));
    QCOMPARE(readReminderDate(fake->settings.value(kReminderSettingKey)), fake->todayDate);
    QVERIFY(fake->shown.isEmpty());
}

void TestNumerologyWindows::reminderAsksAfterTwoWeeks()
{
    // A date thirty days back is past the two weeks. The queued Yes answers the question asked at
    // load, and that answer opens the download page.
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate.addDays(-30)));
    fake->answers.push_back(MsgAnswer::Yes);
    InnerDreamsNumberWindow *w = openInput();
    // Exactly one question is shown while loading.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(fake->opened, QStringList({DownloadPageAddress()}));
    // The window is filled after the question.
    QCOMPARE(w->cboYear->count(), 151);
}

// Names are checked before the date, and day before month before year. A row with several faults
// therefore expects only the first one.
void TestNumerologyWindows::validation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message"); // empty: the input passes
    QTest::addColumn<QString>("focus"); // the box that gets the focus; empty: unchanged

    const QString first = QStringLiteral("Please Enter Your First Name");
    const QString last = QStringLiteral("Please Enter Your Last Name");
    const QString feb = QStringLiteral("Please Enter Correct Date Or Month!");
    const QString thirty = QStringLiteral("Please Enter Correct Date Or Month !");

    QTest::newRow("all empty") << ""
                               << ""
                               << "1"
                               << "January"
                               << "1900" << first << "txtFirstName";
    QTest::newRow("last name only") << ""
                                    << "SMITH"
                                    << "1"
                                    << "January"
                                    << "1900" << first << "txtFirstName";
    QTest::newRow("first name only") << "JOHN"
                                     << ""
                                     << "1"
                                     << "January"
                                     << "1900" << last << "txtLastName";
    QTest::newRow("date untouched") << "JOHN"
                                    << "SMITH"
                                    << "1"
                                    << "January"
                                    << "1900"
                                    << ""
                                    << "";
    // Names made of blanks pass, because the check looks for empty text rather than trimmed text.
    QTest::newRow("names of blanks pass") << " "
                                          << "   "
                                          << "1"
                                          << "January"
                                          << "1900"
                                          << ""
                                          << "";
    QTest::newRow("no day") << "JOHN"
                            << "SMITH"
                            << ""
                            << "January"
                            << "1900"
                            << "Please Specify Your Birth Date"
                            << "cboDate";
    QTest::newRow("no month") << "JOHN"
                              << "SMITH"
                              << "1"
                              << ""
                              << "1900"
                              << "Please Specify Your Birth Month"
                              << "cboMonth";
    QTest::newRow("no year") << "JOHN"
                             << "SMITH"
                             << "1"
                             << "January"
                             << ""
                             << "Please Specify Your Birth Year"
                             << "cboYear";
    QTest::newRow("no day and no month: day first") << "JOHN"
                                                    << "SMITH"
                                                    << ""
                                                    << ""
                                                    << "1900"
                                                    << "Please Specify Your Birth Date"
                                                    << "cboDate";
    QTest::newRow("no last name and no date: name first") << "JOHN"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "" << last << "txtLastName";
    QTest::newRow("29 Feb 1904") << "JOHN"
                                 << "SMITH"
                                 << "29"
                                 << "February"
                                 << "1904"
                                 << ""
                                 << "";
    QTest::newRow("29 Feb 1905") << "JOHN"
                                 << "SMITH"
                                 << "29"
                                 << "February"
                                 << "1905" << feb << "";
    // 29 February 1900 passes because any year divisible by 4 is treated as a leap year.
    QTest::newRow("29 Feb 1900") << "JOHN"
                                 << "SMITH"
                                 << "29"
                                 << "February"
                                 << "1900"
                                 << ""
                                 << "";
    QTest::newRow("28 Feb 1905") << "JOHN"
                                 << "SMITH"
                                 << "28"
                                 << "February"
                                 << "1905"
                                 << ""
                                 << "";
    QTest::newRow("30 Feb 1904") << "JOHN"
                                 << "SMITH"
                                 << "30"
                                 << "February"
                                 << "1904" << feb << "";
    QTest::newRow("30 Feb 1905") << "JOHN"
                                 << "SMITH"
                                 << "30"
                                 << "February"
                                 << "1905" << feb << "";
    QTest::newRow("31 Feb 2000") << "JOHN"
                                 << "SMITH"
                                 << "31"
                                 << "February"
                                 << "2000" << feb << "";
    QTest::newRow("31 April") << "JOHN"
                              << "SMITH"
                              << "31"
                              << "April"
                              << "1977" << thirty << "";
    QTest::newRow("31 June") << "JOHN"
                             << "SMITH"
                             << "31"
                             << "June"
                             << "1977" << thirty << "";
    QTest::newRow("31 September") << "JOHN"
                                  << "SMITH"
                                  << "31"
                                  << "September"
                                  << "1977" << thirty << "";
    QTest::newRow("31 November") << "JOHN"
                                 << "SMITH"
                                 << "31"
                                 << "November"
                                 << "2050" << thirty << "";
    QTest::newRow("30 April") << "JOHN"
                              << "SMITH"
                              << "30"
                              << "April"
                              << "1977"
                              << ""
                              << "";
    QTest::newRow("31 May") << "JOHN"
                            << "SMITH"
                            << "31"
                            << "May"
                            << "1977"
                            << ""
                            << "";
    QTest::newRow("31 December 2050") << "JOHN"
                                      << "SMITH"
                                      << "31"
                                      << "December"
                                      << "2050"
                                      << ""
                                      << "";
}

void TestNumerologyWindows::validation()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    InnerDreamsNumberWindow *w = openInput();
    QVERIFY(QTest::qWaitForWindowActive(&host->area));
    selectDate(w, day, month, year);
    // Focus goes to the middle name box, which no check moves focus to. A failure that leaves
    // focus alone can then be told apart from one that moves it.
    w->txtMiddleName->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->txtMiddleName);
    // Clears anything shown while the window loaded, so only the messages from Next are counted.
    fake->shown.clear();

    // From the menu, which takes no focus of its own (a clicked button would).
    w->txtFirstName->setText(first);
    w->txtLastName->setText(last);
    w->mnuNext->trigger();

    // A passing row only checks that the result window appeared and the input window was hidden.
    if (message.isEmpty()) {
        QVERIFY(fake->shown.isEmpty());
        QVERIFY(resultWindow());
        QVERIFY(!w->isShown());
        return;
    }
    // Only the first problem is shown, as an information box with OK.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, message);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::Ok);
    // February and 30-day-month faults leave focus where it was. Missing names and missing date
    // parts move it to the box named in the row.
    QCOMPARE(QApplication::focusWidget()->objectName(),
             focus.isEmpty() ? QStringLiteral("txtMiddleName") : focus);
    // Nothing else changes.
    QVERIFY(!resultWindow());
    // After a failed Next the input window stays shown, keeps every entry, and the welcome screen
    // stays hidden.
    QVERIFY(w->isShown());
    QCOMPARE(w->txtFirstName->text(), first);
    QCOMPARE(w->txtLastName->text(), last);
    QCOMPARE(w->cboDate->currentText(), day);
    QCOMPARE(w->cboMonth->currentText(), month);
    QCOMPARE(w->cboYear->currentText(), year);
    QVERIFY(!host->welcome);
    // Checking the same input again still fails, so a failed Next leaves nothing changed that
    // would let it pass.
    QVERIFY(!w->ValidateInput());
}

void TestNumerologyWindows::typingUpperCases_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("j o h n") << "txtFirstName"
                             << "john"
                             << "JOHN";
    QTest::newRow("middle name") << "txtMiddleName"
                                 << "ann"
                                 << "ANN";
    QTest::newRow("last name") << "txtLastName"
                               << "smith"
                               << "SMITH";
    QTest::newRow("a to z") << "txtFirstName"
                            << "abcdefghijklmnopqrstuvwxyz"
                            << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Only letters change. Apostrophe, hyphen, digit, blank and dot are kept as typed.
    QTest::newRow("other keys unchanged") << "txtLastName"
                                          << "o'neil-2 Jr."
                                          << "O'NEIL-2 JR.";
}

void TestNumerologyWindows::typingUpperCases()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    InnerDreamsNumberWindow *w = openInput();
    // Finds the box by the object name in the row, so one body tests all three boxes.
    auto *edit = w->findChild<QLineEdit *>(box);
    QVERIFY(edit);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);

    // Typed at the caret.
    edit->setText(QStringLiteral("JN"));
    // With the caret after J, the typed letters go in there, upper-cased, giving JOHN.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("oh"));
    QCOMPARE(edit->text(), QStringLiteral("JOHN"));
    // Shortcuts pass unchanged: Ctrl+A selects all, the next letter replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A is not turned into a capital letter; it still selects the whole text.
    QCOMPARE(edit->selectedText(), QStringLiteral("JOHN"));
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(edit->text(), QStringLiteral("X"));
    // Undo still works on upper-cased input.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // Undo brings back JOHN, so the upper-cased X replaced the selection as one ordinary edit.
    QCOMPARE(edit->text(), QStringLiteral("JOHN"));
}

void TestNumerologyWindows::pasteIsNotChanged()
{
    InnerDreamsNumberWindow *w = openInput();
    QGuiApplication::clipboard()->setText(QStringLiteral("mary"));
    // Pasted text keeps its lower case, because upper-casing applies only to typed keys.
    w->txtFirstName->paste();
    QCOMPARE(w->txtFirstName->text(), QStringLiteral("mary"));
}

void TestNumerologyWindows::longPastedNameCountsWhole()
{
    // 100,000 Zs and a J: 800,001 -> 9. Cut at 32,767 letters it would be 3.
    InnerDreamsNumberWindow *w = openInput();
    QGuiApplication::clipboard()->setText(QString(100000, u'Z'));
    w->txtFirstName->paste();
    // A QLineEdit accepts at most 32,767 characters by default, so keeping all 100,000 shows that
    // the limit was raised.
    QCOMPARE(w->txtFirstName->text().size(), 100000);
    w->txtLastName->setText(QStringLiteral("J"));
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    QVERIFY(resultWindow());
    QVERIFY2(
        resultWindow()->report().startsWith(QStringLiteral("Your Inner Dreams Number is: 9\r\n")),
        qPrintable(resultWindow()->report().left(40)));
}

// Rows use either the Next button or the File menu's Next item. One row has blank names that sum
// to 0.
void TestNumerologyWindows::nextShowsReport_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<int>("number");

    QTest::newRow("JOHN SMITH, button") << "JOHN"
                                        << ""
                                        << "SMITH" << false << 2;
    QTest::newRow("JOHN SMITH, menu") << "JOHN"
                                      << ""
                                      << "SMITH" << true << 2;
    QTest::newRow("ADAM LEE") << "ADAM"
                              << ""
                              << "LEE" << false << 11;
    QTest::newRow("MARY ANN LEE") << "MARY"
                                  << "ANN"
                                  << "LEE" << true << 6;
    // Blank names pass validation and count nothing, so the result is the report for 0, which has
    // no paragraph.
    QTest::newRow("names of blanks") << " "
                                     << ""
                                     << "  " << false << 0;
}

void TestNumerologyWindows::nextShowsReport()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(bool, fromMenu);
    QFETCH(int, number);

    InnerDreamsNumberWindow *w = openInput();
    w->txtFirstName->setText(first);
    w->txtMiddleName->setText(middle);
    w->txtLastName->setText(last);
    if (fromMenu)
        w->mnuNext->trigger();
    else
        QTest::mouseClick(w->cmdNext, Qt::LeftButton);

    InnerDreamsResultWindow *r = resultWindow();
    QVERIFY(r);
    QCOMPARE(r->objectName(), QStringLiteral("frmInnerDrmOrPerNoDisplay"));
    QCOMPARE(r->windowTitle(), QStringLiteral("Lune Inner Dreams Number"));
    QCOMPARE(r->cmdback->text(), QStringLiteral("&Back"));
    QVERIFY(r->isShown());
    // Next hides the input window rather than closing it, and the welcome screen stays hidden.
    QVERIFY(!w->isShown());
    QVERIFY(!host->welcome);

    const QString report = r->report();
    QVERIFY(
        report.startsWith(QStringLiteral("Your Inner Dreams Number is: %1\r\n\r\n").arg(number)));
    QCOMPARE(report, BuildInnerDreamsReport(number));
    // Shown from the top, read-only, with a vertical scroll bar.
    QCOMPARE(r->txtDisplay->textCursor().position(), 0);
    // Together with the caret at position 0 above, this shows the report opens at its first line
    // in a box the user cannot edit.
    QVERIFY(r->txtDisplay->isReadOnly());
    QCOMPARE(r->txtDisplay->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // One block per CR LF plus one shows that each CR LF became a single line break in the box.
    QCOMPARE(r->txtDisplay->document()->blockCount(), report.count(QLatin1String("\r\n")) + 1);
    QCOMPARE(r->frameWindow()->y(), 0);
    QCOMPARE(r->frameWindow()->x(), (screenWidthPx() - r->frameWindow()->width()) / 2);
}

void TestNumerologyWindows::backKeepsEntriesAndNextStartsAfresh()
{
    InnerDreamsNumberWindow *w = openInput();
    selectDate(w, QStringLiteral("31"), QStringLiteral("May"), QStringLiteral("1977"));
    pressNext(w, QStringLiteral("JOHN"), QStringLiteral("PAUL"), QStringLiteral("SMITH"));
    InnerDreamsResultWindow *r = resultWindow();
    QVERIFY(r);
    // The QPointer becomes null once the frame is destroyed. This shows that Back destroys the old
    // result window rather than hiding it.
    QPointer<QWidget> firstFrame = r->frameWindow();

    QTest::mouseClick(r->cmdback, Qt::LeftButton);
    flushDeletes();
    QVERIFY(!resultWindow());
    QVERIFY(firstFrame.isNull());
    // Back shows the same input window object again, so its boxes and lists still hold what was
    // entered.
    QCOMPARE(inputWindow(), w);
    QVERIFY(w->isShown());
    QVERIFY(!host->welcome);
    QCOMPARE(w->txtFirstName->text(), QStringLiteral("JOHN"));
    QCOMPARE(w->txtMiddleName->text(), QStringLiteral("PAUL"));
    QCOMPARE(w->txtLastName->text(), QStringLiteral("SMITH"));
    QCOMPARE(w->cboDate->currentText(), QStringLiteral("31"));
    QCOMPARE(w->cboMonth->currentText(), QStringLiteral("May"));
    QCOMPARE(w->cboYear->currentText(), QStringLiteral("1977"));

    // A second Next shows only the new report.
    w->txtFirstName->setText(QStringLiteral("ADAM"));
    w->txtMiddleName->clear();
    w->txtLastName->setText(QStringLiteral("LEE"));
    QTest::mouseClick(w->cmdNext, Qt::LeftButton);
    r = resultWindow();
    QVERIFY(r);
    QCOMPARE(r->report(), BuildInnerDreamsReport(11));
    // A count of 1 shows that the new result window did not keep the earlier report.
    QCOMPARE(r->report().count(QStringLiteral("Your Inner Dreams Number is:")), 1);
}

void TestNumerologyWindows::closingResultShowsWelcome()
{
    InnerDreamsNumberWindow *w = openInput();
    pressNext(w, QStringLiteral("JOHN"), QString(), QStringLiteral("SMITH"));
    InnerDreamsResultWindow *r = resultWindow();
    QVERIFY(r);
    QVERIFY(!host->welcome);
    // Closing the frame acts like clicking its close box.
    r->frameWindow()->close(); // the close box
    flushDeletes();
    // The welcome screen returns even though the input window is still loaded.
    QVERIFY(host->welcome);
    QVERIFY(!resultWindow());
    // The input window stays loaded but hidden.
    QCOMPARE(inputWindow(), w);
    QVERIFY(!w->isShown());
}

void TestNumerologyWindows::closingInputShowsWelcome_data()
{
    // Both ways of closing must unload the input window and bring back the welcome screen.
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("close box") << false;
}

void TestNumerologyWindows::closingInputShowsWelcome()
{
    QFETCH(bool, byMenu);
    InnerDreamsNumberWindow *w = openInput();
    QVERIFY(!host->welcome);
    if (byMenu)
        w->mnuExit->trigger();
    else
        w->frameWindow()->close();
    flushDeletes();
    QVERIFY(host->welcome);
    // Unlike closing the result window, closing the input window unloads it, so the lookup finds
    // nothing.
    QVERIFY(!inputWindow());
}

void TestNumerologyWindows::clipboardEmptiedWhenReportShown()
{
    InnerDreamsNumberWindow *w = openInput();
    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    QCOMPARE(clipboardText(), QStringLiteral("copied elsewhere"));
    pressNext(w, QStringLiteral("JOHN"), QString(), QStringLiteral("SMITH"));
    QVERIFY(resultWindow());
    // Text copied before Next is gone once the report appears.
    QVERIFY(clipboardText().isEmpty());

    // A click into the text after copying something else empties it again.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied again"));
    // The click goes to the text box's viewport, which is where its mouse events arrive.
    QTest::mouseClick(resultWindow()->txtDisplay->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(clipboardText().isEmpty());
}

void TestNumerologyWindows::clipboardEmptiedByPointer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("buttons");
    // Rows cover a press, a release, a double click, a plain move and a right-button press. Any
    // one of them alone must empty the clipboard.
    QTest::newRow("press") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton);
    // A release carries no held buttons, because the button is already up.
    QTest::newRow("release") << int(QEvent::MouseButtonRelease) << int(Qt::NoButton);
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton);
    QTest::newRow("move, no button") << int(QEvent::MouseMove) << int(Qt::NoButton);
    QTest::newRow("right press") << int(QEvent::MouseButtonPress) << int(Qt::RightButton);
}

void TestNumerologyWindows::clipboardEmptiedByPointer()
{
    QFETCH(int, type);
    QFETCH(int, buttons);
    InnerDreamsNumberWindow *w = openInput();
    pressNext(w, QStringLiteral("JOHN"), QString(), QStringLiteral("SMITH"));
    InnerDreamsResultWindow *r = resultWindow();
    QVERIFY(r);
    const QString before = r->report();

    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    QWidget *viewport = r->txtDisplay->viewport();
    const QPointF pos(30, 30);
    // A move carries no button. The other events use the left button unless the row holds the
    // right one.
    const Qt::MouseButton button = type == QEvent::MouseMove
        ? Qt::NoButton
        : (buttons == int(Qt::RightButton) ? Qt::RightButton : Qt::LeftButton);
    // The event is built by hand and sent straight to the viewport, so each row delivers exactly
    // one event of its type with the given button state.
    QMouseEvent event(QEvent::Type(type), pos, viewport->mapToGlobal(pos), button,
                      Qt::MouseButtons(buttons), Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
    QVERIFY(clipboardText().isEmpty());
    // The event must not alter the report shown.
    QCOMPARE(r->report(), before);
}

void TestNumerologyWindows::helpMenuOpensPages_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("address");
    // Expected addresses come from the address functions themselves, so the rows do not depend on
    // their text.
    QTest::newRow("Online Help") << "mnuOnline" << HelpPageAddress();
    QTest::newRow("Visit Us Online") << "mnuVisit" << HomePageAddress();
    QTest::newRow("Check for Software Update") << "mnuUpdate" << DownloadPageAddress();
}

void TestNumerologyWindows::helpMenuOpensPages()
{
    QFETCH(QString, item);
    QFETCH(QString, address);
    InnerDreamsNumberWindow *w = openInput();
    auto *action = w->findChild<QAction *>(item);
    QVERIFY(action);
    action->trigger();
    // The fake records the address instead of opening it. Exactly one address is opened, with no
    // message box and the window left shown.
    QCOMPARE(fake->opened, QStringList({address}));
    QVERIFY(fake->shown.isEmpty());
    QVERIFY(w->isShown());
}

void TestNumerologyWindows::helpMenuShowsAbout()
{
    InnerDreamsNumberWindow *w = openInput();
    // The callback runs on the modal box when it appears and closes it, so trigger() can return.
    // The name compared below is the one ModalAnswer reports for that box.
    ModalAnswer about([](QWidget *box) { box->close(); });
    w->mnuAbout->trigger();
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    QVERIFY(w->isShown());
}

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so the widgets run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A full QApplication is needed because these tests create widgets. Running the object through
    // qExec keeps the usual test command-line options.
    QApplication app(argc, argv);
    TestNumerologyWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_numerologywindows.moc"
