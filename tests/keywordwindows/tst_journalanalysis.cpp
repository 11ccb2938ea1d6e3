// The journal window's dream analysis and keyword tools: the analysis examples, its
// marks and list, FindReplace, the keyword editor opened modally, and importing one or
// several update files from the menu and the button.

#include "journal/journalwindow.h"
#include "keywords/keyupdatewindow.h"
#include "keywords/keywordeditor.h"
#include "keywords/keywordupdate.h"
#include "keywords/textmarks.h"

#include "data/store.h"
#include "journalfixture.h"
#include "journalsession.h"
#include "keywordfixture.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"
#include "windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>
#include <QTreeWidget>

using namespace lune;
using keywordfixture::libraryLines;

// Qt Test suite that drives a JournalWindow over a fresh session made in init and dropped in
// cleanup, so no library, journal or window carries over between tests. Each test starts with a
// two-keyword library (cat, dog) and a two-entry journal, clicks the window's buttons, menu action
// and tree nodes, and then reads back three things: the keyword list, the marked ranges in the
// text box, and the messages the fake platform recorded. Answers to questions and file-dialog
// results are queued on the fake before the action that needs them. Modal windows are handled by
// ModalSeries callbacks. MsgAnswer is declared as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(MsgAnswer)

namespace {

// Fixed date handed to the session, so nothing depends on the real clock.
const QDate kToday(2026, 12, 12);

// Renders ranges as space-separated "start+length", e.g. ranges {14,3} and {23,3} give "14+3
// 23+3", so a whole set of marks compares as one string.
QString show(const std::vector<keywords::TextRange> &ranges)
{
    QStringList out;
    for (const auto &r : ranges)
        out << QStringLiteral("%1+%2").arg(r.start).arg(r.length);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestJournalAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolsAreOffered();
    void analysis_data();
    void analysis();
    void analysisInTheUsersLanguage();
    void analysingTwice();
    void newEntryStartsWithoutAnalysis_data();
    void newEntryStartsWithoutAnalysis();
    void findReplaceKeepsTextAndSelection();
    void marksAreNeverStored();
    void missingLibraryIsReported();
    void keywordEditorIsModal();
    void importCancelled_data();
    void importCancelled();
    void importSeveralFiles();
    void analysisSeesImportedKeywords();

private:
    QPlainTextEdit *textBox() const
    {
        return m_window->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    }
    QTreeWidget *list() const
    {
        return m_window->findChild<QTreeWidget *>(QStringLiteral("lvKeywords"));
    }
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Each row as "column0=column1", i.e. keyword=meaning, in the order the window shows them.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out << list()->topLevelItem(i)->text(0) + QLatin1Char('=')
                    + list()->topLevelItem(i)->text(1);
        return out;
    }
    // Gives the new entry text but no name.
    void writeNew(const QString &text)
    {
        button("cmdNewJournal")->click();
        textBox()->setPlainText(text);
    }
    // Clicks the node's centre with the mouse, as a user would; scrollTo first so visualRect lies
    // inside the viewport. A QVERIFY failure here returns only from this helper.
    void clickNode(const QString &key)
    {
        auto *tree = m_window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
        const QModelIndex index = m_window->node(key);
        QVERIFY(index.isValid());
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

    // Owns everything that fake, host and dir point into; those pointers are valid only until
    // cleanup resets it.
    std::unique_ptr<journalsession::JournalSession> session;
    FakePlatform *fake = nullptr;
    TestHost *host = nullptr;
    QTemporaryDir *dir = nullptr;
    QString library;
    JournalWindow *m_window = nullptr;
};

void TestJournalAnalysis::init()
{
    session = std::make_unique<journalsession::JournalSession>(kToday);
    QVERIFY(session->isValid());
    fake = session->fake;
    host = session->host.get();
    dir = session->dir.get();
    library = dir->filePath(data::kKeywordsFile);
    // Both the keyword library and the journal live in the session's temporary directory; entries
    // ~1 and ~2 are built from ids 1 and 2.
    keywordfixture::makeLibrary(library, {{"cat", "M1"}, {"dog", "M2"}});
    journalfixture::makeJournal(
        dir->filePath(data::kJournalFile),
        {{1, 2011, 3, 7, QStringLiteral("Cats"), QStringLiteral("I saw a black cat. The cat ran.")},
         {2, 2011, 3, 8, QStringLiteral("Flying"), QStringLiteral("Flying high.")}});
    m_window = keywordwindows::openJournal(*host);
}

void TestJournalAnalysis::cleanup()
{
    session.reset();
}

void TestJournalAnalysis::toolsAreOffered()
{
    // Command1 is the import button, as importCancelled shows.
    for (const char *name : {"cmdAnalyze", "cmdKeywordEditor", "Command1", "cmdPrint"})
        QVERIFY2(button(name)->isEnabled(), name);
    QVERIFY(m_window->findChild<QAction *>(QStringLiteral("mnuImport"))->isEnabled());
}

void TestJournalAnalysis::analysis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords"); // keyword=meaning, in store order
    // Expected list is alphabetical, not library order: in the phrases row, zebra, sea, black cat,
    // cat becomes black cat, cat, sea, and zebra drops out because the text lacks it.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("marks");

    QTest::newRow("cat and dog") << "I saw a black cat. The cat ran."
                                 << QStringList {"cat=M1", "dog=M2"} << QStringList {"cat=M1"}
                                 << "14+3 23+3";
    QTest::newRow("fly and FLYING") << "Flying high." << QStringList {"fly=F1", "FLYING=F2"}
                                    << QStringList {"FLYING=F2"} << "0+6";
    QTest::newRow("position 0") << "Cat on the mat." << QStringList {"cat=C"}
                                << QStringList {"cat=C"} << "0+3";
    QTest::newRow("empty text") << "" << QStringList {"cat=M1"} << QStringList {} << "";
    QTest::newRow("library order, phrases over words")
        << "The Black Cat sat by the sea.\nSea again."
        << QStringList {"zebra=Z", "sea=S", "black cat=B", "cat=C"}
        << QStringList {"black cat=B", "cat=C", "sea=S"} << "4+9 25+3 30+3";
    QTest::newRow("library holding a keyword twice")
        << "moon" << QStringList {"Moon=one", "moon=two"} << QStringList {"Moon=one", "moon=two"}
        << "0+4";
    QTest::newRow("apostrophes") << "At my mother's house, again."
                                 << QStringList {"mother's house=H"}
                                 << QStringList {"mother's house=H"} << "6+14";
}

void TestJournalAnalysis::analysis()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, listed);
    QFETCH(QString, marks);
    QList<QPair<QString, QString>> rows;
    for (const QString &k : keywords)
        rows.append({k.section(QLatin1Char('='), 0, 0), k.section(QLatin1Char('='), 1)});
    keywordfixture::makeLibrary(library, rows);
    // Reset after rewriting the library so this row's keywords are the ones read.
    data::ResetProgramRecordsets();

    writeNew(text);
    button("cmdAnalyze")->click();
    QCOMPARE(this->listed(), listed);
    QCOMPARE(show(keywords::markedRanges(textBox()->document())), marks);
    // Analysis only marks; the text must come back unchanged, the busy cursor must be restored and
    // no message may appear.
    QCOMPARE(textBox()->toPlainText(), text);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(fake->shown.isEmpty());
}

// Listed in the user's locale order; a keyword in another case of any letter is found
// as itself.
void TestJournalAnalysis::analysisInTheUsersLanguage()
{
    keywordfixture::makeLibrary(library,
                                {{QStringLiteral("z\u00e8bre"), "Z."},
                                 {QStringLiteral("\u00e9toile"), "E."},
                                 {"Eau", "W."},
                                 {"fleur", "F."}});
    data::ResetProgramRecordsets();
    const QString text = QStringLiteral("Une \u00c9TOILE sur l'eau, un Z\u00c8BRE, une fleur.");
    writeNew(text);
    // The locale is set only around the click, so the sort happens within that synchronous call.
    // French order puts étoile between Eau and fleur; plain code-point order would put it last.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    button("cmdAnalyze")->click();
    QLocale::setDefault(before);
    QCOMPARE(listed(),
             (QStringList {"Eau=W.", QStringLiteral("\u00e9toile=E."), "fleur=F.",
                           QStringLiteral("z\u00e8bre=Z.")}));
    QCOMPARE(show(keywords::markedRanges(textBox()->document())),
             QStringLiteral("4+6 17+3 25+5 36+5"));
}

void TestJournalAnalysis::analysingTwice()
{
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    // A second run on the same text must give the same list and marks, not doubled ones.
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), QStringList {"cat=M1"});
    QCOMPARE(show(keywords::markedRanges(textBox()->document())), QStringLiteral("14+3 23+3"));

    // Edited: the marks that no longer match go.
    QTextCursor c(textBox()->document());
    c.setPosition(0);
    c.insertText(QStringLiteral("A dog. "));
    // Inserting the 7-character "A dog. " moves the original 19 ("The cat ran.") to 26; the rest
    // of the block is replaced, so the old second cat at 23 disappears.
    c.setPosition(7 + 19);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("It ran."));
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("A dog. I saw a black cat. It ran."));
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), (QStringList {"cat=M1", "dog=M2"}));
    // In the edited text, dog is at 2 and the remaining cat has moved from 14 to 21.
    QCOMPARE(show(keywords::markedRanges(textBox()->document())), QStringLiteral("2+3 21+3"));

    // Another entry replaces the text and its marks (the edit is thrown away); the list
    // stays until the next run.
    fake->answers.push_back(MsgAnswer::No);
    clickNode(QStringLiteral("~2"));
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("Flying high."));
    QCOMPARE(show(keywords::markedRanges(textBox()->document())), QString());
    QCOMPARE(listed(), (QStringList {"cat=M1", "dog=M2"}));
    button("cmdAnalyze")->click();
    // "Flying high." contains neither cat nor dog, so this run clears the list.
    QVERIFY(listed().isEmpty());
}

void TestJournalAnalysis::newEntryStartsWithoutAnalysis_data()
{
    QTest::addColumn<QString>("edit"); // typed into the analysed entry first
    QTest::addColumn<MsgAnswer>("answer"); // to the question about unsaved changes
    QTest::addColumn<bool>("leaves");

    // Untouched entries raise no question, so the queued answer is never used (shown stays empty).
    QTest::newRow("untouched") << "" << MsgAnswer::Cancel << true;
    QTest::newRow("edited, saved") << "A dog. " << MsgAnswer::Yes << true;
    QTest::newRow("edited, thrown away") << "A dog. " << MsgAnswer::No << true;
    QTest::newRow("edited, stays") << "A dog. " << MsgAnswer::Cancel << false;
}

void TestJournalAnalysis::newEntryStartsWithoutAnalysis()
{
    QFETCH(QString, edit);
    QFETCH(MsgAnswer, answer);
    QFETCH(bool, leaves);
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), QStringList {"cat=M1"});
    // A fresh cursor sits at position 0, so the edit is typed at the start of the text.
    if (!edit.isEmpty()) {
        QTextCursor c(textBox()->document());
        c.insertText(edit);
    }
    fake->answers.push_back(answer);
    button("cmdNewJournal")->click();
    QCOMPARE(fake->shown.size(), edit.isEmpty() ? 0 : 1);
    if (!leaves) {
        // Still on the analysed entry, edits and all: its analysis stays.
        QCOMPARE(m_window->selectedKey(), QStringLiteral("~1"));
        QVERIFY(m_window->hasUnsavedChanges());
        QCOMPARE(listed(), QStringList {"cat=M1"});
        return;
    }
    QVERIFY(listed().isEmpty());
    // The stored analysis rows are cleared as well as the visible list.
    QVERIFY(m_window->analysisRows().isEmpty());

    // Written and saved, the new entry shows no other entry's analysis.
    m_window->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))
        ->setText(QStringLiteral("Dogs"));
    textBox()->setPlainText(QStringLiteral("A dog barked."));
    button("cmdSave")->click();
    // Saving raises no further message; the new entry gets the next key after ~1 and ~2.
    QCOMPARE(fake->shown.size(), edit.isEmpty() ? 0 : 1);
    QCOMPARE(m_window->selectedKey(), QStringLiteral("~3"));
    QVERIFY(listed().isEmpty());
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), QStringList {"dog=M2"});
}

void TestJournalAnalysis::findReplaceKeepsTextAndSelection()
{
    writeNew(QStringLiteral("Cat, cat and CATS; cat."));
    QTextCursor selection = textBox()->textCursor();
    selection.setPosition(5);
    // Selects 5..9 so the test can check that marking restores the user's selection.
    selection.setPosition(9, QTextCursor::KeepAnchor);
    textBox()->setTextCursor(selection);
    // Case-insensitive whole words: Cat at 0, cat at 5 and cat at 19 give 3, while "CATS" does not
    // count.
    QCOMPARE(m_window->FindReplace(textBox(), QStringLiteral("CAT")), 3);
    // A search with no match returns 0 and leaves the earlier marks in place.
    QCOMPARE(m_window->FindReplace(textBox(), QStringLiteral("dog")), 0);
    QCOMPARE(show(keywords::markedRanges(textBox()->document())), QStringLiteral("0+3 5+3 19+3"));
    QCOMPARE(textBox()->textCursor().selectionStart(), 5);
    QCOMPARE(textBox()->textCursor().selectionEnd(), 9);
    QCOMPARE(textBox()->toPlainText(), QStringLiteral("Cat, cat and CATS; cat."));
}

void TestJournalAnalysis::marksAreNeverStored()
{
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    // Marking is formatting only and does not count as an unsaved change.
    QVERIFY(!m_window->hasUnsavedChanges());
    // Leaving the entry asks nothing; an update writes the text as it was.
    clickNode(QStringLiteral("~2"));
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    button("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    const auto rows = journalfixture::readJournal(dir->filePath(data::kJournalFile));
    // The stored text is the plain original, with no marks written back.
    QCOMPARE(rows.at(1).text.toString(), QStringLiteral("I saw a black cat. The cat ran."));
}

void TestJournalAnalysis::missingLibraryIsReported()
{
    // Reset before removing the file so the analysis has to open the now-missing library.
    data::ResetProgramRecordsets();
    QFile::remove(library);
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
    // The store's error text is passed through into the message.
    QVERIFY2(fake->shown[0].text.contains(QStringLiteral("unable to open database file")),
             qPrintable(fake->shown[0].text));
    QVERIFY(listed().isEmpty());
    // The busy cursor is restored on the failure path as well.
    QVERIFY(!QApplication::overrideCursor());
}

void TestJournalAnalysis::keywordEditorIsModal()
{
    int rows = -1;
    // Runs on each modal window while it is open; closing it ends the modal loop so click() can
    // return. seen records the window object names.
    keywordwindows::ModalSeries answer([&rows](QWidget *w) {
        rows = w->findChild<QTreeWidget *>(QStringLiteral("lvKeywords"))->topLevelItemCount();
        QVERIFY(qobject_cast<KeywordEditorWindow *>(w));
        w->close();
    });
    button("cmdKeywordEditor")->click();
    QCOMPARE(answer.seen, QStringList {"frmDreamInterpretationKeywords"});
    // The editor lists the two keywords in the library.
    QCOMPARE(rows, 2);
    QVERIFY(fake->shown.isEmpty());
}

void TestJournalAnalysis::importCancelled_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("menu") << "mnuImport";
    QTest::newRow("button") << "Command1";
}

void TestJournalAnalysis::importCancelled()
{
    QFETCH(QString, from);
    // With no file list queued, the fake multi-file dialog returns nothing. No update window may
    // open; if one did, the callback closes it and seen records it.
    keywordwindows::ModalSeries answer([](QWidget *w) { w->close(); });
    if (from == QLatin1String("mnuImport"))
        m_window->findChild<QAction *>(from)->trigger();
    else
        m_window->findChild<QPushButton *>(from)->click();
    QCOMPARE(fake->multiFileFilters, QStringList {"Dream Keywords Update Files (*.udj)"});
    QVERIFY(answer.seen.isEmpty());
    QVERIFY(fake->shown.isEmpty());
    // The library is unchanged after a cancel.
    QCOMPARE(libraryLines(library), (QStringList {"cat=M1", "dog=M2"}));
}

void TestJournalAnalysis::importSeveralFiles()
{
    const QString first = dir->filePath(QStringLiteral("first.udj"));
    const QString broken = dir->filePath(QStringLiteral("broken.udj"));
    const QString second = dir->filePath(QStringLiteral("second.udj"));
    keywordfixture::makeUpdateFile(first, {{"moon", "Moon."}, {"CAT", "New cat."}});
    QFile text(broken);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Plain text that is not a store, so it cannot be opened as an update file.
    text.write("not a store at all, just some words that go on for a while");
    text.close();
    keywordfixture::makeUpdateFile(second, {{"sun", "Sun."}, {"moon", "More moon."}});
    // One multi-select dialog answer that holds all three files.
    fake->fileNameLists.push_back({first, broken, second});

    QStringList listedInWindows;
    keywordwindows::ModalSeries answer([&](QWidget *w) {
        auto *update = qobject_cast<KeywordUpdateWindow *>(w);
        QVERIFY(update);
        listedInWindows << update->fileName();
        // Choosing this option and checking everything controls how the update is merged; the
        // expected library below shows the result.
        w->findChild<QRadioButton *>(QStringLiteral("optOption_2"))->setChecked(true);
        w->findChild<QPushButton *>(QStringLiteral("cmdCkeckAll"))->click();
        w->findChild<QPushButton *>(QStringLiteral("cmdImport"))->click();
    });
    button("Command1")->click();

    QCOMPARE(answer.seen,
             (QStringList {"frmDreamInterpretationKeyUpdate", "frmDreamInterpretationKeyUpdate"}));
    // The broken file never gets an update window; the other two are opened in selection order.
    QCOMPARE(listedInWindows, (QStringList {first, second}));
    QStringList messages;
    for (const auto &m : fake->shown)
        messages << m.text;
    // Messages come per file in selection order, so the broken file's error sits between the two
    // successes; its text breaks lines with "\r".
    QCOMPARE(messages,
             (QStringList {
                 "Dream Meanings Updated Successfully.",
                 "The file \"" + broken
                     + "\" cannot be used to update the dream dictionary.\r"
                       "It is not a dream keywords update file, or it is protected with another "
                       "password (file is not a database).",
                 "Dream Meanings Updated Successfully."}));
    // Meanings for keywords already present are appended after " ; ": cat, matched from CAT, keeps
    // its own spelling, and moon gains the second file's meaning. sun is added as new.
    QCOMPARE(libraryLines(library),
             (QStringList {"cat=M1 ; New cat.", "dog=M2", "moon=Moon. ; More moon.", "sun=Sun."}));
}

void TestJournalAnalysis::analysisSeesImportedKeywords()
{
    clickNode(QStringLiteral("~1"));
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), QStringList {"cat=M1"});
    const QString file = dir->filePath(QStringLiteral("more.udj"));
    keywordfixture::makeUpdateFile(file, {{"black cat", "Luck."}, {"ran", "Running."}});
    fake->fileNameLists.push_back({file});
    keywordwindows::ModalSeries answer(
        [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("cmdImport"))->click(); });
    m_window->findChild<QAction *>(QStringLiteral("mnuImport"))->trigger();
    // No reset is done here, so the analysis must already see what the import wrote: "black cat"
    // and "ran" both occur in entry ~1.
    button("cmdAnalyze")->click();
    QCOMPARE(listed(), (QStringList {"black cat=Luck.", "cat=M1", "ran=Running."}));
}

QTEST_MAIN(TestJournalAnalysis)
#include "tst_journalanalysis.moc"
