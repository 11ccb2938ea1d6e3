// The journal window through its widgets: controls and menus, the tree built from
// fixture journals, the editor's states, saving, updating and deleting entries, the
// question about unsaved changes, store failures and damaged journals.

#include "journal/datepicker.h"
#include "journal/journalentry.h"
#include "journal/journaltree.h"
#include "journal/journalwindow.h"

#include "data/store.h"
#include "journalfixture.h"
#include "journalsession.h"
#include "platform/twips.h"
#include "shell/reminder.h"
#include "shell/shell.h"
#include "storebuilder.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using namespace lune;
using journalfixture::Entry;
using journalsession::flushDeletes;

namespace {

// Fixed "today" handed to every session in init. An editor with no entry shown displays it, so the
// expected state strings end in 2026-12-12. A new entry saved without touching the picker gets it,
// which gives node texts such as "(12-12-2026)".
const QDate kToday(2026, 12, 12);
// Short alias for the unsaved-changes question, used in the expected message lists of
// unsavedNewEntryAsks.
const QString kSaveChanges = journal::kSaveChangesQuestion;

// Looks the window up by its registered name on each call. The result is null once the window has
// been unloaded and deleted, or if the object found is not a JournalWindow, so the closing tests
// use it to prove the window is gone.
JournalWindow *journalWindow()
{
    return qobject_cast<JournalWindow *>(ProgramWindows::find(kJournalWindowName));
}

// The three entries most tests start from.
std::vector<Entry> threeEntries()
{
    // Ids 1 to 3, with ~1 and ~2 in March 2011 and ~3 in August 2012. The first entry a test saves
    // therefore comes back as id 4 and node "~4".
    return {{1, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("I flew.")},
            {2, 2011, 3, 20, QStringLiteral("Falling"), QStringLiteral("I fell.")},
            {3, 2012, 8, 1, QStringLiteral("Sea"), QStringLiteral("Waves.")}};
}

// Hashes the journal file before and after a failed open to show the failure left the bytes alone.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened hashes to an empty array. A journal that is missing before and
    // after therefore compares equal.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads the whole file into memory and returns its SHA-256 digest.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each test slot runs against a fresh JournalSession built by init and torn down by cleanup. The
// private helpers reach the window's widgets by object name through m_window, which only open()
// sets.
class TestJournalWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and before every data row, so no row sees
    // another row's journal, fake answers or window.
    void init();
    // Runs after each test function or data row, even when a check in it failed.
    void cleanup();

    void controlsAndCaptions();
    void menus();
    // Every slot ending in _data feeds the slot of the same name. Qt Test runs that slot once per
    // row added here.
    void helpMenuAndLinkOpenPages_data();
    void helpMenuAndLinkOpenPages();
    void loadingPlacesAndPrepares();
    void reminderRunsOnLoad();

    void emptyJournalShowsRootAlone();
    void treeShowsTheJournal();
    void arrangeByToggles();
    void closingShowsWelcome_data();
    void closingShowsWelcome();

    void stateTable_data();
    void stateTable();
    void validationShowsOneMessage_data();
    void validationShowsOneMessage();

    void newEntryOn29February();
    void storedDateShownWhateverLocale_data();
    void storedDateShownWhateverLocale();
    void deleteSelectsNearestSurvivor_data();
    void deleteSelectsNearestSurvivor();
    void deleteAnsweredNoKeepsAll();
    void deleteKeyOnlyWhenDeleteIsOffered();

    void updateWritesTheShownEntry();
    void newThenStoredEntryUpdatesIt();
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void unsavedNewEntryAsks_data();
    void unsavedNewEntryAsks();
    void cleanEditorNeverAsks_data();
    void cleanEditorNeverAsks();
    void clickOnTheEditedEntryKeepsEdits();
    void cancelDiscardsWithoutAsking();

    void storeFailureKeepsTheEdit_data();
    void storeFailureKeepsTheEdit();
    void damagedJournal_data();
    void damagedJournal();

    void textsStoredExactly_data();
    void textsStoredExactly();
    void foreignRowSurvivesUpdate();
    void editedTextKeepsItsLineEnds_data();
    void editedTextKeepsItsLineEnds();
    void longTextRoundTrip();
    void editorWrapsAndUndoes();
    void keyboardSelectionShowsEntry();

private:
    // Must be called before any widget helper: init leaves m_window null, and every helper
    // dereferences it.
    JournalWindow *open();
    template<typename T> T *child(const char *name) const
    {
        // The lookup is by object name only. A wrong name or a widget of another type makes the
        // helpers below dereference whatever namedChild returns.
        return journalsession::namedChild<T>(m_window, name);
    }
    // The tree of journal nodes. Keys are "MyDreams" for the root, "_YYYY" for a year, "_YYYY_M"
    // for a month and "~ID" for an entry.
    QTreeView *tree() const { return child<QTreeView>("tvDreams"); }
    // node(key) maps a key to its model index. The tree view, not the model, reports whether that
    // index is expanded.
    bool expanded(const QString &key) const { return tree()->isExpanded(m_window->node(key)); }
    bool selected(const QString &key) const
    {
        // Asks the view's selection model, so it reflects what the user sees selected rather than
        // the window's own selectedKey().
        return tree()->selectionModel()->isSelected(m_window->node(key));
    }
    // The node's display text, for example "Flying (3-7-2011)" for an entry or "March" for a
    // month.
    QString nodeText(const QString &key) const { return m_window->node(key).data().toString(); }
    QString parentKey(const QString &key) const
    {
        // Key of the node one level up, for example "_2011_3" for "~1". A top-level node's parent
        // is invalid, so the result is then empty.
        return m_window->node(key).parent().data(kNodeKeyRole).toString();
    }
    // False once the node has been removed from the tree, for example after a delete.
    bool has(const QString &key) const { return m_window->node(key).isValid(); }
    QLineEdit *nameBox() const { return child<QLineEdit>("txtJournalName"); }
    QPlainTextEdit *textBox() const { return child<QPlainTextEdit>("rtbJournalText"); }
    DatePicker *picker() const { return child<DatePicker>("ucDTP"); }
    QPushButton *pushButton(const char *name) const { return child<QPushButton>(name); }

    // Goes through the shared session helper, so a click here behaves the same in every test.
    void clickNode(const QString &key);
    // As if the user replaced the text (a paste).
    void typeText(const QString &text);
    // Interprets one step string of the little script language used by the data-driven tests.
    void runStep(const QString &step);
    // Renders the buttons, editor fields and selection as one comparable line.
    QString state() const;
    // Lists a node's direct children in model order, space separated.
    QString childKeys(const QString &key) const;

    // Owns the fake platform, the host and the temporary directory. fake, host and dir below
    // borrow from it and dangle once cleanup resets it.
    std::unique_ptr<journalsession::JournalSession> session;
    // Records every message shown and every address opened. It answers questions from its answers
    // queue, so each test pushes the answer before the action that asks.
    FakePlatform *fake = nullptr;
    TestHost *host = nullptr;
    QTemporaryDir *dir = nullptr;
    // Full path of the journal store inside the session's temporary directory. Fixtures write to
    // it before open() and read it back after actions.
    QString journal;
    JournalWindow *m_window = nullptr;
};

void TestJournalWindow::init()
{
    // Built on kToday, so reminders and default dates do not depend on the real clock.
    session = std::make_unique<journalsession::JournalSession>(kToday);
    // Stops this test at once if the session could not set itself up; nothing below would be
    // meaningful.
    QVERIFY(session->isValid());
    fake = session->fake;
    host = session->host.get();
    dir = session->dir.get();
    // The journal file lives in the session's directory. Every test starts from no journal until a
    // fixture writes one.
    journal = session->path(data::kJournalFile);
    // Reset because a previous test's window belongs to the previous session.
    m_window = nullptr;
}

void TestJournalWindow::cleanup()
{
    // Destroys the session and with it the window, host, fake and temporary files. Each test
    // begins from nothing.
    session.reset();
}

// The launcher's "Dream Interpretation" sequence.
JournalWindow *TestJournalWindow::open()
{
    // The welcome screen is hidden as the window opens. The closing tests check that it comes back
    // afterwards.
    host->setWelcomeVisible(false);
    // Creates the window under its registered name, or returns the one already registered.
    // journalWindow() finds it later under the same name.
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    QWidget *frame = w->frameWindow();
    // Centres the frame horizontally at the top of the screen: a 1920 px screen and an 800 px
    // frame give x = 560, y = 0.
    frame->move((screenWidthPx() - frame->width()) / 2, 0);
    w->resizeOuter(twipsToPx(kJournalWindowWidth), twipsToPx(kJournalWindowHeight));
    // Makes this the active sub-window and the application's active window, so keyboard focus,
    // shortcuts and key events reach its widgets.
    host->area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(frame));
    QApplication::setActiveWindow(&host->area);
    // Remembered so the helpers can find widgets. Until this line they would dereference null.
    m_window = w;
    return w;
}

void TestJournalWindow::clickNode(const QString &key)
{
    journalsession::clickNode(m_window, key);
}

void TestJournalWindow::typeText(const QString &text)
{
    // Selects everything first, so the insert replaces the whole text in one edit. Multi-line and
    // megabyte texts then go in without one key event per character; an empty text simply clears
    // the box.
    textBox()->selectAll();
    textBox()->insertPlainText(text);
}

// One step of a scripted session: click:KEY, new, name:TEXT, text:TEXT, date:YYYY-MM-DD,
// save, delete:yes|no (the button), deletekey[:yes|no] (released in the tree), cancel.
void TestJournalWindow::runStep(const QString &step)
{
    // The verb is what precedes the first colon. The argument is everything after it, colons
    // included, so "date:2012-02-29" keeps the whole date. A step with no colon, such as
    // "deletekey", gets an empty argument.
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("click")) {
        // The click goes through the window's own tree handling, so any unsaved-changes question
        // is asked here.
        clickNode(arg);
    } else if (verb == QLatin1String("new")) {
        pushButton("cmdNewJournal")->click();
    } else if (verb == QLatin1String("name")) {
        // Select-all and then typing replaces the name as a user would, through real key events.
        // "name:   " thus leaves exactly three spaces in the box.
        nameBox()->selectAll();
        QTest::keyClicks(nameBox(), arg);
    } else if (verb == QLatin1String("text")) {
        typeText(arg);
    } else if (verb == QLatin1String("date")) {
        // The date is set straight on the picker, skipping its year, month and day lists.
        picker()->setValue(QDate::fromString(arg, Qt::ISODate));
    } else if (verb == QLatin1String("save")) {
        pushButton("cmdSave")->click();
    } else if (verb == QLatin1String("delete") || verb == QLatin1String("deletekey")) {
        // The answer is queued before the button or key, because the fake answers the delete
        // question from the queue when it is asked. A bare "deletekey" queues nothing, for cases
        // where no question is expected.
        if (arg == QLatin1String("yes"))
            fake->answers.push_back(MsgAnswer::Yes);
        else if (arg == QLatin1String("no"))
            fake->answers.push_back(MsgAnswer::No);
        // The button path and the key path share the queued answer. The key is sent as a release
        // on the tree, which is the event the delete-key tests rely on.
        if (verb == QLatin1String("delete"))
            pushButton("cmdDelete")->click();
        else
            QTest::keyRelease(tree(), Qt::Key_Delete);
    } else if (verb == QLatin1String("cancel")) {
        pushButton("cmdCancel")->click();
    } else {
        // A misspelt step fails the row instead of being skipped silently.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// The editor's visible state in one line.
QString TestJournalWindow::state() const
{
    // Maps an enabled widget to "1" and a disabled one to "0", as in "new=1".
    auto on = [](QWidget *w) { return w->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"); };
    const bool nameOn = nameBox()->isEnabled();
    const bool textOn = textBox()->isEnabled();
    // The picker exposes its own Enabled() and Value(); this reads its state rather than
    // QWidget's.
    const bool dateOn = picker()->Enabled();
    // "mixed" marks the case where name, text and date disagree, so a partly enabled editor cannot
    // pass as on or off.
    QString editor = QStringLiteral("mixed");
    if (nameOn && textOn && dateOn)
        editor = QStringLiteral("on");
    else if (!nameOn && !textOn && !dateOn)
        editor = QStringLiteral("off");
    // The Save caption is included with its & mnemonic, because it changes between "S&ave/Update
    // Journal", "S&ave" and "Upd&ate". The name and text are quoted so that blanks stay visible.
    return QStringLiteral("new=%1 save=%2:%3 del=%4 cancel=%5 | %6 '%7' '%8' %9 | sel=%10")
        .arg(on(pushButton("cmdNewJournal")), on(pushButton("cmdSave")),
             pushButton("cmdSave")->text(), on(pushButton("cmdDelete")),
             on(pushButton("cmdCancel")), editor, nameBox()->text(), textBox()->toPlainText(),
             picker()->Value().toString(Qt::ISODate))
        .arg(m_window->selectedKey());
}

QString TestJournalWindow::childKeys(const QString &key) const
{
    QStringList keys;
    // node() gives an invalid index for an unknown key.
    const QModelIndex index = m_window->node(key);
    const QAbstractItemModel *model = tree()->model();
    // The validity check stops an unknown key from listing the top-level rows, since an invalid
    // index stands for the model's root. Such a key gives an empty string instead.
    for (int i = 0; index.isValid() && i < model->rowCount(index); ++i)
        keys << model->index(i, 0, index).data(kNodeKeyRole).toString();
    // For example "_2011_2 _2011_3 _2011_10" for a year, or "~45 ~44" for a month.
    return keys.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------

void TestJournalWindow::controlsAndCaptions()
{
    // An empty but valid journal, so the window loads without any error message.
    journalfixture::makeJournal(journal);
    open();
    // The window keeps the object name, and the frame the caption, that the other tests and
    // helpers look for.
    QCOMPARE(m_window->objectName(), QStringLiteral("frmDreamInterpretationMain"));
    QCOMPARE(m_window->frameWindow()->windowTitle(),
             QStringLiteral("Lune Dream Interpretation Software"));

    // Each row gives the object name, the exact class and, for buttons and labels, the caption
    // with its & mnemonic. The caption is ignored for other widgets.
    const struct
    {
        const char *name;
        const char *className;
        QString caption;
    } controls[] = {
        {"tvDreams", "QTreeView", QString()},
        {"Check1", "QCheckBox", QStringLiteral("Arrange by Name")},
        {"Label1", "QLabel", QStringLiteral("Journal Name: ")},
        {"txtJournalName", "QLineEdit", QString()},
        {"Label2", "QLabel", QStringLiteral("Journal Date:")},
        {"ucDTP", "lune::DatePicker", QString()},
        {"rtbJournalText", "QPlainTextEdit", QString()},
        {"cmdNewJournal", "QPushButton", QStringLiteral("Start &New Journal")},
        {"cmdSave", "QPushButton", QStringLiteral("S&ave/Update Journal")},
        {"cmdDelete", "QPushButton", QStringLiteral("&Delete Journal")},
        {"cmdCancel", "QPushButton", QStringLiteral("&Cancel")},
        {"cmdAnalyze", "QPushButton", QStringLiteral("&Analyze This Dream")},
        {"lvKeywords", "QTreeWidget", QString()},
        {"cmdKeywordEditor", "QPushButton", QStringLiteral("Keyword Editor")},
        {"Command1", "QPushButton", QStringLiteral("Update Dream Dictionary")},
        {"cmdPrint", "QPushButton", QStringLiteral("&Print")},
        {"Label5", "QLabel",
         QStringLiteral("Click here to download the latest Dream Keywords Database")},
        {"cmdNav", "QPushButton", QStringLiteral("Exit")},
    };
    // className() comes from the meta-object, so a subclass or a different widget type fails the
    // comparison even if findChild would accept it.
    for (const auto &c : controls) {
        QWidget *w = m_window->findChild<QWidget *>(QString::fromLatin1(c.name));
        QVERIFY2(w, c.name);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()),
                 QString::fromLatin1(c.className));
        // QCheckBox derives from QAbstractButton, so the check box's caption is compared here as
        // well.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), c.caption);
        else if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), c.caption);
    }
    // The keyword list has two header columns, Keywords and Meaning.
    auto *list = child<QTreeWidget>("lvKeywords");
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Keywords"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Meaning"));
    // Unchecked means entries are arranged by date, the state SortByDate() reports as true.
    QVERIFY(!child<QCheckBox>("Check1")->isChecked());

    // After loading nothing is selected, the editor is off and only New is enabled.
    QCOMPARE(state(),
             QStringLiteral("new=1 save=0:S&ave/Update Journal del=0 cancel=0 | off '' '' "
                            "2026-12-12 | sel="));
}

void TestJournalWindow::menus()
{
    journalfixture::makeJournal(journal);
    open();
    // The menu bar must hold exactly File, Journal and Help, in that order.
    auto *bar = child<QMenuBar>("menuBar");
    QVERIFY(bar);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList {"&File", "&Journal", "&Help"}));

    // Each action becomes "objectName=text", with "-" for a separator, so order, names and
    // captions are all checked at once.
    auto items = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->objectName() + QLatin1Char('=')
                    + (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    QCOMPARE(
        items(child<QMenu>("mnuFile")),
        (QStringList {"mnuImport=&Update Dream Dictionary", "mnuFileSep=-", "mnuExit1=&Exit"}));
    QCOMPARE(items(child<QMenu>("mnuHelp")),
             (QStringList {"mnuOnline=&Online Help", "mnuVisit=&Visit Us Online", "mnuHelpSep1=-",
                           "mnuUpdate=Check for Software &Update", "mnuHelpSep2=-",
                           "mnuAbout=&About Software"}));

    // The journal's own tools, each with a shortcut of its own that no Alt mnemonic
    // of the window and no editing key uses.
    auto *journalMenu = child<QMenu>("mnuJournal");
    QCOMPARE(items(journalMenu),
             (QStringList {"mnuFind=&Find in Journal", "mnuSymbols=Dream &Symbols...",
                           "mnuExport=&Export Journal...", "mnuJournalSep=-",
                           "mnuBackup=&Back Up Journal...", "mnuRestore=&Restore Journal..."}));
    // Separators are skipped, so the five shortcuts line up with the five tools in menu order.
    QStringList shortcuts;
    for (QAction *a : journalMenu->actions())
        if (!a->isSeparator())
            shortcuts << a->shortcut().toString();
    QCOMPARE(shortcuts,
             (QStringList {"Ctrl+Shift+F", "Ctrl+Shift+Y", "Ctrl+Shift+E", "Ctrl+Shift+B",
                           "Ctrl+Shift+R"}));
    QSet<QKeySequence> taken;
    const auto all = m_window->findChildren<QAction *>();
    for (QAction *a : all)
        for (const QKeySequence &k : a->shortcuts())
            QVERIFY2(!taken.contains(k), qPrintable(k.toString()));
    // Collects every shortcut of every action in the window for the button check below.
    for (QAction *a : all)
        for (const QKeySequence &k : a->shortcuts())
            taken.insert(k);
    const auto buttons = m_window->findChildren<QAbstractButton *>();
    // A button's shortcut is its Alt mnemonic from the & in its caption. Buttons without one have
    // an empty sequence and are allowed.
    for (QAbstractButton *b : buttons)
        QVERIFY2(!taken.contains(b->shortcut()) || b->shortcut().isEmpty(),
                 qPrintable(b->objectName()));
}

void TestJournalWindow::helpMenuAndLinkOpenPages_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("address");
    // The empty address column makes the test use HelpPageAddress() when it runs.
    QTest::newRow("online help") << "mnuOnline"
                                 << QString(); // the guide; its address is the shell's
    // The Visit and Update items, and the Label5 link, must each open the given address and
    // nothing else.
    QTest::newRow("visit us") << "mnuVisit" << HomePageAddress();
    QTest::newRow("update") << "mnuUpdate" << DownloadPageAddress();
    QTest::newRow("Label5") << "Label5" << DownloadPageAddress();
}

void TestJournalWindow::helpMenuAndLinkOpenPages()
{
    QFETCH(QString, what);
    QFETCH(QString, address);
    journalfixture::makeJournal(journal);
    open();
    // Fills in the help address for the row that left it empty.
    if (address.isEmpty())
        address = HelpPageAddress();
    // Label5 is clicked with the mouse at its centre, as a user would. The other rows trigger
    // their named menu action directly.
    if (what == QLatin1String("Label5")) {
        auto *link = child<QLabel>("Label5");
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    } else {
        m_window->findChild<QAction *>(what)->trigger();
    }
    // Exactly one address is opened, and it is the expected one.
    QCOMPARE(fake->opened, QStringList {address});
}

void TestJournalWindow::loadingPlacesAndPrepares()
{
    journalfixture::makeJournal(journal);
    open();
    QWidget *frame = m_window->frameWindow();
    // The frame's final size and centred top position after open().
    QCOMPARE(frame->size(), QSize(twipsToPx(12000), twipsToPx(7770)));
    QCOMPARE(frame->pos(), QPoint((screenWidthPx() - frame->width()) / 2, 0));
    // The meaning column runs 350 twips past the list's edge; the first keeps its width.
    auto *list = child<QTreeWidget>("lvKeywords");
    QCOMPARE(list->columnWidth(0), twipsToPx(2100));
    // The Meaning column is the list's width, minus the first column, plus 350 twips. With a 400
    // px list and a 140 px first column it is 260 px plus the 350-twip overhang.
    QCOMPARE(list->columnWidth(1), list->width() - list->columnWidth(0) + twipsToPx(350));
    // The filter offered when importing a keywords update file.
    QCOMPARE(m_window->updateFileFilter(), QStringLiteral("Dream Keywords Update Files | *.udj"));
    // Loading leaves the tree arranged by date.
    QVERIFY(m_window->SortByDate());
    // open() hid the welcome screen, and loading must not bring it back.
    QVERIFY(!host->welcomeVisible());
    // No setting is seeded, so loading shows no message of any kind.
    QVERIFY(fake->shown.isEmpty());
}

void TestJournalWindow::reminderRunsOnLoad()
{
    journalfixture::makeJournal(journal, threeEntries());
    // Sets the last reminder to thirty days before kToday, so loading has a reminder to give.
    fake->settings.insert(kReminderSettingKey, reminderValue(kToday.addDays(-30)));
    open();
    // The reminder is one message. Its setting is rewritten to today's value, so it will not
    // repeat on the next load.
    QCOMPARE(fake->shown.size(), 1);
    QVERIFY(fake->shown[0].text.startsWith(QStringLiteral("There maybe an update")));
    QCOMPARE(fake->settings.value(kReminderSettingKey), reminderValue(kToday));
    // The tree is there all the same.
    QVERIFY(has(QStringLiteral("~3")));
}

// A journal with no entries.
void TestJournalWindow::emptyJournalShowsRootAlone()
{
    journalfixture::makeJournal(journal);
    open();
    const QAbstractItemModel *model = tree()->model();
    // Only the root node, captioned "My Dreams", with no year nodes under it.
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(root.data().toString(), QStringLiteral("My Dreams"));
    QCOMPARE(root.data(kNodeKeyRole).toString(), QStringLiteral("MyDreams"));
    QCOMPARE(model->rowCount(root), 0);
    // The root starts expanded and nothing is selected.
    QVERIFY(tree()->isExpanded(root));
    QVERIFY(!tree()->selectionModel()->hasSelection());
}

void TestJournalWindow::treeShowsTheJournal()
{
    // Ids 44 and 45 in February, 42 in March and 43 in October, all 2011. This checks both the
    // month order and the order within a month.
    journalfixture::makeJournal(journal,
                                {{42, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("x")},
                                 {43, 2011, 10, 2, QStringLiteral("Late"), QStringLiteral("x")},
                                 {44, 2011, 2, 10, QStringLiteral("Ten"), QStringLiteral("x")},
                                 {45, 2011, 2, 2, QStringLiteral("Two"), QStringLiteral("x")}});
    open();
    const QModelIndex entry = m_window->node(QStringLiteral("~42"));
    QVERIFY(entry.isValid());
    // Entry text is the name, then month-day-year without zero padding.
    QCOMPARE(entry.data().toString(), QStringLiteral("Flying (3-7-2011)"));
    // Entries hang under month nodes, months under year nodes, and years under the root.
    QCOMPARE(entry.parent().data(kNodeKeyRole).toString(), QStringLiteral("_2011_3"));
    QCOMPARE(entry.parent().data().toString(), QStringLiteral("March"));
    QCOMPARE(entry.parent().parent().data(kNodeKeyRole).toString(), QStringLiteral("_2011"));
    QCOMPARE(entry.parent().parent().data().toString(), QStringLiteral("2011"));
    QCOMPARE(entry.parent().parent().parent(), tree()->model()->index(0, 0));
    QVERIFY(!entry.parent().parent().parent().parent().isValid());

    // Months are ordered by number, so October's "_2011_10" comes last even though its key would
    // sort before "_2011_2" as text.
    QCOMPARE(childKeys(QStringLiteral("_2011")), QStringLiteral("_2011_2 _2011_3 _2011_10"));
    // Within a month entries follow their date: the 2nd (~45) comes before the 10th (~44).
    QCOMPARE(childKeys(QStringLiteral("_2011_2")), QStringLiteral("~45 ~44"));

    // Pictures 1 to 4 by level, and only the root open.
    const QString keys[] = {QStringLiteral("MyDreams"), QStringLiteral("_2011"),
                            QStringLiteral("_2011_3"), QStringLiteral("~42")};
    // Depth 0 to 3 carries pictures 1 to 4 in kNodePictureRole. Each has a non-null 16 px icon,
    // and only the root, at depth 0, starts expanded.
    for (int i = 0; i < 4; ++i) {
        const QModelIndex n = m_window->node(keys[i]);
        QCOMPARE(n.data(kNodePictureRole).toInt(), i + 1);
        const QIcon icon = n.data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.pixmap(16, 16).isNull());
        QCOMPARE(tree()->isExpanded(n), i == 0);
    }
    // Four different pictures.
    QSet<qint64> pictures;
    // Counts distinct pixmap cache keys, one per level; all four must differ.
    for (const QString &k : keys)
        pictures.insert(
            m_window->node(k).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).cacheKey());
    QCOMPARE(pictures.size(), 4);
    QVERIFY(!tree()->selectionModel()->hasSelection());
}

void TestJournalWindow::arrangeByToggles()
{
    // Two December 2010 entries named so that name order, Apple then Zebra, is the reverse of date
    // order, ~1 then ~2.
    journalfixture::makeJournal(journal,
                                {{1, 2010, 12, 1, QStringLiteral("Zebra"), QStringLiteral("x")},
                                 {2, 2010, 12, 20, QStringLiteral("Apple"), QStringLiteral("x")},
                                 {3, 2009, 5, 5, QStringLiteral("Old"), QStringLiteral("x")}});
    open();
    auto *check = child<QCheckBox>("Check1");
    QCOMPARE(childKeys(QStringLiteral("_2010_12")), QStringLiteral("~1 ~2"));

    // Checking the box switches to name order and the caption to "Arrange by Date", which is the
    // option the box now offers.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    QVERIFY(check->isChecked());
    QCOMPARE(check->text(), QStringLiteral("Arrange by Date"));
    QVERIFY(!m_window->SortByDate());
    // Within the month, name order puts Apple (~2) first. Years stay in ascending order, and the
    // rebuilt tree leaves _2010 collapsed.
    QCOMPARE(childKeys(QStringLiteral("_2010_12")), QStringLiteral("~2 ~1"));
    QCOMPARE(childKeys(QStringLiteral("MyDreams")), QStringLiteral("_2009 _2010"));
    QVERIFY(!expanded(QStringLiteral("_2010")));

    // Unchecking restores date order and the "Arrange by Name" caption.
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    QVERIFY(!check->isChecked());
    QCOMPARE(check->text(), QStringLiteral("Arrange by Name"));
    QVERIFY(m_window->SortByDate());
    QCOMPARE(childKeys(QStringLiteral("_2010_12")), QStringLiteral("~1 ~2"));
}

void TestJournalWindow::closingShowsWelcome_data()
{
    QTest::addColumn<QString>("how");
    // Three ways out: the Exit button, File > Exit, and the frame's close box.
    QTest::newRow("Exit button") << "cmdNav";
    QTest::newRow("File Exit") << "mnuExit1";
    QTest::newRow("close box") << "frame";
}

void TestJournalWindow::closingShowsWelcome()
{
    QFETCH(QString, how);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    QVERIFY(!host->welcomeVisible());
    if (how == QLatin1String("cmdNav"))
        pushButton("cmdNav")->click();
    else if (how == QLatin1String("mnuExit1"))
        m_window->findChild<QAction *>(how)->trigger();
    else
        m_window->frameWindow()->close();
    // Needed before journalWindow() can report the window gone.
    flushDeletes();
    // After any of the three, with nothing unsaved, the window is gone, the welcome screen is back
    // and no question was asked.
    QVERIFY(!journalWindow());
    QVERIFY(host->welcomeVisible());
    QVERIFY(fake->shown.isEmpty());
}

void TestJournalWindow::stateTable_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("messages");

    // State right after loading, with no node selected.
    const QString loaded = QStringLiteral(
        "new=1 save=0:S&ave/Update Journal del=0 cancel=0 | off '' '' 2026-12-12 | sel=");
    // State with stored entry ~1 shown: the editor is on, Save reads "Upd&ate", Delete is enabled
    // and Cancel is disabled.
    const QString flying = QStringLiteral(
        "new=1 save=1:Upd&ate del=1 cancel=0 | on 'Flying' 'I flew.' 2011-03-07 | sel=~1");
    // State after New: New is disabled, Save reads "S&ave", Cancel is enabled, and the editor is
    // empty on kToday.
    const QString newEntry
        = QStringLiteral("new=0 save=1:S&ave del=0 cancel=1 | on '' '' 2026-12-12 | sel=");
    const QStringList none;
    // Rows that delete expect this one question among the shown messages.
    const QStringList deleteQuestion {journal::kDeleteQuestion};

    QTest::newRow("window loaded") << QStringList {} << loaded << none;
    QTest::newRow("click on an entry node") << QStringList {"click:~1"} << flying << none;
    // Leaving an entry for a year node turns the editor off. The Save caption stays "Upd&ate"
    // while Save itself is disabled.
    QTest::newRow("click on another node")
        << QStringList {"click:~1", "click:_2011"}
        << "new=1 save=0:Upd&ate del=0 cancel=0 | off '' '' 2026-12-12 | sel=_2011" << none;
    QTest::newRow("click on the root")
        << QStringList {"click:MyDreams"}
        << "new=1 save=0:S&ave/Update Journal del=0 cancel=0 | off '' '' 2026-12-12 | sel=MyDreams"
        << none;
    QTest::newRow("New") << QStringList {"click:~1", "new"} << newEntry << none;
    // A name of spaces is refused with the blank-name message, and the new entry stays open with
    // what was typed.
    QTest::newRow("Save refused by ValidateEntry")
        << QStringList {"new", "name:   ", "text:A dream", "save"}
        << "new=0 save=1:S&ave del=0 cancel=1 | on '   ' 'A dream' 2026-12-12 | sel="
        << QStringList {journal::kNameBlankMessage};
    QTest::newRow("Save with a stored entry shown")
        << QStringList {"click:~1", "save"} << flying << none;
    // The saved entry becomes ~4 and is selected, the editor switches to update mode, and Cancel
    // stays enabled.
    QTest::newRow("Save of a new entry")
        << QStringList {"new", "name:Moon", "text:Silver light", "save"}
        << "new=1 save=1:Upd&ate del=1 cancel=1 | on 'Moon' 'Silver light' 2026-12-12 | sel=~4"
        << none;
    // Deleting ~1 selects its month, since ~2 is still in it, and the editor turns off.
    QTest::newRow("Delete answered Yes")
        << QStringList {"click:~1", "delete:yes"}
        << "new=1 save=1:Upd&ate del=1 cancel=0 | off '' '' 2026-12-12 | sel=_2011_3"
        << deleteQuestion;
    QTest::newRow("Delete answered No")
        << QStringList {"click:~1", "delete:no"} << flying << deleteQuestion;
    // The Delete key with no entry open asks nothing and changes nothing.
    QTest::newRow("Delete key with nothing selected")
        << QStringList {"deletekey"} << loaded << none;
    QTest::newRow("Delete key on a month node")
        << QStringList {"click:_2011_3", "deletekey"}
        << "new=1 save=0:S&ave/Update Journal del=0 cancel=0 | off '' '' 2026-12-12 | sel=_2011_3"
        << none;
    QTest::newRow("Delete key on an entry node")
        << QStringList {"click:~2", "deletekey:yes"}
        << "new=1 save=1:Upd&ate del=1 cancel=0 | off '' '' 2026-12-12 | sel=_2011_3"
        << deleteQuestion;
    QTest::newRow("Cancel after New")
        << QStringList {"new", "name:Draft", "cancel"}
        << "new=1 save=0:S&ave del=0 cancel=0 | off '' '' 2026-12-12 | sel=" << none;
    // Cancel after New leaves the editor off with nothing selected, even though ~3 had been shown.
    QTest::newRow("Cancel with an entry shown")
        << QStringList {"click:~3", "new", "click:~3", "text:Edited", "cancel"}
        << "new=1 save=0:Upd&ate del=0 cancel=0 | off '' '' 2026-12-12 | sel=" << none;
    QTest::newRow("New, then a stored entry")
        << QStringList {"new", "click:~1"}
        << "new=0 save=1:Upd&ate del=1 cancel=1 | on 'Flying' 'I flew.' 2011-03-07 | sel=~1"
        << none;
    // From a New entry, a month node is selected but Save turns off. New stays disabled and Cancel
    // enabled.
    QTest::newRow("New, then a month node")
        << QStringList {"new", "click:_2012_8"}
        << "new=0 save=0:S&ave del=0 cancel=1 | off '' '' 2026-12-12 | sel=_2012_8" << none;
}

void TestJournalWindow::stateTable()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QStringList, messages);
    // Every row starts from the three-entry journal and runs its steps in order.
    journalfixture::makeJournal(journal, threeEntries());
    open();
    for (const QString &step : steps)
        runStep(step);
    // One comparison covers buttons, captions, editor fields, date and selection.
    QCOMPARE(state(), expected);
    QStringList shown;
    for (const auto &m : fake->shown)
        shown << m.text;
    // The shown messages must match exactly and in order; the empty list means no message was
    // shown.
    QCOMPARE(shown, messages);
}

void TestJournalWindow::validationShowsOneMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Both blank still gives only the name message, and focus goes to the name box.
    QTest::newRow("name blank") << ""
                                << "A dream" << journal::kNameBlankMessage << "txtJournalName";
    QTest::newRow("name of spaces") << "    "
                                    << "A dream" << journal::kNameBlankMessage << "txtJournalName";
    QTest::newRow("both blank") << "  "
                                << "  " << journal::kNameBlankMessage << "txtJournalName";
    QTest::newRow("text of spaces") << "Moon"
                                    << "     " << journal::kTextBlankMessage << "rtbJournalText";
    // Line breaks alone count as text, and a tab alone counts as a name. The rule that fails is
    // blank made of spaces, as these rows show.
    QTest::newRow("text of line breaks passes") << "Moon"
                                                << "\n\n"
                                                << QString() << QString();
    QTest::newRow("name of a tab passes") << "\t"
                                          << "x" << QString() << QString();
}

void TestJournalWindow::validationShowsOneMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    journalfixture::makeJournal(journal);
    open();
    // Each row starts a new entry, sets the name directly, replaces the text, and then saves.
    pushButton("cmdNewJournal")->click();
    nameBox()->setText(name);
    typeText(text);
    pushButton("cmdSave")->click();
    const auto rows = journalfixture::readJournal(journal);
    // A row with no message must save exactly one row holding the name and text unchanged.
    if (message.isEmpty()) {
        QVERIFY(fake->shown.isEmpty());
        QCOMPARE(rows.size(), std::size_t(1));
        // The journal started empty, so begin() is the single saved row.
        QCOMPARE(rows.begin()->second.name.toString(), name);
        QCOMPARE(rows.begin()->second.text.toString(), text);
        return;
    }
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, message);
    // A refusal is one OK-only exclamation box with the window's caption. Focus moves to the
    // offending field and nothing is written.
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::Ok);
    QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
             focus);
    QVERIFY(rows.empty());
}

void TestJournalWindow::newEntryOn29February()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    pushButton("cmdNewJournal")->click();
    QTest::keyClicks(nameBox(), QStringLiteral("Leap"));
    typeText(QStringLiteral("An extra day."));
    // Picked in the lists: year, then month, then day.
    auto pick = [](QComboBox *list, const QString &item) {
        const int index = list->findText(item);
        list->setCurrentIndex(index - 1);
        QTest::keyClick(list, Qt::Key_Down);
    };
    // In this order the day is chosen last, after February 2012 is set.
    pick(picker()->findChild<QComboBox *>(QStringLiteral("cboYear")), QStringLiteral("2012"));
    pick(picker()->findChild<QComboBox *>(QStringLiteral("cboMonth")), QStringLiteral("February"));
    pick(picker()->findChild<QComboBox *>(QStringLiteral("cboDate")), QStringLiteral("29"));
    QCOMPARE(picker()->Value(), QDate(2012, 2, 29));
    pushButton("cmdSave")->click();

    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(rows.size(), std::size_t(4));
    // The new row gets id 4. std::map::at throws if the row is missing, which fails the test.
    const Entry &e = rows.at(4);
    QCOMPARE(e.year.toInt(), 2012);
    QCOMPARE(e.month.toInt(), 2);
    QCOMPARE(e.day.toInt(), 29);
    QCOMPARE(nodeText(QStringLiteral("~4")), QStringLiteral("Leap (2-29-2012)"));
    // The entry files under February 2012, a month node created by this save.
    QCOMPARE(parentKey(QStringLiteral("~4")), QStringLiteral("_2012_2"));
    QCOMPARE(nodeText(QStringLiteral("_2012_2")), QStringLiteral("February"));
    QCOMPARE(parentKey(QStringLiteral("_2012_2")), QStringLiteral("_2012"));
    // After the save the new node is selected and both its month and its year are expanded.
    QVERIFY(selected(QStringLiteral("~4")));
    QVERIFY(expanded(QStringLiteral("_2012_2")));
    QVERIFY(expanded(QStringLiteral("_2012")));
    // The entry is now stored, so Save switches to updating it.
    QCOMPARE(pushButton("cmdSave")->text(), QStringLiteral("Upd&ate"));
}

void TestJournalWindow::storedDateShownWhateverLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("july");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << QStringLiteral("July");
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                           << QStringLiteral("July");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("Juli");
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France)
                           << QStringLiteral("juillet");
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("7月");
}

void TestJournalWindow::storedDateShownWhateverLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, july);
    // The month names in the tree and picker follow the default locale. Year, month and day values
    // must not.
    QLocale::setDefault(locale);
    journalfixture::makeJournal(
        journal, {{5, 2011, 7, 3, QStringLiteral("Summer"), QStringLiteral("Hot.")}});
    open();
    QCOMPARE(nodeText(QStringLiteral("_2011_7")), july);
    clickNode(QStringLiteral("~5"));
    auto *month = picker()->findChild<QComboBox *>(QStringLiteral("cboMonth"));
    // July is index 6 in the zero-based month list, whatever its caption in the locale.
    QCOMPARE(month->currentIndex(), 6);
    QCOMPARE(month->currentText(), july);
    QCOMPARE(picker()->findChild<QComboBox *>(QStringLiteral("cboDate"))->currentText(),
             QStringLiteral("3"));
    QCOMPARE(picker()->findChild<QComboBox *>(QStringLiteral("cboYear"))->currentText(),
             QStringLiteral("2011"));
    QCOMPARE(picker()->Value(), QDate(2011, 7, 3));

    // Saved unchanged, the date stays the same.
    pushButton("cmdSave")->click();
    // Saving without changes writes the same 2011-07-03 back.
    const Entry e = journalfixture::readJournal(journal).at(5);
    QCOMPARE(e.year.toInt(), 2011);
    QCOMPARE(e.month.toInt(), 7);
    QCOMPARE(e.day.toInt(), 3);
}

void TestJournalWindow::deleteSelectsNearestSurvivor_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("treeKeys");
    // Journal: ~1, ~2 in March 2011; ~3 in August 2012; ~4 in January 2012.
    QTest::newRow("month kept") << "~1"
                                << "_2011_3" << QStringList {"_2011", "_2011_3", "~2"};
    // Deleting ~3 empties August 2012. The month node goes, and 2012 is selected because ~4 still
    // holds it.
    QTest::newRow("year selected") << "~3"
                                   << "_2012" << QStringList {"_2012", "_2012_1", "~4"};
}

void TestJournalWindow::deleteSelectsNearestSurvivor()
{
    QFETCH(QString, deleted);
    QFETCH(QString, selected);
    QFETCH(QStringList, treeKeys);
    auto entries = threeEntries();
    // Adds ~4 in January 2012 so that 2012 survives the deletion of ~3.
    entries.push_back({4, 2012, 1, 9, QStringLiteral("Snow"), QStringLiteral("Cold.")});
    journalfixture::makeJournal(journal, entries);
    open();
    clickNode(deleted);
    // Yes is queued before the click, so the confirmation is answered as soon as it appears.
    fake->answers.push_back(MsgAnswer::Yes);
    pushButton("cmdDelete")->click();

    // Exactly one message, the Yes/No question.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("Are you sure you want to delete this journal entry ?"));
    QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Question);
    QCOMPARE(m_window->selectedKey(), selected);
    // The surviving node is selected and expanded, the deleted node is gone, and every listed
    // ancestor or sibling remains.
    QVERIFY(expanded(selected));
    QVERIFY(!has(deleted));
    for (const QString &k : treeKeys)
        QVERIFY2(has(k), qPrintable(k));
    // mid(1) drops the "~" to get the row id. Zero rows with that id means the store lost it too.
    QCOMPARE(journalfixture::readJournal(journal).count(deleted.mid(1).toLongLong()),
             std::size_t(0));
}

void TestJournalWindow::deleteAnsweredNoKeepsAll()
{
    journalfixture::makeJournal(journal,
                                {{9, 2020, 1, 1, QStringLiteral("Only"), QStringLiteral("x")}});
    open();
    clickNode(QStringLiteral("~9"));
    // Answering No keeps the row, the node and the editor contents.
    fake->answers.push_back(MsgAnswer::No);
    pushButton("cmdDelete")->click();
    QCOMPARE(journalfixture::readJournal(journal).size(), std::size_t(1));
    QVERIFY(has(QStringLiteral("~9")));
    QCOMPARE(nameBox()->text(), QStringLiteral("Only"));

    // The last entry of the journal goes: the root is selected, alone.
    fake->answers.push_back(MsgAnswer::Yes);
    pushButton("cmdDelete")->click();
    QVERIFY(journalfixture::readJournal(journal).empty());
    QCOMPARE(tree()->model()->rowCount(), 1);
    QCOMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 0);
    QCOMPARE(m_window->selectedKey(), QStringLiteral("MyDreams"));
}

void TestJournalWindow::deleteKeyOnlyWhenDeleteIsOffered()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    // The entry goes behind the window's back: opening it fails and Delete is not offered.
    journalfixture::exec(journal, QStringLiteral("DELETE FROM tblDreams WHERE Id = 2"));
    clickNode(QStringLiteral("~2"));
    // Opening the missing entry reports one critical error. The node stays selected, the editor
    // stays off and Delete stays disabled.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Critical);
    const QString failed = state();
    QCOMPARE(
        failed,
        QStringLiteral(
            "new=1 save=0:S&ave/Update Journal del=0 cancel=0 | off '' '' 2026-12-12 | sel=~2"));

    // Back again, the entry is not deleted by the key while the button is off.
    journalfixture::addEntries(
        journal, {{2, 2011, 3, 20, QStringLiteral("Falling"), QStringLiteral("I fell.")}});
    fake->answers.push_back(MsgAnswer::Yes);
    tree()->setFocus();
    // Delete is still disabled, so the key asks nothing and deletes nothing, even with Yes queued.
    QTest::keyRelease(tree(), Qt::Key_Delete);
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(journalfixture::readJournal(journal).size(), std::size_t(3));
    QCOMPARE(state(), failed);

    // Opened, it is offered for deletion and the key deletes it.
    clickNode(QStringLiteral("~2"));
    QVERIFY(pushButton("cmdDelete")->isEnabled());
    QTest::keyRelease(tree(), Qt::Key_Delete);
    QCOMPARE(fake->shown.size(), 2);
    QCOMPARE(fake->shown[1].text, journal::kDeleteQuestion);
    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(rows.size(), std::size_t(2));
    // Row 2 is gone and the other two remain.
    QVERIFY(!rows.count(2));
}

void TestJournalWindow::updateWritesTheShownEntry()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    clickNode(QStringLiteral("~1"));
    // The name, text and date all change before one Save.
    nameBox()->setText(QStringLiteral("Flying high"));
    typeText(QStringLiteral("Over the town."));
    picker()->setValue(QDate(2013, 5, 4));
    pushButton("cmdSave")->click();

    QVERIFY(fake->shown.isEmpty());
    const auto rows = journalfixture::readJournal(journal);
    // The update rewrites row 1 in place: no new row, and row 2 untouched.
    QCOMPARE(rows.size(), std::size_t(3));
    const Entry &e = rows.at(1);
    QCOMPARE(e.name.toString(), QStringLiteral("Flying high"));
    QCOMPARE(e.text.toString(), QStringLiteral("Over the town."));
    QCOMPARE(e.year.toInt(), 2013);
    QCOMPARE(e.month.toInt(), 5);
    QCOMPARE(e.day.toInt(), 4);
    QCOMPARE(rows.at(2).name.toString(), QStringLiteral("Falling"));

    // The node's text and its place follow the new date, moving to May 2013, and it stays
    // selected.
    QCOMPARE(nodeText(QStringLiteral("~1")), QStringLiteral("Flying high (5-4-2013)"));
    QCOMPARE(parentKey(QStringLiteral("~1")), QStringLiteral("_2013_5"));
    QVERIFY(selected(QStringLiteral("~1")));
    QCOMPARE(state(),
             QStringLiteral("new=1 save=1:Upd&ate del=1 cancel=0 | on 'Flying high' "
                            "'Over the town.' 2013-05-04 | sel=~1"));
    // After a successful Save the editor counts as clean.
    QVERIFY(!m_window->hasUnsavedChanges());
}

void TestJournalWindow::newThenStoredEntryUpdatesIt()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    // An untouched New followed by a click on a stored entry asks nothing.
    pushButton("cmdNewJournal")->click();
    clickNode(QStringLiteral("~2"));
    QVERIFY(fake->shown.isEmpty());
    typeText(QStringLiteral("I fell and woke."));
    // Save now updates ~2, which is shown. No fourth row is added.
    pushButton("cmdSave")->click();

    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows.at(2).text.toString(), QStringLiteral("I fell and woke."));
    // Cancel stays enabled after the path through New, as this string expects.
    QCOMPARE(state(),
             QStringLiteral("new=1 save=1:Upd&ate del=1 cancel=1 | on 'Falling' "
                            "'I fell and woke.' 2011-03-20 | sel=~2"));
}

void TestJournalWindow::unsavedChangesAsk_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<MsgAnswer>("answer");
    // Seven ways to leave an edited entry, crossed with three answers, give 21 rows named like
    // "click entry, Yes".
    const char *paths[] = {"click entry", "click month", "new",       "close box",
                           "File Exit",   "Exit button", "leave hook"};
    const struct
    {
        const char *name;
        MsgAnswer answer;
    } answers[] = {{"Yes", MsgAnswer::Yes}, {"No", MsgAnswer::No}, {"Cancel", MsgAnswer::Cancel}};
    for (const char *p : paths) {
        for (const auto &a : answers)
            QTest::addRow("%s, %s", p, a.name) << QString::fromLatin1(p) << a.answer;
    }
}

void TestJournalWindow::unsavedChangesAsk()
{
    QFETCH(QString, path);
    QFETCH(MsgAnswer, answer);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    // Opens ~1 and changes its name, so every path starts with one unsaved edit.
    clickNode(QStringLiteral("~1"));
    nameBox()->setText(QStringLiteral("Flying high"));
    QVERIFY(m_window->hasUnsavedChanges());

    // The answer is queued before the action that asks the question.
    fake->answers.push_back(answer);
    bool hook = false;
    if (path == QLatin1String("click entry"))
        clickNode(QStringLiteral("~2"));
    else if (path == QLatin1String("click month"))
        clickNode(QStringLiteral("_2012_8"));
    else if (path == QLatin1String("new"))
        pushButton("cmdNewJournal")->click();
    else if (path == QLatin1String("close box"))
        m_window->frameWindow()->close();
    else if (path == QLatin1String("File Exit"))
        m_window->findChild<QAction *>(QStringLiteral("mnuExit1"))->trigger();
    else if (path == QLatin1String("Exit button"))
        pushButton("cmdNav")->click();
    else
        hook = m_window->confirmLeave();
    // Lets any close triggered above finish before journalWindow() is checked.
    flushDeletes();

    // Every path asks exactly once, with a Yes/No/Cancel question.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("Do you want to save the changes to this journal entry?"));
    QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNoCancel);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Question);

    // Yes stores the edited name. No and Cancel leave the stored "Flying", and no path adds or
    // removes a row.
    const QString stored = journalfixture::readJournal(journal).at(1).name.toString();
    QCOMPARE(stored,
             answer == MsgAnswer::Yes ? QStringLiteral("Flying high") : QStringLiteral("Flying"));
    QCOMPARE(journalfixture::readJournal(journal).size(), std::size_t(3));

    const bool closing = path == QLatin1String("close box") || path == QLatin1String("File Exit")
        || path == QLatin1String("Exit button");
    // Cancel undoes the leaving on every path. The window stays, the edit stays unsaved, ~1 stays
    // selected, and the hook returns false.
    if (answer == MsgAnswer::Cancel) {
        QVERIFY(journalWindow());
        QCOMPARE(nameBox()->text(), QStringLiteral("Flying high"));
        QCOMPARE(m_window->selectedKey(), QStringLiteral("~1"));
        QVERIFY(m_window->hasUnsavedChanges());
        QVERIFY(!host->welcomeVisible());
        if (path == QLatin1String("leave hook"))
            QVERIFY(!hook);
        return;
    }
    // Yes or No on a closing path closes the window and shows the welcome screen.
    if (closing) {
        QVERIFY(!journalWindow());
        QVERIFY(host->welcomeVisible());
        return;
    }
    // On the other paths the editor is clean afterwards, with the new node, month or blank New
    // entry in place.
    QVERIFY(!m_window->hasUnsavedChanges());
    if (path == QLatin1String("click entry")) {
        QCOMPARE(nameBox()->text(), QStringLiteral("Falling"));
        QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    } else if (path == QLatin1String("click month")) {
        QCOMPARE(m_window->selectedKey(), QStringLiteral("_2012_8"));
        QVERIFY(!nameBox()->isEnabled());
    } else if (path == QLatin1String("new")) {
        QVERIFY(!pushButton("cmdNewJournal")->isEnabled());
        QCOMPARE(nameBox()->text(), QString());
        QCOMPARE(pushButton("cmdSave")->text(), QStringLiteral("S&ave"));
    } else {
        // The hook lets leaving go on. The editor then shows the stored entry: the saved name
        // after Yes, the reloaded "Flying" after No.
        QVERIFY(hook);
        // No discards: the editor shows the stored entry again.
        QCOMPARE(nameBox()->text(),
                 answer == MsgAnswer::Yes ? QStringLiteral("Flying high")
                                          : QStringLiteral("Flying"));
    }
}

void TestJournalWindow::unsavedNewEntryAsks_data()
{
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QStringList>("messages");
    const QStringList asked {kSaveChanges};
    QTest::newRow("Yes adds it") << MsgAnswer::Yes << "Moon" << 4 << "Flying" << asked;
    QTest::newRow("No drops it") << MsgAnswer::No << "Moon" << 3 << "Flying" << asked;
    QTest::newRow("Cancel stays") << MsgAnswer::Cancel << "Moon" << 3 << "Moon" << asked;
    // Yes on a new entry with a blank name fails validation, so a second, blank-name message
    // follows. The new entry stays open.
    QTest::newRow("Yes with a blank name stays")
        << MsgAnswer::Yes << "" << 3 << ""
        << QStringList {kSaveChanges, journal::kNameBlankMessage};
}

void TestJournalWindow::unsavedNewEntryAsks()
{
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, name);
    QFETCH(int, entries);
    QFETCH(QString, shownName);
    QFETCH(QStringList, messages);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    pushButton("cmdNewJournal")->click();
    nameBox()->setText(name);
    typeText(QStringLiteral("Silver light"));
    // Answers the question raised when the new entry is left by clicking ~1.
    fake->answers.push_back(answer);
    clickNode(QStringLiteral("~1"));

    QStringList shown;
    for (const auto &m : fake->shown)
        shown << m.text;
    QCOMPARE(shown, messages);
    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(int(rows.size()), entries);
    // Only Yes with a valid name adds row 4 and its node.
    if (entries == 4) {
        QCOMPARE(rows.at(4).name.toString(), QStringLiteral("Moon"));
        QVERIFY(has(QStringLiteral("~4")));
    }
    QCOMPARE(nameBox()->text(), shownName);
    // When ~1 did not open, the new entry is still being edited with its text and nothing is
    // selected.
    if (shownName != QLatin1String("Flying")) {
        // Still the new entry, nothing selected.
        QVERIFY(!pushButton("cmdNewJournal")->isEnabled());
        QCOMPARE(m_window->selectedKey(), QString());
        QCOMPARE(textBox()->toPlainText(), QStringLiteral("Silver light"));
    }
}

void TestJournalWindow::cleanEditorNeverAsks_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("entry to entry") << QStringList {"click:~1", "click:~2", "click:~3"};
    QTest::newRow("entry to month") << QStringList {"click:~1", "click:_2011_3"};
    QTest::newRow("entry to New") << QStringList {"click:~1", "new"};
    QTest::newRow("untouched New to entry") << QStringList {"new", "click:~1"};
    // Typing the name back to its stored value counts as no change, so leaving asks nothing.
    QTest::newRow("typed then undone")
        << QStringList {"click:~1", "name:Flying!", "name:Flying", "click:~2"};
    QTest::newRow("saved then left")
        << QStringList {"click:~1", "text:Changed.", "save", "click:~2"};
}

void TestJournalWindow::cleanEditorNeverAsks()
{
    QFETCH(QStringList, steps);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    for (const QString &step : steps)
        runStep(step);
    QVERIFY(!m_window->hasUnsavedChanges());
    // With nothing to save, the hook allows leaving and unload closes the window without a
    // message.
    QVERIFY(m_window->confirmLeave());
    m_window->unload();
    flushDeletes();
    QVERIFY(!journalWindow());
    QVERIFY(fake->shown.isEmpty());
}

void TestJournalWindow::clickOnTheEditedEntryKeepsEdits()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    clickNode(QStringLiteral("~1"));
    typeText(QStringLiteral("Half written"));
    // A click on the node already being edited neither asks nor reloads, so the half-written text
    // stays.
    clickNode(QStringLiteral("~1"));
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("Half written"));
    QVERIFY(m_window->hasUnsavedChanges());
}

void TestJournalWindow::cancelDiscardsWithoutAsking()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    pushButton("cmdNewJournal")->click();
    nameBox()->setText(QStringLiteral("Draft"));
    typeText(QStringLiteral("Draft text"));
    // Cancel throws away the new entry without asking, and nothing is written.
    pushButton("cmdCancel")->click();
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(journalfixture::readJournal(journal).size(), std::size_t(3));
    QCOMPARE(state(),
             QStringLiteral("new=1 save=0:S&ave del=0 cancel=0 | off '' '' 2026-12-12 | sel="));
}

void TestJournalWindow::storeFailureKeepsTheEdit_data()
{
    QTest::addColumn<QString>("operation");
    // Each row makes the store refuse one kind of write.
    QTest::newRow("save new") << "INSERT";
    QTest::newRow("update") << "UPDATE";
    QTest::newRow("delete") << "DELETE";
}

void TestJournalWindow::storeFailureKeepsTheEdit()
{
    QFETCH(QString, operation);
    journalfixture::makeJournal(journal, threeEntries());
    // The trigger's RAISE(ABORT, ...) makes every statement of that kind on tblDreams fail with
    // this message.
    journalfixture::exec(
        journal,
        QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON tblDreams "
                       "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END")
            .arg(operation));
    open();
    QString before;
    if (operation == QLatin1String("INSERT")) {
        pushButton("cmdNewJournal")->click();
        nameBox()->setText(QStringLiteral("Moon"));
        typeText(QStringLiteral("Silver light"));
        // The state is captured just before the refused write, to show afterwards that nothing
        // moved on.
        before = state();
        pushButton("cmdSave")->click();
    } else if (operation == QLatin1String("UPDATE")) {
        clickNode(QStringLiteral("~1"));
        nameBox()->setText(QStringLiteral("Flying high"));
        before = state();
        pushButton("cmdSave")->click();
    } else {
        clickNode(QStringLiteral("~1"));
        before = state();
        // The delete is confirmed, so the refusal comes from the store rather than from the
        // answer.
        fake->answers.push_back(MsgAnswer::Yes);
        pushButton("cmdDelete")->click();
    }

    const auto &last = fake->shown.last();
    // The error shows the store's message, a newline, and the journal path.
    QCOMPARE(last.text, QStringLiteral("the disk refused the write\n") + journal);
    QCOMPARE(last.icon, MsgIcon::Critical);
    // Nothing switched as if it had worked; the tree shows what the store holds.
    QCOMPARE(state(), before);
    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows.at(1).name.toString(), QStringLiteral("Flying"));
    QVERIFY(!has(QStringLiteral("~4")));
    QVERIFY(has(QStringLiteral("~1")));
    // A refused insert or update keeps the edit unsaved, so the user can try again.
    if (operation != QLatin1String("DELETE"))
        QVERIFY(m_window->hasUnsavedChanges());

    // Once the store takes writes again, the same Save goes through.
    journalfixture::exec(journal, QStringLiteral("DROP TRIGGER refuse"));
    if (operation == QLatin1String("DELETE")) {
        fake->answers.push_back(MsgAnswer::Yes);
        pushButton("cmdDelete")->click();
        QCOMPARE(journalfixture::readJournal(journal).size(), std::size_t(2));
    } else {
        pushButton("cmdSave")->click();
        QVERIFY(!m_window->hasUnsavedChanges());
        const auto after = journalfixture::readJournal(journal);
        if (operation == QLatin1String("INSERT"))
            QCOMPARE(after.at(4).name.toString(), QStringLiteral("Moon"));
        else
            QCOMPARE(after.at(1).name.toString(), QStringLiteral("Flying high"));
    }
}

void TestJournalWindow::damagedJournal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    // Each row's text is the store's error description shown before the path.
    QTest::newRow("missing") << "missing"
                             << "unable to open database file";
    QTest::newRow("damaged") << "damaged"
                             << "file is not a database";
    QTest::newRow("another password") << "password"
                                      << "file is not a database";
    QTest::newRow("no tblDreams") << "notable"
                                  << "no such table: tblDreams";
}

void TestJournalWindow::damagedJournal()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    if (kind == QLatin1String("damaged")) {
        QFile f(journal);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 16 KiB of random bytes. The fixed seed makes the junk the same on every run.
        QByteArray junk(16384, '\0');
        QRandomGenerator gen(7);
        for (char &c : junk)
            c = char(gen.bounded(256));
        f.write(junk);
    } else if (kind == QLatin1String("password")) {
        // A store with tblDreams that cannot be read with the program's password.
        storetool::NewStore store(journal, QStringLiteral("another password"));
        store.exec(
            QStringLiteral("CREATE TABLE tblDreams (Id INTEGER PRIMARY KEY, Year INTEGER, "
                           "Month INTEGER, Day INTEGER, JournalName TEXT, JournalText TEXT)"));
    } else if (kind == QLatin1String("notable")) {
        // The right password, but no tblDreams.
        storetool::NewStore store(journal, data::kStorePassword);
        store.exec(QStringLiteral("CREATE TABLE other (x TEXT)"));
    }
    // For the missing kind this is the empty hash of an unopenable file.
    const QByteArray hash = fileHash(journal);

    open();
    // A journal that cannot be opened gives one critical message, closes the window and brings
    // back the welcome screen.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, description + QLatin1Char('\n') + journal);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Critical);
    QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
    flushDeletes();
    QVERIFY(!journalWindow());
    QVERIFY(host->welcomeVisible());

    // Nothing created or overwritten.
    QCOMPARE(QFile::exists(journal), kind != QLatin1String("missing"));
    QCOMPARE(fileHash(journal), hash);
    QVERIFY(!QFile::exists(journal + QStringLiteral("-journal")));

    // The journal opens once it is sound again.
    fake->shown.clear();
    // Replaces the bad file with a sound one, which then opens without any message.
    QFile::remove(journal);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    QVERIFY(fake->shown.isEmpty());
    QVERIFY(has(QStringLiteral("~3")));
}

void TestJournalWindow::textsStoredExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Quotes and statement-like text must be stored as plain text, character for character.
    QTest::newRow("apostrophes and quotes")
        << QStringLiteral("Anna's \"garden\"")
        << QStringLiteral("It's 'here' and \"there\"; ID=1 OR 1=1 --");
    QTest::newRow("tabs") << QStringLiteral("a\tb") << QStringLiteral("col1\tcol2\n\tindented");
    QTest::newRow("emoji") << QStringLiteral("Moon 🌙✨")
                           << QStringLiteral("🐍 snake 👁️‍🗨️ eye");
    QTest::newRow("right to left")
        << QStringLiteral("حلم جميل") << QStringLiteral("חלום על הים\nשורה שנייה");
    // Leading and trailing spaces are kept, in the name as well as the text.
    QTest::newRow("spaces kept") << QStringLiteral("  spaced  ") << QStringLiteral("  text  \n  ");
    QTest::newRow("line ends") << QStringLiteral("Lines") << QStringLiteral("one\ntwo\n\nfour\n");
    QTest::newRow("no-break space and line separator")
        << QStringLiteral("a\u00a0b") << QStringLiteral("first\u2028second\u00a0third");
}

void TestJournalWindow::textsStoredExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    pushButton("cmdNewJournal")->click();
    nameBox()->setText(name);
    typeText(text);
    pushButton("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());

    const auto rows = journalfixture::readJournal(journal);
    QCOMPARE(rows.at(4).name.toString(), name);
    QCOMPARE(rows.at(4).text.toString(), text);
    // The name appears unchanged in the node. The date is kToday because the picker was never
    // touched.
    QCOMPARE(nodeText(QStringLiteral("~4")), name + QStringLiteral(" (12-12-2026)"));

    // Clicking away and back reloads the entry from the store. The editor must then be clean, and
    // a second Save must not change anything.
    clickNode(QStringLiteral("~1"));
    clickNode(QStringLiteral("~4"));
    QCOMPARE(nameBox()->text(), name);
    QVERIFY(!m_window->hasUnsavedChanges());
    // Saved again untouched, it stays exactly the same.
    pushButton("cmdSave")->click();
    QCOMPARE(journalfixture::readJournal(journal).at(4).text.toString(), text);
    QCOMPARE(journalfixture::readJournal(journal).at(4).name.toString(), name);
}

void TestJournalWindow::foreignRowSurvivesUpdate()
{
    // A row this program would not write: no name, CR LF line ends, a year outside the
    // picker's list and an impossible day.
    journalfixture::makeJournal(journal, {{7, 1975, 2, 31, QVariant(), QStringLiteral("a\r\nb")}});
    open();
    clickNode(QStringLiteral("~7"));
    QVERIFY(!m_window->hasUnsavedChanges());
    // The picker can only show a real date and falls back to 28 February. Opening the entry still
    // counts as no change.
    QCOMPARE(picker()->Value(), QDate(1975, 2, 28));
    // Saving unchanged writes the row back as it was: the name stays null, CR LF is kept, and the
    // day stays 31.
    pushButton("cmdSave")->click();
    Entry e = journalfixture::readJournal(journal).at(7);
    QVERIFY(e.name.isNull());
    QCOMPARE(e.text.toString(), QStringLiteral("a\r\nb"));
    QCOMPARE(e.year.toInt(), 1975);
    QCOMPARE(e.day.toInt(), 31);

    // Only what the user changes is written.
    nameBox()->setText(QStringLiteral("Named"));
    pushButton("cmdSave")->click();
    e = journalfixture::readJournal(journal).at(7);
    QCOMPARE(e.name.toString(), QStringLiteral("Named"));
    QCOMPARE(e.text.toString(), QStringLiteral("a\r\nb"));
    QCOMPARE(e.day.toInt(), 31);
}

void TestJournalWindow::editedTextKeepsItsLineEnds_data()
{
    QTest::addColumn<QString>("stored"); // empty: a new entry
    QTest::addColumn<QString>("written"); // once a line is typed at the end
    QTest::addColumn<QString>("lineEnd"); // what a further Enter writes
    // Each row gives the stored text, the text after Return and "three" are typed at the end, and
    // the line end a further Return adds.
    QTest::newRow("CR LF") << "one\r\ntwo"
                           << "one\r\ntwo\r\nthree"
                           << "\r\n";
    QTest::newRow("LF") << "one\ntwo"
                        << "one\ntwo\nthree"
                        << "\n";
    QTest::newRow("CR alone") << "one\rtwo"
                              << "one\rtwo\rthree"
                              << "\r";
    QTest::newRow("CR LF, empty line and a last line end") << "one\r\n\r\ntwo\r\n"
                                                           << "one\r\n\r\ntwo\r\n\r\nthree"
                                                           << "\r\n";
    // A single line, or a new empty entry, has no line end to copy, so Return writes "\n".
    QTest::newRow("one line") << "one"
                              << "one\nthree"
                              << "\n";
    QTest::newRow("new entry") << ""
                               << "\nthree"
                               << "\n";
}

void TestJournalWindow::editedTextKeepsItsLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    QFETCH(QString, lineEnd);
    std::vector<Entry> entries = threeEntries();
    // A stored row ~4 exists only when the row gives a text; otherwise a new entry is made.
    if (!stored.isEmpty())
        entries.push_back({4, 2013, 5, 6, QStringLiteral("Lines"), stored});
    journalfixture::makeJournal(journal, entries);
    open();
    if (stored.isEmpty()) {
        pushButton("cmdNewJournal")->click();
        nameBox()->setText(QStringLiteral("Lines"));
    } else {
        clickNode(QStringLiteral("~4"));
    }
    // A line typed at the end.
    textBox()->setFocus();
    // Types at the end: Return, then "three".
    textBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(textBox(), Qt::Key_Return);
    QTest::keyClicks(textBox(), QStringLiteral("three"));
    pushButton("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    // The typed line uses the same line end as the rest of the text.
    QCOMPARE(journalfixture::readJournal(journal).at(4).text.toString(), written);

    // Opened again and edited once more, it keeps them.
    clickNode(QStringLiteral("~1"));
    clickNode(QStringLiteral("~4"));
    QVERIFY(!m_window->hasUnsavedChanges());
    textBox()->moveCursor(QTextCursor::End);
    QTest::keyClick(textBox(), Qt::Key_Return);
    pushButton("cmdSave")->click();
    QCOMPARE(journalfixture::readJournal(journal).at(4).text.toString(), written + lineEnd);
}

void TestJournalWindow::longTextRoundTrip()
{
    QString text;
    // Paragraphs of about a hundred characters are appended until the text reaches one
    // mebicharacter, some ten thousand paragraphs.
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QStringLiteral("Paragraph %1 of a very long dream, with words that wrap over the "
                               "width of the box and carry on.\n")
                    .arg(i);
    journalfixture::makeJournal(journal, threeEntries());
    open();
    pushButton("cmdNewJournal")->click();
    nameBox()->setText(QStringLiteral("Long"));
    // Pasted as one edit. Typing it key by key would be far too slow.
    typeText(text);
    pushButton("cmdSave")->click();
    QCOMPARE(journalfixture::readJournal(journal).at(4).text.toString(), text);

    clickNode(QStringLiteral("~1"));
    clickNode(QStringLiteral("~4"));
    // The reloaded text is identical, and typing at its end extends the stored text exactly.
    QCOMPARE(textBox()->toPlainText(), text);
    textBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(textBox(), QStringLiteral("The end."));
    pushButton("cmdSave")->click();
    QCOMPARE(journalfixture::readJournal(journal).at(4).text.toString(),
             text + QStringLiteral("The end."));
}

void TestJournalWindow::editorWrapsAndUndoes()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    // The editor wraps at the widget's width.
    QCOMPARE(textBox()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    clickNode(QStringLiteral("~1"));
    // Loading an entry is not an edit the user can undo.
    QVERIFY(!textBox()->document()->isUndoAvailable());
    textBox()->moveCursor(QTextCursor::End);
    QTest::keyClicks(textBox(), QStringLiteral(" More"));
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("I flew. More"));
    // Undo restores the stored text, and the editor counts as clean again.
    QTest::keyClick(textBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("I flew."));
    QVERIFY(!m_window->hasUnsavedChanges());
    // Redo brings the typed words back and makes the editor dirty again.
    QTest::keyClick(textBox(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("I flew. More"));
    QVERIFY(m_window->hasUnsavedChanges());
}

void TestJournalWindow::keyboardSelectionShowsEntry()
{
    journalfixture::makeJournal(journal, threeEntries());
    open();
    clickNode(QStringLiteral("~1"));
    tree()->setFocus();
    // Arrow keys in the tree open entries just as clicks do.
    QTest::keyClick(tree(), Qt::Key_Down);
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    QCOMPARE(nameBox()->text(), QStringLiteral("Falling"));
    QTest::keyClick(tree(), Qt::Key_Up);
    QCOMPARE(nameBox()->text(), QStringLiteral("Flying"));
    // With changes, moving asks first; Cancel keeps the node.
    nameBox()->setText(QStringLiteral("Flying!"));
    fake->answers.push_back(MsgAnswer::Cancel);
    QTest::keyClick(tree(), Qt::Key_Down);
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~1"));
    QCOMPARE(nameBox()->text(), QStringLiteral("Flying!"));
}

// Creates the application object, then runs every slot above with its data rows.
QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
