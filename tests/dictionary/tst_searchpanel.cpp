// The search panel's handlers driven through its widgets: list outcomes,
// messages, focus, what reaches the web search and the meaning viewer.
#include "data/store.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionarywindows.h"
#include "dictionary/keylist.h"
#include "dictionary/meaningviewer.h"
#include "dictionary/searchpanel.h"
#include "shell/shell.h"
#include "support/fakeplatform.h"
#include "support/storefixtures.h"
#include "support/testhost.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace lune;
using lune::storetool::SourceRow;

namespace {

const QStringList kKeys {"Snake", "Flying", "snack", "Moon", "flowers", "Snake"};

// The rows' texts, as a user reads them.
QStringList listed(QAbstractItemView *list)
{
    // Reads the display text of column 0 in every model row, top to bottom.
    QStringList keys;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        keys << list->model()->index(i, 0).data().toString();
    return keys;
}

} // namespace

// The store is written once for the whole case; init builds a fresh fake platform, host and panel,
// and cleanup unloads the viewer and destroys the panel before the host.
class TestSearchPanel : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    // Records message boxes in shown and web searches in searches instead of showing them; it is
    // replaced in every init.
    FakePlatform *fake = nullptr;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<SearchPanel> panel;

    // Finds a child by object name and stops the whole run with that name instead of handing back
    // null.
    template<typename T> T *child(const char *name)
    {
        auto *w = panel->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    QLineEdit *txtKey() { return child<QLineEdit>("txtKey"); }
    QAbstractItemView *lstKeys() { return child<QAbstractItemView>("lstKeys"); }
    // Texts of the recorded message boxes, in the order they were shown.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &m : fake->shown)
            texts << m.text;
        return texts;
    }
    void choose(const char *option) { child<QRadioButton>(option)->click(); }
    // Types text into an emptied key box without running handlers on the way.
    void type(const QString &text)
    {
        // With signals blocked, the change handler does not run; it refills the list when the text
        // is empty or blank.
        QSignalBlocker block(txtKey());
        txtKey()->setText(text);
    }
    // init puts focus on cmdSearch, so true here means a handler moved focus back to the key box.
    bool focusOnKey() { return panel->focusWidget() == txtKey(); }
    void selectKey(int row) { lstKeys()->setCurrentIndex(lstKeys()->model()->index(row, 0)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        std::vector<SourceRow> rows;
        int line = 0;
        for (const QString &key : kKeys) {
            ++line;
            rows.push_back(
                {key, QStringLiteral("https://example.org/%1/%2").arg(key).arg(line), line});
        }
        // Written under data::kDictionaryFile, so the panel finds it through the program folder
        // set in init.
        storetool::writeDictionaryStore(dir.filePath(data::kDictionaryFile), rows);
    }

    void init()
    {
        fake = FakePlatform::install();
        // Offline, the viewer shows its notice and leaves PendingLink as the panel set it.
        fake->connected = false; // the viewer shows its notice; no browser
        data::setProgramFolder(dir.path());
        host = std::make_unique<TestHost>();
        panel = std::make_unique<SearchPanel>();
        panel->show();
        // PendingLink is shared and would otherwise carry the previous function's value.
        dictionary::PendingLink().clear();
        // Every function starts with all keys listed.
        FillAllKeys(panel->lstKeys);
        // Focus starts off the key box so that focusOnKey only passes after a handler moves it.
        child<QPushButton>("cmdSearch")->setFocus();
    }

    void cleanup()
    {
        // The viewer is a ProgramWindows window, not a child of the panel, so it is unloaded on
        // its own.
        ProgramWindows::unload(kDictionaryViewerName);
        panel.reset();
        host.reset();
        data::setProgramFolder(QString());
    }

    void searchClick_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("viewer");

        // A hit loads the viewer; "sna" lists Snake, snack and Snake, keeping the repeat.
        QTest::newRow("exact prefix")
            << "optExact"
            << "sna" << QStringList {"Snake", "snack", "Snake"} << "" << true;
        QTest::newRow("exact trimmed, any case")
            << "optExact"
            << " FL " << QStringList {"Flying", "flowers"} << "" << true;
        QTest::newRow("wildcard") << "optWildCard"
                                  << "*ow*" << QStringList {"flowers"} << "" << true;
        // Unlike SearchKeys, which lists every key for blank text, the Search button refills the
        // list, asks for text and opens no viewer.
        QTest::newRow("blanks only") << "optExact"
                                     << "   " << kKeys << kEmptySearchMessage << false;
        // No hit empties the list, shows the not-found message and puts focus back on the key box.
        QTest::newRow("nothing found") << "optExact"
                                       << "zebra" << QStringList {} << kNotFoundMessage << false;
        QTest::newRow("wildcard nothing found")
            << "optWildCard"
            << "s*x" << QStringList {} << kNotFoundMessage << false;
    }
    void searchClick()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        QFETCH(bool, viewer);
        choose(mode.toLatin1().constData());
        type(text);
        child<QPushButton>("cmdSearch")->click();

        QCOMPARE(listed(lstKeys()), expected);
        QCOMPARE(messages(), message.isEmpty() ? QStringList {} : QStringList {message});
        if (!message.isEmpty()) {
            // Every message box here uses the Information icon and the caption "Lune Dream".
            QCOMPARE(fake->shown.first().icon, MsgIcon::Information);
            QCOMPARE(fake->shown.first().caption, QStringLiteral("Lune Dream"));
            QVERIFY(focusOnKey());
        }
        QCOMPARE(ProgramWindows::isLoaded(kDictionaryViewerName), viewer);
        // The Search button never reaches the web search outside Google mode.
        QVERIFY(fake->searches.isEmpty());
    }

    void enterKey_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("viewer");

        QTest::newRow("exact") << "optExact"
                               << "moo" << QStringList {"Moon"} << "" << true;
        // Enter with empty text refills the list and asks, as Search does with blanks.
        QTest::newRow("empty refills and asks") << "optExact"
                                                << "" << kKeys << kEmptySearchMessage << false;
        // Enter with only blanks instead runs an exact search for nothing, which lists every key
        // and loads the viewer without a message.
        QTest::newRow("blanks: exact search for nothing") << "optExact"
                                                          << "  " << kKeys << "" << true;
        // The blank is kept, and no key in this table contains " fl".
        QTest::newRow("wildcard blank kept")
            << "optWildCard"
            << " fl" << QStringList {} << kNotFoundMessage << false;
        QTest::newRow("wildcard") << "optWildCard"
                                  << "NAC" << QStringList {"snack"} << "" << true;
    }
    void enterKey()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        QFETCH(bool, viewer);
        choose(mode.toLatin1().constData());
        // The list is emptied first, so a refill shows up in the result.
        panel->lstKeys->clear();
        type(text);
        QTest::keyClick(txtKey(), Qt::Key_Return);

        QCOMPARE(listed(lstKeys()), expected);
        QCOMPARE(messages(), message.isEmpty() ? QStringList {} : QStringList {message});
        if (!message.isEmpty())
            QVERIFY(focusOnKey());
        QCOMPARE(ProgramWindows::isLoaded(kDictionaryViewerName), viewer);
        // Enter shows the viewer without asking it to go anywhere.
        QCOMPARE(dictionary::PendingLink(), mode == "optWildCard" ? text.toLower() : QString());
    }

    void googleHandsTheRawText_data()
    {
        QTest::addColumn<QString>("button"); // "" for Enter
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searched");
        // In Google mode the raw text, blanks included, goes to the web search together with
        // HomePageAddress().
        QTest::newRow("search") << "cmdSearch"
                                << " Snake Dream " << true;
        // Only the Search button checks for blank text; Display and Enter hand on even empty text.
        QTest::newRow("search blanks asks first") << "cmdSearch"
                                                  << "  " << false;
        QTest::newRow("display") << "cmdDisplay"
                                 << "FLYing " << true;
        QTest::newRow("display empty") << "cmdDisplay"
                                       << "" << true;
        QTest::newRow("enter empty") << ""
                                     << "" << true;
        QTest::newRow("enter") << ""
                               << "*moon*" << true;
    }
    void googleHandsTheRawText()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(bool, searched);
        choose("optGoogle");
        type(text);
        if (button.isEmpty())
            QTest::keyClick(txtKey(), Qt::Key_Return);
        else
            child<QPushButton>(button.toLatin1().constData())->click();

        using Search = QPair<QString, QString>;
        const QList<Search> expected
            = searched ? QList<Search> {Search(text, HomePageAddress())} : QList<Search>();
        QCOMPARE(fake->searches, expected);
        QCOMPARE(messages(), searched ? QStringList {} : QStringList {kEmptySearchMessage});
        // Google mode leaves the list as filled in init and never loads the viewer.
        QCOMPARE(listed(lstKeys()), kKeys);
        QVERIFY(!ProgramWindows::isLoaded(kDictionaryViewerName));
    }

    void displayLooksUpTheLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pending");
        // Display looks up the key ignoring case and puts the first record's link into
        // PendingLink, while the key box keeps the text as typed.
        QTest::newRow("typed in another case") << "FLYING" << -1 << "FLYING"
                                               << "https://example.org/Flying/2";
        QTest::newRow("first of a key stored twice") << " snake " << -1 << " snake "
                                                     << "https://example.org/Snake/1";
        // The selected row "snack" replaces the typed text in the key box and is the key looked
        // up.
        QTest::newRow("selected item wins") << "moon" << 2 << "snack"
                                            << "https://example.org/snack/3";
        // With no record, PendingLink gets the trimmed, lower-cased key.
        QTest::newRow("no record: lower-cased key") << " Zebra" << -1 << " Zebra"
                                                    << "zebra";
    }
    void displayLooksUpTheLink()
    {
        QFETCH(QString, text);
        QFETCH(int, selected);
        QFETCH(QString, key);
        QFETCH(QString, pending);
        type(text);
        if (selected >= 0)
            selectKey(selected);
        child<QPushButton>("cmdDisplay")->click();

        QCOMPARE(txtKey()->text(), key);
        QVERIFY(messages().isEmpty());
        // Offline the viewer's load step leaves PendingLink as the panel set it.
        QCOMPARE(dictionary::PendingLink(), pending);
        auto *viewer = qobject_cast<MeaningViewer *>(ProgramWindows::find(kDictionaryViewerName));
        QVERIFY(viewer);
        QVERIFY(viewer->isShown());
        QVERIFY(!viewer->internetConnected());
    }

    void displayAfterNothingFound()
    {
        type(QStringLiteral("zebra"));
        child<QPushButton>("cmdSearch")->click();
        child<QPushButton>("cmdDisplay")->click();
        // After a failed search the list is empty, so Display reports not found instead of opening
        // the viewer with the lower-cased key as it does when rows are listed.
        QCOMPARE(messages(), (QStringList {kNotFoundMessage, kNotFoundMessage}));
        QVERIFY(focusOnKey());
        QVERIFY(!ProgramWindows::isLoaded(kDictionaryViewerName));
    }

    void displayWithEmptyKeyRefills()
    {
        // With an empty list and an empty key box, Display refills the list and asks for text.
        panel->lstKeys->clear();
        child<QPushButton>("cmdDisplay")->click();
        QCOMPARE(listed(lstKeys()), kKeys);
        QCOMPARE(messages(), QStringList {kEmptySearchMessage});
    }

    void listShowsOneKeyPerRow()
    {
        QAbstractItemModel *model = lstKeys()->model();
        QCOMPARE(model->columnCount(), 1);
        // A single column headed "Keywords".
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Keywords"));
        QCOMPARE(listed(lstKeys()), kKeys);
        // A refill drops the selection with the rows it belonged to.
        selectKey(2);
        QCOMPARE(lstKeys()->selectionModel()->selectedRows().size(), 1);
        type(QStringLiteral("moon"));
        child<QPushButton>("cmdSearch")->click();
        QCOMPARE(listed(lstKeys()), QStringList {"Moon"});
        QVERIFY(!lstKeys()->selectionModel()->hasSelection());
    }

    void listClickCopiesTheKey()
    {
        QRect r = lstKeys()->visualRect(lstKeys()->model()->index(3, 0));
        // A single click copies the row's key into the key box, and that change does not search.
        QTest::mouseClick(lstKeys()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(txtKey()->text(), QStringLiteral("Moon"));
        QCOMPARE(listed(lstKeys()), kKeys); // typing does not search
    }

    void doubleClickShowsTheLink_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("pending");
        // Row 5 is the second Snake; the lookup goes by key text, so it yields the first record's
        // /Snake/1, not /Snake/6.
        QTest::newRow("snake: first record") << 5 << "https://example.org/Snake/1";
        QTest::newRow("flowers") << 4 << "https://example.org/flowers/5";
    }
    void doubleClickShowsTheLink()
    {
        QFETCH(int, row);
        QFETCH(QString, pending);
        QRect r = lstKeys()->visualRect(lstKeys()->model()->index(row, 0));
        QTest::mouseClick(lstKeys()->viewport(), Qt::LeftButton, {}, r.center());
        // The click first makes the row current, and the double click acts on the current row.
        QTest::mouseDClick(lstKeys()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(txtKey()->text(), kKeys.at(row));
        QCOMPARE(dictionary::PendingLink(), pending);
        QVERIFY(ProgramWindows::isLoaded(kDictionaryViewerName));
    }

    void doubleClickIgnoresAMissingStore()
    {
        selectKey(1);
        // A folder that does not exist makes the lookup fail.
        data::setProgramFolder(dir.filePath(QStringLiteral("nowhere")));
        panel->lstKeys_DblClick();
        // The lookup failed: the trimmed key stays, and no error is shown.
        QCOMPARE(dictionary::PendingLink(), QStringLiteral("Flying"));
        QVERIFY(messages().isEmpty());
        // The viewer still opens even though the lookup failed.
        QVERIFY(ProgramWindows::isLoaded(kDictionaryViewerName));
    }

    void clearingTheKeyRefills_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("emptied") << "";
        QTest::newRow("blanks") << "   ";
    }
    void clearingTheKeyRefills()
    {
        QFETCH(QString, replacement);
        type(QStringLiteral("zebra"));
        // A failed search leaves the list empty, and later text changes are made without blocking
        // signals.
        child<QPushButton>("cmdSearch")->click();
        QCOMPARE(lstKeys()->model()->rowCount(), 0);
        txtKey()->setText(QStringLiteral("sn")); // typing does not search
        QCOMPARE(lstKeys()->model()->rowCount(), 0);
        // Emptied or blank text makes the change handler refill the list with every key.
        txtKey()->setText(replacement);
        QCOMPARE(listed(lstKeys()), kKeys);
    }

    void storeErrorsReachTheBoundary()
    {
        QTemporaryDir broken;
        QVERIFY(broken.isValid());
        QFile f(broken.filePath(data::kDictionaryFile));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Text that is not a store makes SQLite report "file is not a database".
        f.write("damaged");
        f.close();
        data::setProgramFolder(broken.path());
        type(QStringLiteral("sna"));
        child<QPushButton>("cmdSearch")->click();
        // Exactly one message box, naming both SQLite's error and the store file.
        QCOMPARE(fake->shown.size(), 1);
        QVERIFY2(fake->shown.first().text.contains("file is not a database"),
                 qPrintable(fake->shown.first().text));
        QVERIFY(fake->shown.first().text.contains(data::kDictionaryFile));
        // The panel goes on working once the store is back.
        data::setProgramFolder(dir.path());
        // The key box still holds "sna", so the second click repeats the same search.
        child<QPushButton>("cmdSearch")->click();
        QCOMPARE(listed(lstKeys()), (QStringList {"Snake", "snack", "Snake"}));
    }
};

QTEST_MAIN(TestSearchPanel)
#include "tst_searchpanel.moc"
