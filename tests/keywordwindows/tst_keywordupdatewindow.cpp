// The keyword update window through its widgets: controls and tab order, the list of
// an update file with new keywords ticked first, the tick buttons, the import under
// each option with its progress bar and label, refused files, and leaving without
// importing.

#include "keywords/keyupdatewindow.h"
#include "keywords/keywordupdate.h"

#include "data/store.h"
#include "keywordfixture.h"
#include "platform/twips.h"
#include "support/fakeplatform.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace lune;
using keywordfixture::libraryLines;

namespace {

// Counts the progress bar's paintings and the values it showed while painted.
class PaintWatcher : public QObject
{
public:
    // Installing itself as an event filter makes every event sent to the bar pass through
    // eventFilter first, for as long as this watcher lives.
    explicit PaintWatcher(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records the bar's value at the moment of each paint, so values gets one entry per paint;
        // an entry strictly between minimum and maximum proves the bar was repainted while the
        // import ran, not only once it ended.
        if (watched == m_bar && event->type() == QEvent::Paint)
            values << m_bar->value();
        // Returning false lets the bar go on to handle the event and paint as usual; the watcher
        // only observes.
        return false;
    }

private:
    QProgressBar *m_bar;
};

} // namespace

// Each slot runs between init and cleanup, so every test starts from a fresh temporary folder
// holding a two-keyword library and a five-keyword update file.
class TestKeywordUpdateWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsAndTabOrder();
    void listsNewKeywordsFirst();
    void everyKeywordKnown();
    void everyLetterIgnoresCase();
    void longDescriptionImportedWhole();
    void emptyLibraryTicksEverything();
    void quotedPath();
    void refusedFile();
    void tickButtons();
    void importWithoutTicksWritesNothing();
    void importOptions_data();
    void importOptions();
    void progressBarEndsAtMaximum();
    void progressVisiblyAdvances();
    void importFailureIsReported();
    void cancelAndCloseWriteNothing();

private:
    // make deletes any window already built, so a test can build a second one in turn
    // (cancelAndCloseWriteNothing does) with only one alive at a time.
    KeywordUpdateWindow *make(const QString &fileName);
    template<typename T> T *child(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }
    // Looks the tree up by object name on every call; the result is null if the window has no
    // child of that name.
    QTreeWidget *list() const { return child<QTreeWidget>(QStringLiteral("ListView1")); }
    // Renders each top-level item as its tick mark, column 2, then keyword|description; column 2
    // holds 0 for a keyword the library lacks and 1 for one it has. For example, a ticked new
    // apple reads "[x] 0 apple|Apple.".
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list()->topLevelItem(i);
            out << QStringLiteral("%1 %2 %3|%4")
                       .arg(item->checkState(0) == Qt::Checked ? QStringLiteral("[x]")
                                                               : QStringLiteral("[ ]"),
                            item->text(2), item->text(0), item->text(1));
        }
        return out;
    }
    QPushButton *button(const char *name) const
    {
        return child<QPushButton>(QString::fromLatin1(name));
    }
    // Matches column 0 exactly, case included, and changes only the first match; a keyword not in
    // the list fails the check.
    void tick(const QString &keyword, bool on)
    {
        const auto found = list()->findItems(keyword, Qt::MatchExactly, 0);
        QVERIFY(!found.isEmpty());
        found.first()->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }

    // The platform whose shown list records each message box the window raises, with its text and
    // icon, for the tests to inspect.
    FakePlatform *fake = nullptr;
    QTemporaryDir *dir = nullptr;
    QString library;
    QString update;
    KeywordUpdateWindow *m_window = nullptr;
};

// The program folder points at the temporary folder, so the library written below is the one the
// window reads; the update file's Moon and Mother's House differ only in case from library
// keywords, leaving three of its five keywords new.
void TestKeywordUpdateWindow::init()
{
    fake = FakePlatform::install();
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    library = dir->filePath(data::kKeywordsFile);
    update = dir->filePath(QStringLiteral("new meanings.udj"));
    data::setProgramFolder(dir->path());
    data::ResetProgramRecordsets();
    keywordfixture::makeLibrary(library, {{"moon", "Old moon."}, {"mother's house", "Old house."}});
    keywordfixture::makeUpdateFile(update,
                                   {{"sun", "Sun."},
                                    {"Moon", "New moon."},
                                    {"apple", "Apple."},
                                    {"Mother's House", "New house."},
                                    {"don't", "Don't."}});
}

// The window is deleted first, then the program-wide recordsets are reset and the program folder
// cleared, and only then is the temporary folder and its files removed.
void TestKeywordUpdateWindow::cleanup()
{
    delete m_window;
    m_window = nullptr;
    data::ResetProgramRecordsets();
    data::setProgramFolder(QString());
    delete dir;
    dir = nullptr;
}

// Each test calls ProcessUpdateData on the result before it looks at the list or imports.
KeywordUpdateWindow *TestKeywordUpdateWindow::make(const QString &fileName)
{
    delete m_window;
    m_window = new KeywordUpdateWindow;
    m_window->setFileName(fileName);
    return m_window;
}

void TestKeywordUpdateWindow::controlsAndTabOrder()
{
    make(update);
    QCOMPARE(m_window->objectName(), QStringLiteral("frmDreamInterpretationKeyUpdate"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Lune Dream Interpretation Software"));
    QVERIFY(m_window->isModal());
    // Before any import the bar starts at 0 and its label is empty.
    QCOMPARE(child<QProgressBar>(QStringLiteral("ProgressBar1"))->minimum(), 0);
    QVERIFY(child<QLabel>(QStringLiteral("lblProgressbar"))->text().isEmpty());
    QCOMPARE(child<QGroupBox>(QStringLiteral("Frame1"))->title(),
             QStringLiteral("If Keyword Already Exists"));
    const QStringList options
        = {"&Overwrite existing keywords", "&Do not overwrite existing keywords",
           "&Append to existing keywords"};
    // All three options exist with these texts in this order, and none is checked before the
    // window is shown; the first only becomes checked once it is shown.
    for (int i = 0; i < 3; ++i) {
        auto *o = child<QRadioButton>(QStringLiteral("optOption_%1").arg(i));
        QVERIFY(o);
        QCOMPARE(o->text(), options[i]);
        QVERIFY(!o->isChecked());
    }
    QCOMPARE(child<QLabel>(QStringLiteral("lblInfo"))->text(), QStringLiteral("Update Records"));
    QCOMPARE(button("cmdImport")->text(), QStringLiteral("&Import"));
    QCOMPARE(button("cmdCancel")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(button("cmdCkeckAll")->text(), QStringLiteral("Check All"));
    QCOMPARE(button("cmdUncheckAll")->text(), QStringLiteral("Uncheck All"));
    QCOMPARE(button("cmdCheckNewOnly")->text(), QStringLiteral("Check Only New Keywords"));
    QCOMPARE(list()->headerItem()->text(0), QStringLiteral("Keyword"));
    QCOMPARE(list()->headerItem()->text(1), QStringLiteral("Description"));
    // Widths are checked after ProcessUpdateData: the first column is 1440 twips, and the second
    // takes the rest of the list's width plus 350 twips.
    QVERIFY(m_window->ProcessUpdateData());
    QCOMPARE(list()->columnWidth(0), twipsToPx(1440));
    QCOMPARE(list()->columnWidth(1), list()->width() - list()->columnWidth(0) + twipsToPx(350));

    // Shown: the first option takes the focus and is chosen; Tab follows the order.
    m_window->show();
    // Activating the window and waiting for it makes the focus widget checked below meaningful.
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(m_window->frameGeometry().top(), 0);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optOption_0"));
    QCOMPARE(m_window->chosenOption(), keywords::ExistingKeyword::Overwrite);
    const QStringList named
        = {"optOption_0", "optOption_1", "optOption_2",   "cmdImport",      "cmdCancel",
           "ListView1",   "cmdCkeckAll", "cmdUncheckAll", "cmdCheckNewOnly"};
    // Walks the focus chain once around from the focused widget, keeping only the named controls,
    // so other widgets in the chain are skipped and only the relative order of these nine is
    // compared.
    QStringList order;
    QWidget *w = QApplication::focusWidget();
    do {
        if (named.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != QApplication::focusWidget());
    QCOMPARE(order,
             (QStringList {"optOption_0", "optOption_1", "optOption_2", "cmdImport", "cmdCancel",
                           "ListView1", "cmdCkeckAll", "cmdUncheckAll", "cmdCheckNewOnly"}));
}

void TestKeywordUpdateWindow::listsNewKeywordsFirst()
{
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    // The count is of every record in the update file, known and new alike.
    QCOMPARE(child<QLabel>(QStringLiteral("lblInfo"))->text(),
             QStringLiteral("5 updates(s) found"));
    // New ones ticked and first, each group in keyword order; case and apostrophes ignored
    // in matching.
    QCOMPARE(rows(),
             (QStringList {"[x] 0 apple|Apple.", "[x] 0 don't|Don't.", "[x] 0 sun|Sun.",
                           "[ ] 1 Moon|New moon.", "[ ] 1 Mother's House|New house."}));
}

void TestKeywordUpdateWindow::everyKeywordKnown()
{
    // Both keywords differ from the library's only in case, so both are listed as known and
    // unticked; importing with nothing ticked still reports success and leaves the library as it
    // was.
    keywordfixture::makeUpdateFile(update, {{"MOON", "A."}, {"mother's house", "B."}});
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    QCOMPARE(rows(), (QStringList {"[ ] 1 MOON|A.", "[ ] 1 mother's house|B."}));
    button("cmdImport")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, QStringLiteral("Dream Meanings Updated Successfully."));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
    QCOMPARE(libraryLines(library), (QStringList {"moon=Old moon.", "mother's house=Old house."}));
}

// A keyword the library has in another case of any letter is known; each group is in
// the user's locale order, not the store's (A to Z before other letters).
void TestKeywordUpdateWindow::everyLetterIgnoresCase()
{
    // The library's keyword starts with a lowercase accented letter and the update's with its
    // uppercase form, so matching must fold case beyond A to Z.
    keywordfixture::makeLibrary(library, {{QStringLiteral("\u00e9toile"), "Old star."}});
    keywordfixture::makeUpdateFile(update,
                                   {{QStringLiteral("z\u00e8bre"), "Z."},
                                    {QStringLiteral("\u00c9TOILE"), "New star."},
                                    {QStringLiteral("\u00eele"), "I."},
                                    {"Eau", "W."}});
    // The default locale is restored before QVERIFY, so a failed check cannot leave the French
    // locale set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    make(update);
    const bool processed = m_window->ProcessUpdateData();
    QLocale::setDefault(before);
    QVERIFY(processed);
    // In French order the accented î sorts among the i's, before z, where plain code-point order
    // would put it after z.
    QCOMPARE(rows(),
             (QStringList {"[x] 0 Eau|W.", QStringLiteral("[x] 0 \u00eele|I."),
                           QStringLiteral("[x] 0 z\u00e8bre|Z."),
                           QStringLiteral("[ ] 1 \u00c9TOILE|New star.")}));
    child<QRadioButton>(QStringLiteral("optOption_2"))->setChecked(true);
    button("cmdCkeckAll")->click();
    button("cmdImport")->click();
    // The append option joins old and new descriptions with " ; "; new keywords follow the
    // existing rows in the library.
    QCOMPARE(libraryLines(library),
             (QStringList {QStringLiteral("\u00e9toile=Old star. ; New star."), "Eau=W.",
                           QStringLiteral("\u00eele=I."), QStringLiteral("z\u00e8bre=Z.")}));
}

// The list shows a long description's beginning; the import writes it whole.
void TestKeywordUpdateWindow::longDescriptionImportedWhole()
{
    // A 300000-character description cycling a to z; the list shows only its first 1000 characters
    // followed by an ellipsis.
    QString line(300000, Qt::Uninitialized);
    for (int i = 0; i < line.size(); ++i)
        line[i] = QChar(u'a' + i % 26);
    keywordfixture::makeUpdateFile(update, {{"long", line}, {"moon", "New moon."}});
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    QCOMPARE(list()->topLevelItem(0)->text(0), QStringLiteral("long"));
    QCOMPARE(list()->topLevelItem(0)->text(1), line.left(1000) + QChar(0x2026));
    button("cmdImport")->click();
    const auto written = keywordfixture::readLibrary(library);
    // Two library rows plus long; moon is known and unticked, so it is not written and long is the
    // third row.
    QCOMPARE(written.size(), std::size_t(3));
    QCOMPARE(written[2].keyword, QStringLiteral("long"));
    // QVERIFY rather than QCOMPARE, so a mismatch does not print two 300000-character strings.
    QVERIFY(written[2].description == line);
}

void TestKeywordUpdateWindow::emptyLibraryTicksEverything()
{
    // With an empty library every keyword is new, so all five are ticked with flag 0 and form one
    // group in case-insensitive order.
    keywordfixture::makeLibrary(library, {});
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    QCOMPARE(rows(),
             (QStringList {"[x] 0 apple|Apple.", "[x] 0 don't|Don't.", "[x] 0 Moon|New moon.",
                           "[x] 0 Mother's House|New house.", "[x] 0 sun|Sun."}));
    tick(QStringLiteral("sun"), false);
    button("cmdImport")->click();
    QCOMPARE(libraryLines(library),
             (QStringList {"apple=Apple.", "don't=Don't.", "Moon=New moon.",
                           "Mother's House=New house."}));
}

void TestKeywordUpdateWindow::quotedPath()
{
    // The path is wrapped in double quotes; the window strips them, so fileName returns the bare
    // path and all five records load.
    make(QLatin1Char('"') + update + QLatin1Char('"'));
    QVERIFY(m_window->ProcessUpdateData());
    QCOMPARE(m_window->fileName(), update);
    QCOMPARE(list()->topLevelItemCount(), 5);
}

void TestKeywordUpdateWindow::refusedFile()
{
    // An update store whose tblKeywords is a view rather than a table: ProcessUpdateData returns
    // false, refusal() gives the reason, the list stays empty and the window itself shows no
    // message.
    const QString view = dir->filePath(QStringLiteral("view.udj"));
    keywordfixture::makeStore(view,
                              {"CREATE TABLE t (Keyword TEXT, Description TEXT)",
                               "INSERT INTO t VALUES ('cat', 'A cat.')",
                               "CREATE VIEW tblKeywords AS SELECT * FROM t"});
    make(view);
    QVERIFY(!m_window->ProcessUpdateData());
    QCOMPARE(m_window->refusal(),
             QStringLiteral("Its tblKeywords is a view, not a table of keywords."));
    QCOMPARE(list()->topLevelItemCount(), 0);
    QVERIFY(fake->shown.isEmpty()); // the caller tells the user
}

void TestKeywordUpdateWindow::tickButtons()
{
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    button("cmdUncheckAll")->click();
    QCOMPARE(rows().filter(QStringLiteral("[x]")).size(), 0);
    button("cmdCkeckAll")->click();
    QCOMPARE(rows().filter(QStringLiteral("[x]")).size(), 5);
    button("cmdCheckNewOnly")->click();
    QCOMPARE(rows(),
             (QStringList {"[x] 0 apple|Apple.", "[x] 0 don't|Don't.", "[x] 0 sun|Sun.",
                           "[ ] 1 Moon|New moon.", "[ ] 1 Mother's House|New house."}));
    // The tick buttons only change ticks; the library still has its two lines.
    QCOMPARE(libraryLines(library).size(), 2);
}

void TestKeywordUpdateWindow::importWithoutTicksWritesNothing()
{
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    button("cmdUncheckAll")->click();
    button("cmdImport")->click();
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, QStringLiteral("Dream Meanings Updated Successfully."));
    QCOMPARE(libraryLines(library), (QStringList {"moon=Old moon.", "mother's house=Old house."}));
    // A result of 0 means the window was neither accepted nor rejected, and the progress label
    // stays empty because nothing was imported.
    QCOMPARE(m_window->result(), 0); // the window stays
    QVERIFY(child<QLabel>(QStringLiteral("lblProgressbar"))->text().isEmpty());
}

void TestKeywordUpdateWindow::importOptions_data()
{
    // An option of -1 leaves every radio button unchecked; its expected library matches the
    // do-not-overwrite row.
    QTest::addColumn<int>("option"); // -1: none chosen
    QTest::addColumn<QStringList>("libraryAfter");
    const QString added = QStringLiteral("apple=Apple.|don't=Don't.|sun=Sun.");
    QTest::newRow("overwrite") << 0
                               << (QStringList {"moon=New moon.", "mother's house=New house."}
                                   + added.split(QLatin1Char('|')));
    QTest::newRow("do not overwrite")
        << 1
        << (QStringList {"moon=Old moon.", "mother's house=Old house."}
            + added.split(QLatin1Char('|')));
    QTest::newRow("append") << 2
                            << (QStringList {"moon=Old moon. ; New moon.",
                                             "mother's house=Old house. ; New house."}
                                + added.split(QLatin1Char('|')));
    QTest::newRow("none chosen") << -1
                                 << (QStringList {"moon=Old moon.", "mother's house=Old house."}
                                     + added.split(QLatin1Char('|')));
}

void TestKeywordUpdateWindow::importOptions()
{
    QFETCH(int, option);
    QFETCH(QStringList, libraryAfter);
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    // Check All ticks the two known keywords too, so the chosen option decides what happens to
    // moon and mother's house.
    button("cmdCkeckAll")->click();
    if (option >= 0)
        child<QRadioButton>(QStringLiteral("optOption_%1").arg(option))->setChecked(true);
    button("cmdImport")->click();
    QCOMPARE(libraryLines(library), libraryAfter);
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, QStringLiteral("Dream Meanings Updated Successfully."));
    // The count is of ticked rows, so it stays 5 even when known keywords are left unchanged.
    QCOMPARE(child<QLabel>(QStringLiteral("lblProgressbar"))->text(),
             QStringLiteral("5 keyword(s)s imported"));
    QCOMPARE(m_window->result(), int(QDialog::Accepted)); // unloaded
    // The program-wide library presents every record again.
    QCOMPARE(data::KeywordRecordset()->filter(), QString());
    QCOMPARE(data::KeywordRecordset()->RecordCount(), 5);
}

void TestKeywordUpdateWindow::progressBarEndsAtMaximum()
{
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    // Unticking don't leaves apple and sun ticked, which is why 2 are reported below.
    tick(QStringLiteral("don't"), false);
    button("cmdImport")->click();
    auto *bar = child<QProgressBar>(QStringLiteral("ProgressBar1"));
    // The bar's maximum is the number of listed rows, 5, not the number ticked, and its value
    // still ends at that maximum.
    QCOMPARE(bar->maximum(), 5);
    QCOMPARE(bar->value(), 5);
    QCOMPARE(child<QLabel>(QStringLiteral("lblProgressbar"))->text(),
             QStringLiteral("2 keyword(s)s imported"));
}

void TestKeywordUpdateWindow::progressVisiblyAdvances()
{
    QList<QPair<QString, QString>> many;
    // Numbers are zero-padded to five digits, so keyword order matches numeric order; the library
    // ends with its 2 rows plus 20000.
    for (int i = 0; i < 20000; ++i)
        many.append({QStringLiteral("keyword %1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("Meaning %1.").arg(i)});
    keywordfixture::makeUpdateFile(update, many);
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *bar = child<QProgressBar>(QStringLiteral("ProgressBar1"));
    PaintWatcher watcher(bar);
    button("cmdImport")->click();
    QCOMPARE(bar->value(), 20000);
    QCOMPARE(libraryLines(library).size(), 20002);
    // Painted part way, not only at the end.
    int between = 0;
    for (int v : watcher.values)
        between += v > 0 && v < 20000 ? 1 : 0;
    QVERIFY2(between >= 2,
             qPrintable(QStringLiteral("painted values: %1").arg(watcher.values.size())));
}

void TestKeywordUpdateWindow::importFailureIsReported()
{
    // The trigger aborts any insert of don't (the doubled quote escapes the apostrophe in SQL);
    // apple is inserted first, don't fails, and sun after it is never written.
    keywordfixture::exec(library,
                         QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblKeywords "
                                        "WHEN NEW.Keyword = 'don''t' BEGIN "
                                        "SELECT RAISE(ABORT, 'disk quota exceeded'); END"));
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    button("cmdImport")->click(); // apple, don't, sun are ticked
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    // The failing keyword, the store's message and the count written before it, with a carriage
    // return between the two sentences.
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("The import stopped at the keyword \"don't\": disk quota exceeded\r"
                            "1 keyword(s) imported before it stay in your library."));
    QCOMPARE(libraryLines(library),
             (QStringList {"moon=Old moon.", "mother's house=Old house.", "apple=Apple."}));
}

void TestKeywordUpdateWindow::cancelAndCloseWriteNothing()
{
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    m_window->show();
    // Cancel hides the window; make then deletes it and builds a second one, which is closed
    // through its frame.
    button("cmdCancel")->click();
    QVERIFY(!m_window->isVisible());
    make(update);
    QVERIFY(m_window->ProcessUpdateData());
    m_window->show();
    m_window->close();
    QVERIFY(!m_window->isVisible());
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(libraryLines(library), (QStringList {"moon=Old moon.", "mother's house=Old house."}));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestKeywordUpdateWindow)
#include "tst_keywordupdatewindow.moc"
