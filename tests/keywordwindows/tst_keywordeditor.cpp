// The keyword editor through its widgets: controls, the list built from the library,
// picking a row, the two checks, adding, changing and deleting keywords, keywords that
// already exist, and a library that cannot be read.

#include "keywords/descriptionbox.h"
#include "keywords/keywordeditor.h"
#include "keywords/keywordlibrary.h"

#include "data/store.h"
#include "keywordfixture.h"
#include "platform/twips.h"
#include "support/fakeplatform.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lune;
using keywordfixture::libraryLines;

class TestKeywordEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAndCaptions();
    void listShowsTheLibrary();
    void listInTheUsersLanguage();
    void emptyLibrary();
    void loadingTwiceRebuilds();
    void clickCopiesTheRow();
    void keyboardPicksToo();
    void validation_data();
    void validation();
    void addsANewKeyword();
    void updatesThePickedKeyword();
    void duplicatesAreRefused_data();
    void duplicatesAreRefused();
    void everyLetterIgnoresCase_data();
    void everyLetterIgnoresCase();
    void longDescriptionShownWhole();
    void deleteAsksFirst();
    void deleteSelectsTheNextRow();
    void keywordGoneMeanwhile();
    void unreadableLibrary();
    void writeFailureKeepsTheBoxes();

private:
    KeywordEditorWindow *open();
    QTreeWidget *list() const
    {
        return m_editor->findChild<QTreeWidget *>(QStringLiteral("lvKeywords"));
    }
    QLineEdit *keywordBox() const
    {
        return m_editor->findChild<QLineEdit *>(QStringLiteral("txtKeyword"));
    }
    DescriptionBox *descriptionBox() const
    {
        return m_editor->findChild<DescriptionBox *>(QStringLiteral("txtKeywordDesc"));
    }
    QPushButton *button(const char *name) const
    {
        return m_editor->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list()->topLevelItem(i);
            // Each row is read as "keyword|description|Id", the third column being the hidden Id.
            out << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|')
                    + item->text(2);
        }
        return out;
    }
    void clickRow(int row)
    {
        QTreeWidgetItem *item = list()->topLevelItem(row);
        QVERIFY(item);
        // The row is scrolled into view first, so its visual rectangle is a point inside the
        // viewport that can take a click.
        list()->scrollToItem(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(item).center());
    }
    void type(const QString &keyword, const QString &description)
    {
        keywordBox()->setText(keyword);
        descriptionBox()->setPlainText(description);
    }
    QString selectedRow() const
    {
        const auto selected = list()->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text(0);
    }

    FakePlatform *fake = nullptr;
    QTemporaryDir *dir = nullptr;
    QString library;
    KeywordEditorWindow *m_editor = nullptr;
};

void TestKeywordEditor::init()
{
    fake = FakePlatform::install();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    library = dir->filePath(data::kKeywordsFile);
    data::setProgramFolder(dir->path());
    data::ResetProgramRecordsets();
    // The four keywords get Ids 1 to 4 in this order, which the Ids in the tests below depend on.
    keywordfixture::makeLibrary(library,
                                {{"Water", "Feelings."},
                                 {"apple", "Health."},
                                 {"mother's house", "Safety."},
                                 {"Moon", "Cycles."}});
}

void TestKeywordEditor::cleanup()
{
    // Teardown runs in reverse of init: the editor goes before the store is reset and its folder
    // cleared, and the temporary directory goes last.
    delete m_editor;
    m_editor = nullptr;
    data::ResetProgramRecordsets();
    data::setProgramFolder(QString());
    delete dir;
    dir = nullptr;
}

KeywordEditorWindow *TestKeywordEditor::open()
{
    // Any editor from an earlier open() is deleted first, so a test can open the window again with
    // a changed library.
    delete m_editor;
    m_editor = new KeywordEditorWindow;
    m_editor->load();
    m_editor->show();
    // The window is made active so that checks on QApplication::focusWidget see its own widgets;
    // if it is not active, the test only warns.
    QApplication::setActiveWindow(m_editor);
    if (!QTest::qWaitForWindowActive(m_editor))
        qWarning("editor not active");
    return m_editor;
}

void TestKeywordEditor::controlsAndCaptions()
{
    open();
    QCOMPARE(m_editor->objectName(), QStringLiteral("frmDreamInterpretationKeywords"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Lune Dream Interpretation Software"));
    QVERIFY(m_editor->isModal());
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Name: "));
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Description:"));
    QCOMPARE(button("cmdNew")->text(), QStringLiteral("New Keyword"));
    QCOMPARE(button("cmdSave")->text(), QStringLiteral("Save/Update"));
    QCOMPARE(button("cmdDelete")->text(), QStringLiteral("Delete"));
    QVERIFY(keywordBox());
    QVERIFY(descriptionBox());
    QCOMPARE(list()->headerItem()->text(0), QStringLiteral("Keyword"));
    QCOMPARE(list()->headerItem()->text(1), QStringLiteral("Description"));
    QVERIFY(list()->isColumnHidden(2));
    // Placed at the top of the screen, centred; the description column 350 twips past
    // the space beside the first.
    QCOMPARE(m_editor->frameGeometry().top(), 0);
    // A tolerance of one pixel covers halving a screen width that is odd.
    QVERIFY(qAbs(m_editor->frameGeometry().center().x() - screenWidthPx() / 2) <= 1);
    // 1,440 twips is one inch, converted to pixels for this screen.
    QCOMPARE(list()->columnWidth(0), twipsToPx(1440));
    QCOMPARE(list()->columnWidth(1), list()->width() - list()->columnWidth(0) + twipsToPx(350));
    QVERIFY(!QApplication::overrideCursor());
}

void TestKeywordEditor::listShowsTheLibrary()
{
    open();
    // By keyword as the store sorts text (letter case ignored), with the hidden Id.
    QCOMPARE(rows(),
             (QStringList {"apple|Health.|2", "Moon|Cycles.|4", "mother's house|Safety.|3",
                           "Water|Feelings.|1"}));
    QVERIFY(keywordBox()->text().isEmpty());
    QCOMPARE(m_editor->pickedId(), qint64(0));
    QVERIFY(!button("cmdDelete")->isEnabled());
}

// Sorted as the user's language sorts, not as the store does (A to Z before other
// letters).
void TestKeywordEditor::listInTheUsersLanguage()
{
    const QLocale before;
    // The default locale is changed only while the list is built in open() and is restored at
    // once, since the sorting happens when the editor loads.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    keywordfixture::makeLibrary(library,
                                {{QStringLiteral("z\u00e8bre"), "Z."},
                                 {QStringLiteral("\u00e9toile"), "E."},
                                 {"Eau", "W."},
                                 {"Zoo", "Z2."},
                                 {QStringLiteral("\u00eele"), "I."},
                                 {"fleur", "F."}});
    open();
    QLocale::setDefault(before);
    QCOMPARE(rows(),
             (QStringList {"Eau|W.|3", QStringLiteral("\u00e9toile|E.|2"), "fleur|F.|6",
                           QStringLiteral("\u00eele|I.|5"), QStringLiteral("z\u00e8bre|Z.|1"),
                           "Zoo|Z2.|4"}));
}

void TestKeywordEditor::emptyLibrary()
{
    keywordfixture::makeLibrary(library, {});
    open();
    QCOMPARE(list()->topLevelItemCount(), 0);
}

void TestKeywordEditor::loadingTwiceRebuilds()
{
    open();
    keywordfixture::exec(
        library,
        QStringLiteral(
            "INSERT INTO tblKeywords (Keyword, Description) VALUES ('apple', 'Again.')"));
    // Loading again rebuilds the list instead of adding to it: five rows, not nine. The two
    // "apple" rows keep Id 2 ahead of Id 5.
    m_editor->LoadKeywords();
    QCOMPARE(rows(),
             (QStringList {"apple|Health.|2", "apple|Again.|5", "Moon|Cycles.|4",
                           "mother's house|Safety.|3", "Water|Feelings.|1"}));
}

void TestKeywordEditor::clickCopiesTheRow()
{
    // 200 copies of a 16-character sentence give 3,200 characters, enough to need the description
    // box's scroll bar.
    const QString longText = QStringLiteral("A long meaning. ").repeated(200);
    keywordfixture::exec(
        library,
        QStringLiteral("UPDATE tblKeywords SET Description = '%1' WHERE Id = 4").arg(longText));
    open();
    // Row 1 in sorted order is "Moon", Id 4.
    clickRow(1);
    QCOMPARE(keywordBox()->text(), QStringLiteral("Moon"));
    QCOMPARE(descriptionBox()->toPlainText(), longText);
    QCOMPARE(m_editor->pickedId(), qint64(4));
    QVERIFY(button("cmdDelete")->isEnabled());
    QVERIFY(descriptionBox()->verticalScrollBar()->maximum() > 0);
    // Nothing is written by picking.
    QCOMPARE(libraryLines(library).size(), 4);
}

void TestKeywordEditor::keyboardPicksToo()
{
    open();
    list()->setFocus();
    clickRow(0);
    // After the click on "apple", Down moves the current row to "Moon", so picking follows
    // keyboard moves and not only mouse clicks.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(keywordBox()->text(), QStringLiteral("Moon"));
    QCOMPARE(m_editor->pickedId(), qint64(4));
}

void TestKeywordEditor::validation_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Blanks alone count as empty. When both boxes are blank only the keyword message appears,
    // since the keyword is checked first.
    QTest::newRow("both blank") << "  "
                                << " "
                                << "Please enter a valid keyword."
                                << "txtKeyword";
    QTest::newRow("keyword blank") << ""
                                   << "Something."
                                   << "Please enter a valid keyword."
                                   << "txtKeyword";
    QTest::newRow("description blank") << "Sun"
                                       << "   "
                                       << "Please enter valid dewscription."
                                       << "txtKeywordDesc";
}

void TestKeywordEditor::validation()
{
    QFETCH(QString, keyword);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    open();
    button("cmdNew")->click();
    type(keyword, description);
    button("cmdSave")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, message);
    QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::Ok);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // A refused save writes nothing: the library still has four lines.
    QCOMPARE(libraryLines(library).size(), 4);
}

void TestKeywordEditor::addsANewKeyword()
{
    open();
    // A row is picked first, so New must clear the boxes and the pick rather than start from empty
    // boxes.
    clickRow(0);
    button("cmdNew")->click();
    QVERIFY(keywordBox()->text().isEmpty());
    QVERIFY(descriptionBox()->toPlainText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), keywordBox());
    QVERIFY(!button("cmdDelete")->isEnabled());
    type(QStringLiteral("  don't look back "), QStringLiteral("Regret.\nOr not."));
    button("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    // Stored without the blanks around it; the list rebuilt with the new row picked.
    QCOMPARE(libraryLines(library).last(), QStringLiteral("don't look back=Regret.\nOr not."));
    // Among the sorted rows "don't look back" falls after "apple", at index 1, and it gets the
    // next Id, 5.
    QCOMPARE(rows().at(1), QStringLiteral("don't look back|Regret.\nOr not.|5"));
    QCOMPARE(selectedRow(), QStringLiteral("don't look back"));
    QCOMPARE(m_editor->pickedId(), qint64(5));
    QCOMPARE(keywordBox()->text(), QStringLiteral("don't look back"));
}

void TestKeywordEditor::updatesThePickedKeyword()
{
    open();
    // Row 3 in sorted order is "Water".
    clickRow(3); // Water, Id 1
    type(QStringLiteral("Ocean"), QStringLiteral("Depth."));
    button("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(
        libraryLines(library),
        (QStringList {"Ocean=Depth.", "apple=Health.", "mother's house=Safety.", "Moon=Cycles."}));
    QCOMPARE(selectedRow(), QStringLiteral("Ocean"));
    QCOMPARE(m_editor->pickedId(), qint64(1));
    // "Ocean" now sorts after "mother's house", at row 3.
    QCOMPARE(rows().at(3), QStringLiteral("Ocean|Depth.|1"));

    // Its own keyword in another case is no duplicate.
    type(QStringLiteral("OCEAN"), QStringLiteral("Depth."));
    button("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(libraryLines(library).first(), QStringLiteral("OCEAN=Depth."));
}

void TestKeywordEditor::duplicatesAreRefused_data()
{
    QTest::addColumn<int>("pickRow"); // -1: a new keyword
    QTest::addColumn<QString>("keyword");
    QTest::newRow("new, same case") << -1 << "Moon";
    QTest::newRow("new, other case") << -1 << "MOON";
    QTest::newRow("new, apostrophe") << -1 << "Mother's House";
    // Row 0 is "apple"; renaming it to "water" would clash with "Water", Id 1.
    QTest::newRow("renamed onto another") << 0 << "water";
}

void TestKeywordEditor::duplicatesAreRefused()
{
    QFETCH(int, pickRow);
    QFETCH(QString, keyword);
    open();
    if (pickRow >= 0)
        clickRow(pickRow);
    else
        button("cmdNew")->click();
    const QStringList before = libraryLines(library);
    type(keyword, QStringLiteral("Another meaning."));
    button("cmdSave")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, keywords::duplicateKeywordMessage(keyword));
    QVERIFY(fake->shown[0].text.contains(QStringLiteral("is already in the library")));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    QCOMPARE(QApplication::focusWidget(), keywordBox());
    QCOMPARE(libraryLines(library), before);
    // The refused keyword stays in its box, so it can be corrected.
    QCOMPARE(keywordBox()->text(), keyword); // what was typed stays
}

void TestKeywordEditor::everyLetterIgnoresCase_data()
{
    QTest::addColumn<QString>("pick"); // empty: a new keyword
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("refused");
    QTest::newRow("new, accented capitals") << "" << QStringLiteral("\u00c9TOILE") << true;
    QTest::newRow("new, Danish") << "" << QStringLiteral("\u00e6R\u00d8") << true;
    // The library has "ΟΔΟΣ" in capitals while this keyword ends in the final sigma "ς". Lowering
    // "Σ" gives "σ", so these are only found equal when the two sigmas count as one letter, as
    // case folding makes them.
    QTest::newRow("new, Greek") << "" << QStringLiteral("\u03bf\u03b4\u03bf\u03c2") << true;
    QTest::newRow("new, without the accent") << ""
                                             << "etoile" << false;
    QTest::newRow("renamed onto another")
        << QStringLiteral("\u00c6r\u00f8") << QStringLiteral("\u00c9toile") << true;
    QTest::newRow("own keyword in another case")
        << QStringLiteral("\u00e9toile") << QStringLiteral("\u00c9TOILE") << false;
}

// One keyword in any case of any letter, as the analysis finds it.
void TestKeywordEditor::everyLetterIgnoresCase()
{
    QFETCH(QString, pick);
    QFETCH(QString, keyword);
    QFETCH(bool, refused);
    keywordfixture::makeLibrary(library,
                                {{QStringLiteral("\u00e9toile"), "Star."},
                                 {QStringLiteral("\u00c6r\u00f8"), "Island."},
                                 {QStringLiteral("\u039f\u0394\u039f\u03a3"), "Road."}});
    open();
    if (pick.isEmpty()) {
        button("cmdNew")->click();
    } else {
        // The rows are looked up by text because the sort order of these letters depends on the
        // locale.
        const auto found = list()->findItems(pick, Qt::MatchExactly, 0);
        QCOMPARE(found.size(), 1);
        clickRow(list()->indexOfTopLevelItem(found.first()));
    }
    const QStringList before = libraryLines(library);
    type(keyword, QStringLiteral("Another meaning."));
    button("cmdSave")->click();
    if (refused) {
        QCOMPARE(fake->shown.size(), 1);
        QCOMPARE(fake->shown[0].text, keywords::duplicateKeywordMessage(keyword));
        QCOMPARE(libraryLines(library), before);
    } else {
        QVERIFY(fake->shown.isEmpty());
        QVERIFY(libraryLines(library).contains(keyword + QStringLiteral("=Another meaning.")));
    }
}

// A description of one line of 1 MB without a space (as update files bring them) is
// shown whole, and saved back unchanged.
void TestKeywordEditor::longDescriptionShownWhole()
{
    // 1 << 20 is 1,048,576 letters, cycling a to z with no space.
    QString line(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < line.size(); ++i)
        line[i] = QChar(u'a' + i % 26);
    const QString description = QStringLiteral("First line.\n") + line + QStringLiteral("\nEnd.");
    keywordfixture::makeLibrary(library, {{"apple", "Health."}, {"long", description}});
    open();
    clickRow(1);
    QCOMPARE(keywordBox()->text(), QStringLiteral("long"));
    QCOMPARE(descriptionBox()->description().size(), description.size());
    QVERIFY(descriptionBox()->description() == description);
    // Only the beginning in the list.
    QCOMPARE(list()->topLevelItem(1)->text(1).size(), 1001);
    QVERIFY(list()->topLevelItem(1)->text(1).endsWith(QChar(0x2026)));

    button("cmdSave")->click();
    QVERIFY(fake->shown.isEmpty());
    // Saving with no change must write the 1 MB line back exactly as it was read, at the second
    // row in Id order.
    const auto saved = keywordfixture::readLibrary(library);
    QCOMPARE(saved.size(), std::size_t(2));
    QVERIFY(saved[1].description == description);
    QVERIFY(descriptionBox()->description() == description);
}

void TestKeywordEditor::deleteAsksFirst()
{
    open();
    clickRow(2); // mother's house
    // The fake answers No to the question, so nothing may be deleted and the box keeps the
    // keyword.
    fake->answers.push_back(MsgAnswer::No);
    button("cmdDelete")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("Are you sure you want to delete the keyword \"mother's house\"?"));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Question);
    QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(libraryLines(library).size(), 4);
    QCOMPARE(keywordBox()->text(), QStringLiteral("mother's house"));
}

void TestKeywordEditor::deleteSelectsTheNextRow()
{
    open();
    clickRow(2); // mother's house
    fake->answers.push_back(MsgAnswer::Yes);
    button("cmdDelete")->click();
    QCOMPARE(libraryLines(library),
             (QStringList {"Water=Feelings.", "apple=Health.", "Moon=Cycles."}));
    QCOMPARE(rows(), (QStringList {"apple|Health.|2", "Moon|Cycles.|4", "Water|Feelings.|1"}));
    // After "mother's house" goes, the row that followed it, "Water", is picked.
    QCOMPARE(selectedRow(), QStringLiteral("Water"));
    QCOMPARE(keywordBox()->text(), QStringLiteral("Water"));

    // The last row: the one before it follows.
    fake->answers.push_back(MsgAnswer::Yes);
    button("cmdDelete")->click();
    // "Water" was the last row, so the row before it, "Moon", is picked.
    QCOMPARE(selectedRow(), QStringLiteral("Moon"));
    fake->answers.push_back(MsgAnswer::Yes);
    // Each delete asks again, so one Yes is queued for each one.
    button("cmdDelete")->click();
    fake->answers.push_back(MsgAnswer::Yes);
    button("cmdDelete")->click();
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(keywordBox()->text().isEmpty());
    // With no rows left nothing is picked, so Delete is disabled.
    QVERIFY(!button("cmdDelete")->isEnabled());
    QVERIFY(libraryLines(library).isEmpty());
}

void TestKeywordEditor::keywordGoneMeanwhile()
{
    open();
    clickRow(1); // Moon, Id 4
    // The picked row is removed from the file behind the editor, so the save's update finds no row
    // with Id 4.
    keywordfixture::exec(library, QStringLiteral("DELETE FROM tblKeywords WHERE Id = 4"));
    type(QStringLiteral("Moon"), QStringLiteral("Changed."));
    button("cmdSave")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, keywords::kKeywordGoneMessage);
    QCOMPARE(libraryLines(library).size(), 3);
    // After the refusal the list is rebuilt from the library and has three rows.
    QCOMPARE(list()->topLevelItemCount(), 3);
}

void TestKeywordEditor::unreadableLibrary()
{
    QFile::remove(library);
    // Assigned to m_editor so that cleanup deletes it, even though load() throws.
    m_editor = new KeywordEditorWindow;
    QVERIFY_THROWS_EXCEPTION(data::DbError, m_editor->load());
    // The pointer is the arrow again.
    QVERIFY(!QApplication::overrideCursor());
}

void TestKeywordEditor::writeFailureKeepsTheBoxes()
{
    open();
    // The trigger makes every insert fail with this text, so saving a new keyword fails inside the
    // store.
    keywordfixture::exec(
        library,
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblKeywords "
                       "BEGIN SELECT RAISE(ABORT, 'library is locked for this test'); END"));
    button("cmdNew")->click();
    type(QStringLiteral("Sun"), QStringLiteral("Warmth."));
    button("cmdSave")->click();
    QCOMPARE(fake->shown.size(), 1);
    // The store's own error text reaches the message shown.
    QVERIFY2(fake->shown[0].text.contains(QStringLiteral("library is locked for this test")),
             qPrintable(fake->shown[0].text));
    // After a failed write the typed keyword and description stay in their boxes, and neither the
    // library nor the list gets a new row.
    QCOMPARE(keywordBox()->text(), QStringLiteral("Sun"));
    QCOMPARE(descriptionBox()->toPlainText(), QStringLiteral("Warmth."));
    QCOMPARE(libraryLines(library).size(), 4);
    QCOMPARE(list()->topLevelItemCount(), 4);
}

QTEST_MAIN(TestKeywordEditor)
#include "tst_keywordeditor.moc"
