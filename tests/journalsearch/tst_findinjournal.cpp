// Find in Journal in the journal window: the bar and its keys, the tree narrowed to the
// entries found with the whole tree's keys, texts and order, the count, the way back to
// the whole tree and the selection, the hits marked without touching the text, its undo
// or its unsaved state, saves and deletions while narrowed, and the narrowing to one
// symbol's entries.

#include "journal/journalentry.h"
#include "journal/journaltree.h"
#include "journal/journalwindow.h"

#include "data/store.h"
#include "journalfixture.h"
#include "journalsession.h"
#include "platform/twips.h"
#include "shell/shell.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace lune;
using journalfixture::Entry;

namespace {

// Each session in init is built with this one date, so every test starts from the same day.
const QDate kToday(2026, 12, 12);

std::vector<Entry> fiveEntries()
{
    // Fields run id, year, month, day, name, text; the node key is "~" plus the id. Two entries
    // fall in March 2011, two in August 2012 and one in January 2013, so the whole tree holds 1
    // root, 3 years, 3 months and 5 entries. The search rows depend on these words: "water" is in
    // the texts of 2 and 3 and the name of 5, and "sea" is in the text of 1 and the name of 3.
    return {{1, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("I flew over the sea.")},
            {2, 2011, 3, 20, QStringLiteral("Falling"), QStringLiteral("I fell into the water.")},
            {3, 2012, 8, 1, QStringLiteral("Sea"), QStringLiteral("Waves and water everywhere.")},
            {4, 2012, 8, 15, QStringLiteral("Anna’s house"), QStringLiteral("The door was open.")},
            {5, 2013, 1, 2, QStringLiteral("Waterfall"), QStringLiteral("A dream of rain.")}};
}

// Types text as keys; letters beyond ASCII come as key events carrying their text.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The char form of keyClick takes one byte, so only ASCII goes that way. Anything past
        // 0x7F, such as the ’ in the typographic-apostrophe row, is sent as a press and release
        // with no known key and the character as the event text, which a line edit inserts.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), {});
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), {});
        }
    }
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestFindInJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barOpensFocusedAndSelects();
    void typingNarrowsTree_data();
    void typingNarrowsTree();
    void latestQueryWins();
    void clearingRestoresSelection_data();
    void clearingRestoresSelection();
    void entryOpenedWhileNarrowedStaysSelected();

    void hitsMarkedWithoutTouchingText();
    void hitsMarkedOverUnsavedEdits();
    void entryOutsideResultsNotMarked();
    void openedEntryShowsItsFirstHit();
    void clickInNarrowedTreeAsksAboutUnsavedChanges();

    void saveAndDeleteWhileNarrowed();
    void indexFollowsSavesWhileClosed();
    void treeRebuiltElsewhereIsSearchedAgain();
    void arrangementKeepsNarrowing();

    void narrowToSymbol();
    void typingAfterSymbolSearches();
    void unreadableJournalIsSaidSo();
    void windowAnswersWhileTheJournalIsRead();

private:
    // Stores the window in m_window, which child and every helper below read, so each test calls
    // open before touching a widget.
    JournalWindow *open();
    template<typename T> T *child(const char *name) const
    {
        // Finds a widget or action by object name under the open window.
        return journalsession::namedChild<T>(m_window, name);
    }
    QTreeView *tree() const { return child<QTreeView>("tvDreams"); }
    QLineEdit *box() const { return child<QLineEdit>("txtFind"); }
    QLabel *count() const { return child<QLabel>("lblFindCount"); }
    QLineEdit *nameBox() const { return child<QLineEdit>("txtJournalName"); }
    QPlainTextEdit *textBox() const { return child<QPlainTextEdit>("rtbJournalText"); }
    // The box's parent stands for the whole find bar, so its visibility and geometry are the
    // bar's.
    QWidget *bar() const { return box()->parentWidget(); }
    void clickNode(const QString &key);
    // Opens the bar and types the query over whatever the box held, so each call replaces the
    // earlier query rather than adding to it.
    void find(const QString &query);
    // Every node of the tree in order: "key|text|parent key".
    QStringList treeLines() const;
    // The whole tree's lines for the given entries and the nodes above them.
    static QStringList expectedLines(const QStringList &full, const QStringList &entryKeys);
    // Only entry nodes, in tree order, joined by single spaces; an empty string when nothing was
    // found, as the "no match" row expects.
    QString entryKeys() const;
    // The marked ranges of the editor's text, "start+length".
    QString marks() const;

    // Built fresh in init and released in cleanup, so no test sees another test's journal or
    // window.
    std::unique_ptr<journalsession::JournalSession> session;
    // Points into the session. Its shown list records the message boxes put up, and answers holds
    // replies queued before an action that asks.
    FakePlatform *fake = nullptr;
    // Path of the journal file. init writes it before any window opens, and some tests rewrite it
    // before calling open.
    QString journal;
    JournalWindow *m_window = nullptr;
};

void TestFindInJournal::init()
{
    session = std::make_unique<journalsession::JournalSession>(kToday);
    // A failed check in init fails the test and skips its body.
    QVERIFY(session->isValid());
    fake = session->fake;
    journal = session->path(data::kJournalFile);
    // Written before open, so the window reads exactly the five entries.
    journalfixture::makeJournal(journal, fiveEntries());
    // Cleared because a test may end without calling open.
    m_window = nullptr;
}

void TestFindInJournal::cleanup()
{
    // Releasing the session ends the test's environment; the next init builds a new one.
    session.reset();
}

JournalWindow *TestFindInJournal::open()
{
    m_window = journalsession::openJournalWindow(*session->host);
    return m_window;
}

void TestFindInJournal::clickNode(const QString &key)
{
    journalsession::clickNode(m_window, key);
}

void TestFindInJournal::find(const QString &query)
{
    // Triggering the action shows the bar and focuses the box, as the first test checks.
    child<QAction>("mnuFind")->trigger();
    // Selecting first makes the typed query replace any text left from an earlier search.
    box()->selectAll();
    typeInto(box(), query);
}

QStringList TestFindInJournal::treeLines() const
{
    QStringList lines;
    const QAbstractItemModel *model = tree()->model();
    // Held in a std::function so the lambda can call itself for each child.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int i = 0; i < model->rowCount(parent); ++i) {
            const QModelIndex index = model->index(i, 0, parent);
            // Pre-order, so the lines follow the order on screen. A top-level row's parent is the
            // invalid index, whose key reads as an empty string, so the root's line ends in "|".
            // Only column 0 is read.
            lines << index.data(kNodeKeyRole).toString() + QLatin1Char('|')
                    + index.data().toString() + QLatin1Char('|')
                    + parent.data(kNodeKeyRole).toString();
            walk(index);
        }
    };
    walk(QModelIndex());
    return lines;
}

QStringList TestFindInJournal::expectedLines(const QStringList &full, const QStringList &entryKeys)
{
    // Kept: the entries asked for and, walking back up, each one's parent.
    QSet<QString> keep(entryKeys.begin(), entryKeys.end());
    // The root is always kept, so with no keys asked for, as in the "no match" row, the expected
    // tree is the root line alone.
    keep.insert(journal::kRootKey);
    // Walking from the last line works because pre-order puts a parent before its children. For
    // {~3}: the line of ~3 adds _2012_8, the month line, reached later, adds its year, and the
    // year line adds the root.
    for (int i = int(full.size()) - 1; i >= 0; --i) {
        // Every line from treeLines has three fields, so parts[2] exists.
        const QStringList parts = full[i].split(QLatin1Char('|'));
        if (keep.contains(parts[0]))
            keep.insert(parts[2]);
    }
    QStringList lines;
    // A second pass over the whole list keeps the whole tree's order, not the order of the keys.
    for (const QString &line : full) {
        if (keep.contains(line.section(QLatin1Char('|'), 0, 0)))
            lines << line;
    }
    return lines;
}

QString TestFindInJournal::entryKeys() const
{
    QStringList keys;
    for (const QString &line : treeLines()) {
        const QString key = line.section(QLatin1Char('|'), 0, 0);
        // Root, year and month nodes are left out.
        if (journal::isEntryKey(key))
            keys << key;
    }
    return keys.join(QLatin1Char(' '));
}

QString TestFindInJournal::marks() const
{
    QStringList parts;
    // Extra selections are highlights laid over the editor, outside the document. That is why
    // marks can change while undo and the modified flag stay untouched. In "Waves and water
    // everywhere.", "water" starts at 10 and reads "10+5".
    for (const QTextEdit::ExtraSelection &s : textBox()->extraSelections()) {
        parts << QStringLiteral("%1+%2")
                     .arg(s.cursor.selectionStart())
                     .arg(s.cursor.selectionEnd() - s.cursor.selectionStart());
    }
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------

void TestFindInJournal::barOpensFocusedAndSelects()
{
    open();
    QVERIFY(box());
    QVERIFY(count());
    QVERIFY(child<QToolButton>("cmdFindClose"));
    // The bar is hidden until asked for.
    QVERIFY(!bar()->isVisible());
    // Above the tree, in the tree's column.
    QCOMPARE(bar()->parentWidget(), tree()->parentWidget());

    QAction *action = child<QAction>("mnuFind");
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    tree()->setFocus();
    // The shortcut is pressed while the tree has focus, so it works from inside the window and not
    // only from the box.
    QTest::keyClick(tree(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(bar()->isVisible());
    // Focus may move only once the event loop runs, hence the retrying compare.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box()));
    QVERIFY(bar()->geometry().bottom() < tree()->geometry().top());
    QCOMPARE(box()->placeholderText(), QStringLiteral("Find in journal"));

    QTest::keyClicks(box(), QStringLiteral("sea"));
    // "sea" finds entry 1 by its text and entry 3 by its name.
    QTRY_COMPARE(count()->text(), QStringLiteral("2 of 5 entries"));
    // Opened again: the text is selected, ready to be typed over.
    tree()->setFocus();
    action->trigger();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box()));
    QCOMPARE(box()->selectedText(), QStringLiteral("sea"));

    // Down goes on to the tree; the keys there move through the entries found.
    QTest::keyClick(box(), Qt::Key_Down);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tree()));
    QCOMPARE(box()->text(), QStringLiteral("sea"));
    QVERIFY(bar()->isVisible());
    // Nothing here should put up a message box.
    QVERIFY(fake->shown.isEmpty());
}

void TestFindInJournal::typingNarrowsTree_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("countText");

    QTest::newRow("name of one, text of another") << "sea"
                                                  << "~1 ~3"
                                                  << "2 of 5 entries";
    // Case is ignored and a part of a word counts: "Waterfall" brings in entry 5.
    QTest::newRow("upper case, inside a word") << "WATER"
                                               << "~2 ~3 ~5"
                                               << "3 of 5 entries";
    // The double space still gives two words, and each must be found. Only entry 5 holds both
    // "water" (in its name) and "rain".
    QTest::newRow("two words") << "water  rain"
                               << "~5"
                               << "1 of 5 entries";
    // The words may come from different places: "Sea" from entry 3's name and "Waves" from its
    // text. Entry 1 holds "sea" but not "waves".
    QTest::newRow("two words, name and text") << "sea waves"
                                              << "~3"
                                              << "1 of 5 entries";
    // The ASCII apostrophe typed finds the ’ stored in entry 4's name.
    QTest::newRow("typewriter apostrophe finds typographic") << "anna's"
                                                             << "~4"
                                                             << "1 of 5 entries";
    QTest::newRow("typographic apostrophe") << "Anna’s DOOR"
                                            << "~4"
                                            << "1 of 5 entries";
    // An empty entries column, since nothing is found, with a message in place of the count.
    QTest::newRow("no match") << "zebra"
                              << ""
                              << "No entries match";
}

void TestFindInJournal::typingNarrowsTree()
{
    QFETCH(QString, query);
    QFETCH(QString, entries);
    QFETCH(QString, countText);
    open();
    const QStringList full = treeLines();
    // The full tree before narrowing: root, 3 years, 3 months, 5 entries.
    QCOMPARE(full.size(), 1 + 3 + 3 + 5);

    find(query);
    QTRY_COMPARE(count()->text(), countText);
    // SkipEmptyParts turns the empty column into no keys at all.
    const QStringList keys = entries.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Compared as one string, so order counts as well as membership.
    QCOMPARE(entryKeys(), entries);
    // Keys, texts, parents and order as in the whole tree.
    QCOMPARE(treeLines(), expectedLines(full, keys));
    // Every entry found is in sight: its year and month are open.
    for (const QString &key : keys) {
        const QModelIndex index = m_window->node(key);
        // The parent is the month and its parent the year.
        QVERIFY(tree()->isExpanded(index.parent()));
        QVERIFY(tree()->isExpanded(index.parent().parent()));
    }
    QVERIFY(fake->shown.isEmpty());
}

void TestFindInJournal::latestQueryWins()
{
    open();
    // The search starts on "w" and goes on to "waterfall", so results for the earlier, wider query
    // could still be pending.
    find(QStringLiteral("w"));
    QTest::keyClicks(box(), QStringLiteral("aterfall"));
    QTRY_COMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
    // A late answer for "w" would show here as a wider count.
    QTest::qWait(100);
    QCOMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
    QCOMPARE(entryKeys(), QStringLiteral("~5"));
    // Back a few letters: the wider result again.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(box(), Qt::Key_Backspace);
    QCOMPARE(box()->text(), QStringLiteral("wate"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    QCOMPARE(entryKeys(), QStringLiteral("~2 ~3 ~5"));
}

void TestFindInJournal::clearingRestoresSelection_data()
{
    QTest::addColumn<QString>("selectedBefore");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("barStays");

    QTest::newRow("entry, Escape") << "~2"
                                   << "escape" << false;
    QTest::newRow("entry, close button") << "~2"
                                         << "close" << false;
    QTest::newRow("entry, box emptied") << "~2"
                                        << "empty" << true;
    QTest::newRow("entry, box left with spaces") << "~2"
                                                 << "spaces" << true;
    // A month key, to show the selection that comes back need not be an entry.
    QTest::newRow("month, Escape") << "_2011_3"
                                   << "escape" << false;
    // Nothing selected, so the selection to come back is empty.
    QTest::newRow("nothing, Escape") << ""
                                     << "escape" << false;
}

void TestFindInJournal::clearingRestoresSelection()
{
    QFETCH(QString, selectedBefore);
    QFETCH(QString, how);
    QFETCH(bool, barStays);
    open();
    const QStringList full = treeLines();
    if (!selectedBefore.isEmpty())
        clickNode(selectedBefore);
    QCOMPARE(m_window->selectedKey(), selectedBefore);
    const QString name = nameBox()->text();

    // A search that leaves the selected node out.
    find(QStringLiteral("waves"));
    QTRY_COMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
    QCOMPARE(entryKeys(), QStringLiteral("~3"));
    // While its node is hidden, nothing is selected.
    QCOMPARE(m_window->selectedKey(), QString());
    // The editor keeps what it showed.
    QCOMPARE(nameBox()->text(), name);

    if (how == QLatin1String("escape")) {
        QTest::keyClick(box(), Qt::Key_Escape);
    } else if (how == QLatin1String("close")) {
        child<QToolButton>("cmdFindClose")->click();
    } else if (how == QLatin1String("empty")) {
        box()->selectAll();
        QTest::keyClick(box(), Qt::Key_Backspace);
    } else {
        box()->selectAll();
        // A box holding only spaces counts as empty and ends the narrowing, but the bar stays
        // open.
        QTest::keyClicks(box(), QStringLiteral("  "));
    }
    QCOMPARE(treeLines(), full);
    QCOMPARE(m_window->selectedKey(), selectedBefore);
    QCOMPARE(nameBox()->text(), name);
    QCOMPARE(bar()->isVisible(), barStays);
    QCOMPARE(count()->text(), QString());
    if (!barStays)
        QCOMPARE(box()->text(), QString());
    // Nothing narrows it again later.
    QTest::qWait(50);
    QCOMPARE(treeLines(), full);
}

void TestFindInJournal::entryOpenedWhileNarrowedStaysSelected()
{
    open();
    // Selected before the search; "water" leaves it out.
    clickNode(QStringLiteral("~1"));
    find(QStringLiteral("water"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    clickNode(QStringLiteral("~3"));
    // Shown as a click shows it.
    QCOMPARE(nameBox()->text(), QStringLiteral("Sea"));
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("Waves and water everywhere."));
    // The save button reads as it does for an existing entry.
    QCOMPARE(child<QPushButton>("cmdSave")->text(), QStringLiteral("Upd&ate"));
    QTest::keyClick(box(), Qt::Key_Escape);
    // The entry found stays the one selected and in sight.
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));
    // The month of the entry found is still open once the whole tree is back.
    QVERIFY(tree()->isExpanded(m_window->node(QStringLiteral("_2012_8"))));
    QCOMPARE(nameBox()->text(), QStringLiteral("Sea"));
}

void TestFindInJournal::hitsMarkedWithoutTouchingText()
{
    open();
    clickNode(QStringLiteral("~3"));
    const QString text = textBox()->toPlainText();
    // A freshly shown entry has nothing to undo, the baseline for the checks below.
    QVERIFY(!textBox()->document()->isUndoAvailable());
    QCOMPARE(marks(), QString());

    find(QStringLiteral("WATER wave"));
    // "Waves" at 0 matches "wave" for 4 letters, and "water" at 10 for 5, one mark per hit in text
    // order.
    QTRY_COMPARE(marks(), QStringLiteral("0+4 10+5"));
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));
    QCOMPARE(textBox()->toPlainText(), text);
    QVERIFY(!textBox()->document()->isModified());
    QVERIFY(!textBox()->document()->isUndoAvailable());
    QVERIFY(!m_window->hasUnsavedChanges());
    // The marks change with the query.
    box()->selectAll();
    QTest::keyClicks(box(), QStringLiteral("er"));
    // "er" occurs in "water" at 13 and twice in "everywhere", at 18 and 23.
    QTRY_COMPARE(marks(), QStringLiteral("13+2 18+2 23+2"));
    QVERIFY(!m_window->hasUnsavedChanges());

    // Another entry found: its own hits.
    clickNode(QStringLiteral("~2"));
    QTRY_COMPARE(marks(), QStringLiteral("19+2"));
    QVERIFY(!m_window->hasUnsavedChanges());

    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(marks(), QString());
    QVERIFY(!m_window->hasUnsavedChanges());
    // Leaving asks nothing: there was nothing to save.
    m_window->confirmLeave();
    QVERIFY(fake->shown.isEmpty());
}

void TestFindInJournal::hitsMarkedOverUnsavedEdits()
{
    open();
    clickNode(QStringLiteral("~3"));
    QTextCursor end(textBox()->document());
    end.movePosition(QTextCursor::End);
    textBox()->setTextCursor(end);
    // The original text is 27 characters, so the appended "water" begins at 27 + 6 = 33.
    QTest::keyClicks(textBox(), QStringLiteral(" More water."));
    const QString edited = QStringLiteral("Waves and water everywhere. More water.");
    QCOMPARE(textBox()->toPlainText(), edited);
    QVERIFY(m_window->hasUnsavedChanges());

    // Searching with the edit unsaved must leave both the edit and the unsaved state alone.
    find(QStringLiteral("water"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    // The hits of the text as it stands, edits included.
    QTRY_COMPARE(marks(), QStringLiteral("10+5 33+5"));
    QCOMPARE(textBox()->toPlainText(), edited);
    QVERIFY(m_window->hasUnsavedChanges());
    // Typing on follows the marks; the undo stack holds only the typing.
    textBox()->setFocus();
    QTest::keyClicks(textBox(), QStringLiteral(" Water"));
    // The edited text is 39 characters; " Water" puts the new hit at 40, matched without regard to
    // case.
    QTRY_COMPARE(marks(), QStringLiteral("10+5 33+5 40+5"));
    QCOMPARE(textBox()->toPlainText(), edited + QStringLiteral(" Water"));
    // Undoing to the end must come back to the saved text, which proves the marks never entered
    // the undo stack.
    while (textBox()->document()->isUndoAvailable())
        textBox()->undo();
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("Waves and water everywhere."));
    QTRY_COMPARE(marks(), QStringLiteral("10+5"));

    // Closing the search never discards the edit.
    QTest::keyClicks(textBox(), QStringLiteral("!"));
    QTest::keyClick(box(), Qt::Key_Escape);
    QVERIFY(m_window->hasUnsavedChanges());
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));
    QVERIFY(fake->shown.isEmpty());
}

// A hit far down a long entry: opening the entry from the narrowed tree brings the
// first hit into sight, without touching the text.
void TestFindInJournal::openedEntryShowsItsFirstHit()
{
    QString text;
    // Three hundred lines push the hit far below the first screen of the editor.
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("Line %1 of a long dream.\n").arg(i);
    text += QStringLiteral("At last a comet crossed the sky, and another comet.");
    std::vector<Entry> entries = fiveEntries();
    entries.push_back({6, 2014, 5, 5, QStringLiteral("Long night"), text});
    journalfixture::makeJournal(journal, entries);
    open();
    find(QStringLiteral("comet"));
    QTRY_COMPARE(count()->text(), QStringLiteral("1 of 6 entries"));
    clickNode(QStringLiteral("~6"));
    const int first = int(text.indexOf(QStringLiteral("comet")));
    // A space follows the first mark because the second "comet" is marked too.
    QTRY_VERIFY(marks().startsWith(QString::number(first) + QStringLiteral("+5 ")));
    QTextCursor hit(textBox()->document());
    hit.setPosition(first);
    // The centre of the hit's cursor rectangle lying inside the viewport means the editor scrolled
    // to it.
    QTRY_VERIFY2(textBox()->viewport()->rect().contains(textBox()->cursorRect(hit).center()),
                 "the first hit is out of sight");
    QCOMPARE(textBox()->toPlainText(), text);
    QVERIFY(!m_window->hasUnsavedChanges());
    QVERIFY(!textBox()->document()->isUndoAvailable());
}

void TestFindInJournal::entryOutsideResultsNotMarked()
{
    open();
    clickNode(QStringLiteral("~1"));
    // "I flew over the sea." holds "e" but not "water": not in the result, not marked.
    find(QStringLiteral("water e"));
    // Every word must be found: "water e" leaves entry 1 out although it holds "e".
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    // A short wait so that a late mark on the hidden entry would show.
    QTest::qWait(20);
    QCOMPARE(marks(), QString());
    QCOMPARE(m_window->selectedKey(), QString());
    // The editor keeps showing the entry that was hidden.
    QCOMPARE(nameBox()->text(), QStringLiteral("Flying"));
}

void TestFindInJournal::clickInNarrowedTreeAsksAboutUnsavedChanges()
{
    open();
    clickNode(QStringLiteral("~3"));
    // Editing the name alone is enough to leave unsaved changes.
    nameBox()->setText(QStringLiteral("Sea at night"));
    QVERIFY(m_window->hasUnsavedChanges());
    find(QStringLiteral("water"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));

    // Cancel: the edit stays, the edited entry stays selected.
    fake->answers.push_back(MsgAnswer::Cancel);
    clickNode(QStringLiteral("~2"));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown.at(0).text, journal::kSaveChangesQuestion);
    QCOMPARE(nameBox()->text(), QStringLiteral("Sea at night"));
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));

    // Yes: saved, then the clicked entry shown; the narrowed tree stays.
    fake->answers.push_back(MsgAnswer::Yes);
    clickNode(QStringLiteral("~2"));
    QCOMPARE(fake->shown.size(), 2);
    QCOMPARE(nameBox()->text(), QStringLiteral("Falling"));
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    // Read back from the file, so the save reached the journal itself.
    QCOMPARE(journalfixture::readJournal(journal).at(3).name.toString(),
             QStringLiteral("Sea at night"));
    // The renamed entry still holds "water" in its text, so the narrowed tree is unchanged.
    QTRY_COMPARE(entryKeys(), QStringLiteral("~2 ~3 ~5"));
    QCOMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
}

void TestFindInJournal::saveAndDeleteWhileNarrowed()
{
    open();
    find(QStringLiteral("water"));
    QTRY_COMPARE(entryKeys(), QStringLiteral("~2 ~3 ~5"));

    // The entry edited loses the word: it stays in sight, selected, until the query
    // changes; the count says what matches.
    clickNode(QStringLiteral("~2"));
    textBox()->selectAll();
    // The text loses "water", so entry 2 no longer matches once saved.
    textBox()->insertPlainText(QStringLiteral("I fell into the sea."));
    child<QPushButton>("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    QTRY_COMPARE(count()->text(), QStringLiteral("2 of 5 entries"));
    // The count falls to 2, yet entry 2 stays listed while it is selected and the query is the
    // same.
    QCOMPARE(entryKeys(), QStringLiteral("~2 ~3 ~5"));
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    QCOMPARE(marks(), QString());

    // A new entry with the word: shown and counted.
    child<QPushButton>("cmdNewJournal")->click();
    nameBox()->setText(QStringLiteral("Flood"));
    // "Water" opens the text, so its mark will read "0+5".
    textBox()->setPlainText(QStringLiteral("Water rose to the roof."));
    child<QPushButton>("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    // The last pair read back from the journal gives the new entry's id.
    const qint64 added = journalfixture::readJournal(journal).rbegin()->first;
    const QString addedKey = QStringLiteral("~%1").arg(added);
    QCOMPARE(m_window->selectedKey(), addedKey);
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 6 entries"));
    QVERIFY(entryKeys().split(QLatin1Char(' ')).contains(addedKey));
    QTRY_COMPARE(marks(), QStringLiteral("0+5"));

    // The query changes: the saved entry that lost the word goes.
    box()->setText(QStringLiteral("wate"));
    QTRY_VERIFY(!entryKeys().split(QLatin1Char(' ')).contains(QStringLiteral("~2")));
    QCOMPARE(count()->text(), QStringLiteral("3 of 6 entries"));

    // Deleted while narrowed: gone from the tree and the count.
    clickNode(QStringLiteral("~3"));
    // The reply to the delete confirmation is queued first.
    fake->answers.push_back(MsgAnswer::Yes);
    child<QPushButton>("cmdDelete")->click();
    // Six entries less the deleted one make 5, and two of them are found.
    QTRY_COMPARE(count()->text(), QStringLiteral("2 of 5 entries"));
    QVERIFY(!m_window->node(QStringLiteral("~3")).isValid());
    // Neither the deleted entry's month nor its year holds another entry found: the
    // root is the nearest node left in the narrowed tree.
    QCOMPARE(m_window->selectedKey(), QStringLiteral("MyDreams"));
    QCOMPARE(entryKeys(), QStringLiteral("~5 ") + addedKey);
}

void TestFindInJournal::indexFollowsSavesWhileClosed()
{
    open();
    find(QStringLiteral("sea"));
    QTRY_COMPARE(count()->text(), QStringLiteral("2 of 5 entries"));
    // The bar is closed before the changes below, so the index must follow them while no search is
    // shown.
    QTest::keyClick(box(), Qt::Key_Escape);

    child<QPushButton>("cmdNewJournal")->click();
    nameBox()->setText(QStringLiteral("Volcano"));
    textBox()->setPlainText(QStringLiteral("Lava everywhere."));
    child<QPushButton>("cmdSave")->click();
    clickNode(QStringLiteral("~1"));
    fake->answers.push_back(MsgAnswer::Yes);
    child<QPushButton>("cmdDelete")->click();
    // Only the delete confirmation appeared; saving the new entry asked nothing.
    QVERIFY(fake->shown.size() == 1);

    find(QStringLiteral("lava"));
    // Five entries in all: one added, one deleted.
    QTRY_COMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
    box()->setText(QStringLiteral("sea"));
    // Entry 1, deleted, no longer matches "sea".
    QTRY_COMPARE(entryKeys(), QStringLiteral("~3"));
    QCOMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
}

// A tree rebuilt for another reason than a save (a journal restored, say): the search
// runs again on the journal as it now is.
void TestFindInJournal::treeRebuiltElsewhereIsSearchedAgain()
{
    open();
    find(QStringLiteral("water"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    // Written to the file behind the window's back, then the tree is rebuilt directly.
    journalfixture::addEntries(
        journal, {{9, 2014, 2, 2, QStringLiteral("Rain"), QStringLiteral("Water again.")}});
    m_window->LoadJournalTree(true);
    // Entry 9's text holds "Water", so 4 of 6 entries are found.
    QTRY_COMPARE(count()->text(), QStringLiteral("4 of 6 entries"));
    QCOMPARE(entryKeys(), QStringLiteral("~2 ~3 ~5 ~9"));
    QVERIFY(fake->shown.isEmpty());
}

void TestFindInJournal::arrangementKeepsNarrowing()
{
    open();
    auto *arrange = child<QCheckBox>("Check1");
    // The first click changes the arrangement and the second puts it back. The lines taken in
    // between are the whole tree as the other arrangement builds it.
    arrange->click();
    const QStringList fullByName = treeLines();
    arrange->click();
    find(QStringLiteral("water"));
    QTRY_COMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    // Switched while narrowed: the tree must be narrowed the same way in the new arrangement.
    arrange->click();
    QCOMPARE(treeLines(),
             expectedLines(fullByName,
                           {QStringLiteral("~2"), QStringLiteral("~3"), QStringLiteral("~5")}));
    // The wait would let a stray search change the count.
    QTest::qWait(50);
    QCOMPARE(count()->text(), QStringLiteral("3 of 5 entries"));
    QTest::keyClick(box(), Qt::Key_Escape);
    // Leaving the search gives the whole tree in the arrangement now chosen.
    QCOMPARE(treeLines(), fullByName);
}

void TestFindInJournal::narrowToSymbol()
{
    open();
    const QStringList full = treeLines();
    clickNode(QStringLiteral("~3"));
    // The ids given decide the entries; the box stays empty and the count names the symbol
    // instead.
    m_window->narrowToSymbol(QStringLiteral("water"), {2, 3});
    QVERIFY(bar()->isVisible());
    QCOMPARE(box()->text(), QString());
    QCOMPARE(count()->text(), QStringLiteral("Entries holding “water”: 2"));
    QCOMPARE(treeLines(), expectedLines(full, {QStringLiteral("~2"), QStringLiteral("~3")}));
    // The entry selected before is among the ids, so it stays selected.
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));
    // Whole words only, as the analysis finds them: "Waves" is not marked.
    QCOMPARE(marks(), QStringLiteral("10+5"));
    QVERIFY(!m_window->hasUnsavedChanges());
    QVERIFY(!textBox()->document()->isUndoAvailable());

    clickNode(QStringLiteral("~2"));
    QTRY_COMPARE(marks(), QStringLiteral("16+5"));

    // Another symbol replaces it.
    m_window->narrowToSymbol(QStringLiteral("door"), {4});
    QCOMPARE(count()->text(), QStringLiteral("Entries holding “door”: 1"));
    QCOMPARE(entryKeys(), QStringLiteral("~4"));
    // Entry 2, still selected, is outside the new set, so nothing is marked.
    QCOMPARE(marks(), QString());

    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(treeLines(), full);
    // Leaving brings back the selection made while narrowed.
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~2"));
    QCOMPARE(marks(), QString());
    QVERIFY(!bar()->isVisible());
}

void TestFindInJournal::typingAfterSymbolSearches()
{
    open();
    m_window->narrowToSymbol(QStringLiteral("water"), {2, 3});
    box()->setFocus();
    // Typing replaces the symbol narrowing with a text search: "rain" is found only in entry 5.
    QTest::keyClicks(box(), QStringLiteral("rain"));
    QTRY_COMPARE(count()->text(), QStringLiteral("1 of 5 entries"));
    QCOMPARE(entryKeys(), QStringLiteral("~5"));
}

// The journal cannot be read for searching: the store's reason in a message when the
// bar opens, then beside the box for each try; the tree stays whole.
void TestFindInJournal::unreadableJournalIsSaidSo()
{
    open();
    const QStringList full = treeLines();
    QFile file(journal);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwritten with 8192 'x' bytes after the window opened, so the tree on screen was built
    // from the good file.
    file.write(QByteArray(8192, 'x'));
    file.close();

    child<QAction>("mnuFind")->trigger();
    // Opening the bar reports the failure once in a message box.
    QTRY_COMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown.at(0).caption, QStringLiteral("Lune Dream"));
    QVERIFY2(fake->shown.at(0).text.contains(QStringLiteral("not a database")),
             qPrintable(fake->shown.at(0).text));
    QVERIFY(bar()->isVisible());

    QTest::keyClicks(box(), QStringLiteral("sea"));
    QTRY_VERIFY2(count()->text().startsWith(QStringLiteral("The journal cannot be searched: ")),
                 qPrintable(count()->text()));
    // Each later try reports beside the box, with no further message box.
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(treeLines(), full);
    QTest::keyClick(box(), Qt::Key_Escape);
    QCOMPARE(treeLines(), full);
    QCOMPARE(count()->text(), QString());
}

// The journal is read for searching away from the window: while another connection
// holds it locked, the window goes on answering, and the search is answered once the
// journal can be read.
void TestFindInJournal::windowAnswersWhileTheJournalIsRead()
{
    open();
    // A second connection takes an exclusive lock, so the journal cannot be read until it is
    // released.
    data::Connection locker(journal, data::kStorePassword);
    locker.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    child<QAction>("mnuFind")->trigger();
    QTest::keyClicks(box(), QStringLiteral("sea"));
    // Checked at once, not retried: the waiting text appears as soon as the key is typed.
    QCOMPARE(count()->text(), QStringLiteral("Searching…"));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();
    // At 20 ms per tick, 300 ms give about 15 ticks. At least 5 shows the event loop kept running
    // while the search waited for the lock.
    QTest::qWait(300);
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(count()->text(), QStringLiteral("Searching…"));
    QCOMPARE(fake->shown.size(), 0);

    // Rolling back releases the lock, and the pending search then answers with no message.
    locker.exec(QStringLiteral("ROLLBACK"));
    QTRY_COMPARE(count()->text(), QStringLiteral("2 of 5 entries"));
    QCOMPARE(fake->shown.size(), 0);
}

// Creates the application object and runs every test slot. The moc include that follows is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestFindInJournal)
#include "tst_findinjournal.moc"
