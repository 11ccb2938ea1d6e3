// The Dream Symbols window through its widgets: the chart library loaded when the
// window first opens (and Qt Charts nowhere before), the list's rows and its sorting
// by each column, a date range, double-click handing out the symbol's entries,
// notes instead of an empty list, a store failure, cancelling and closing while a
// count runs.

#include "journal/dreamsymbols.h"
#include "journal/journalwindow.h"
#include "journal/symbolswindow.h"

#include "data/connection.h"
#include "data/engine.h"
#include "data/keying.h"
#include "data/store.h"
#include "journalsession.h"
#include "platform/twips.h"
#include "symbolstores.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace lune;
using journalfixture::Entry;
using journalsession::JournalSession;

namespace {

const QDate kToday(2026, 12, 12);

bool chartsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true; // cannot tell: fail the checks that expect it absent
    return maps.readAll().contains("libQt6Charts");
}

// Entries of name on each day, holding text.
void addDays(std::vector<Entry> &entries, const QList<QDate> &days, const QString &text)
{
    for (const QDate &d : days)
        entries.push_back({0, d.year(), d.month(), d.day(), text, QStringLiteral("I saw ") + text});
}

QList<QDate> daysFrom(const QDate &first, int count, int step)
{
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days << first.addDays(i * step);
    return days;
}

// Three symbols whose entries, first and last dates sort one way as numbers and dates
// and another way as text (in the M/d/yy dates of the tests' locale).
std::vector<Entry> sortingEntries()
{
    std::vector<Entry> entries;
    addDays(entries, {QDate(2019, 9, 1), QDate(2020, 1, 5)}, QStringLiteral("apple"));
    addDays(entries, daysFrom(QDate(2019, 10, 1), 9, 10) << QDate(2019, 12, 31),
            QStringLiteral("Bird"));
    addDays(entries, daysFrom(QDate(2019, 9, 15), 8, 40) << QDate(2021, 2, 1),
            QStringLiteral("cloud"));
    return entries;
}

QStringList column(QTreeWidget *list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

} // namespace

class TestSymbolsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chartLoadsWhenTheWindowFirstOpens();
    void programDoesNotLinkCharts();
    void worksWithoutTheChartLibrary();
    void chartLibraryMissing();
    void listShowsEachSymbol();
    void sortsByEachColumn_data();
    void sortsByEachColumn();
    void tiesFollowTheSymbol_data();
    void tiesFollowTheSymbol();
    void chartShowsTheTenMostFrequent();
    void dateRange();
    void doubleClickHandsOutTheEntries();
    void openingAgainRaisesTheSameWindow();
    void notesInsteadOfAnEmptyList_data();
    void notesInsteadOfAnEmptyList();
    void storeFailureIsReported();
    void cancelAndCloseWhileCounting();
    void countingAgainNeverWaitsForTheOldCount();

private:
    void makeStores(const std::vector<Entry> &entries, const QStringList &keywords)
    {
        journalfixture::makeJournal(m_session->path(data::kJournalFile), entries);
        symbolstores::makeLibrary(m_session->path(data::kKeywordsFile), keywords);
    }
    JournalWindow *openJournal() { return journalsession::openJournalWindow(*m_session->host); }
    // Dream Symbols from the Journal menu; returns the window once its count ended.
    SymbolsWindow *openSymbols(JournalWindow *journal, bool waitForCount = true)
    {
        journal->findChild<QAction *>(QStringLiteral("mnuSymbols"))->trigger();
        auto *symbols = journal->findChild<SymbolsWindow *>(kSymbolsWindowName);
        if (symbols && waitForCount)
            waitForCount_(symbols);
        return symbols;
    }
    static void waitForCount_(SymbolsWindow *symbols)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!symbols->isCounting(), 20000);
    }
    static QTreeWidget *list(SymbolsWindow *w)
    {
        return w->findChild<QTreeWidget *>(QStringLiteral("lvSymbols"));
    }

    std::unique_ptr<JournalSession> m_session;
};

void TestSymbolsWindow::init()
{
    m_session = std::make_unique<JournalSession>(kToday);
    QVERIFY(m_session->isValid());
}

void TestSymbolsWindow::cleanup()
{
    m_session.reset();
}

// First in this process: nothing has loaded the chart library yet.
void TestSymbolsWindow::chartLoadsWhenTheWindowFirstOpens()
{
    makeStores(sortingEntries(), {QStringLiteral("apple"), QStringLiteral("Bird")});
    JournalWindow *journal = openJournal();
    QVERIFY(!symbolChartLibraryLoaded());
    QVERIFY(!chartsMapped());

    SymbolsWindow *symbols = openSymbols(journal);
    QVERIFY(symbols);
    QVERIFY(symbolChartLibraryLoaded());
    QVERIFY(chartsMapped());
    QWidget *chart = symbols->findChild<QWidget *>(QStringLiteral("chtSymbols"));
    QVERIFY(chart);
    QVERIFY(chart->inherits("QChartView"));
    QVERIFY(chart->isVisible());
    QVERIFY(!symbols->findChild<QLabel *>(QStringLiteral("lblChartNote"))->isVisible());
}

// The program's executable and the journal's library as linked: no Qt Charts.
void TestSymbolsWindow::programDoesNotLinkCharts()
{
    const QString bin = qEnvironmentVariable("LUNE_TEST_BINARY_DIR") + QStringLiteral("/bin/");
    for (const QString &file :
         {bin + QStringLiteral("lunedream"), bin + QStringLiteral("liblune_charts.so")}) {
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {file});
        QVERIFY(ldd.waitForFinished(30000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        QVERIFY(libraries.contains("libQt6Widgets"));
        // Only the chart library itself links it.
        QCOMPARE(libraries.contains("libQt6Charts"), file.endsWith(QLatin1String(".so")));
    }
}

// Runs chartLibraryMissing in a copy of this test far from the chart library.
void TestSymbolsWindow::worksWithoutTheChartLibrary()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("alone/here"))));
    const QString copy = dir.filePath(QStringLiteral("alone/here/tst_symbolswindow"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    // The store engine goes along; the chart library stays behind.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/")
                            + QLatin1String(lune::data::kEngineLibrary),
                        dir.filePath(QStringLiteral("alone/here/"))
                            + QLatin1String(lune::data::kEngineLibrary)));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUNE_SYMBOLS_CHART_MISSING"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("chartLibraryMissing")});
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("PASS   : TestSymbolsWindow::chartLibraryMissing()")),
             qPrintable(out));
}

// In the copy run by worksWithoutTheChartLibrary: the list still counts, and a note
// stands where the chart would be.
void TestSymbolsWindow::chartLibraryMissing()
{
    if (qEnvironmentVariable("LUNE_SYMBOLS_CHART_MISSING") != QLatin1String("1"))
        QSKIP("run by worksWithoutTheChartLibrary in a copy of this test");
    makeStores(sortingEntries(), {QStringLiteral("apple"), QStringLiteral("Bird")});
    SymbolsWindow *symbols = openSymbols(openJournal());
    QVERIFY(!symbolChartLibraryLoaded());
    QVERIFY(!symbols->findChild<QWidget *>(QStringLiteral("chtSymbols")));
    auto *note = symbols->findChild<QLabel *>(QStringLiteral("lblChartNote"));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("The chart is not available."));
    QVERIFY(note->toolTip().contains(QLatin1String("lune_charts")));
    QCOMPARE(column(list(symbols), 0), (QStringList {"Bird", "apple"}));
    QVERIFY(m_session->fake->shown.isEmpty());
}

void TestSymbolsWindow::listShowsEachSymbol()
{
    makeStores(sortingEntries(),
               {QStringLiteral("apple"), QStringLiteral("Bird"), QStringLiteral("cloud"),
                QStringLiteral("dragon")});
    SymbolsWindow *symbols = openSymbols(openJournal());
    QVERIFY(symbols->isVisible());
    QCOMPARE(symbols->windowTitle(), QStringLiteral("Dream Symbols"));
    QTreeWidget *lv = list(symbols);
    QVERIFY(lv->isVisible());
    QCOMPARE(symbols->note(), QString());
    QCOMPARE(lv->headerItem()->text(0), QStringLiteral("Symbol"));
    QCOMPARE(lv->headerItem()->text(1), QStringLiteral("Entries"));
    QCOMPARE(lv->headerItem()->text(2), QStringLiteral("First"));
    QCOMPARE(lv->headerItem()->text(3), QStringLiteral("Last"));
    // Most frequent first; dragon is in no entry.
    QCOMPARE(column(lv, 0), (QStringList {"Bird", "cloud", "apple"}));
    QCOMPARE(column(lv, 1), (QStringList {"10", "9", "2"}));
    // The years in full: a journal spans decades.
    QCOMPARE(column(lv, 2), (QStringList {"10/1/2019", "9/15/2019", "9/1/2019"}));
    QCOMPARE(column(lv, 3), (QStringList {"12/31/2019", "2/1/2021", "1/5/2020"}));
    QCOMPARE(symbols->findChild<QLabel *>(QStringLiteral("lblStatus"))->text(),
             QStringLiteral("3 symbols found in 21 entries."));
    QVERIFY(!symbols->findChild<QProgressBar *>(QStringLiteral("prgCount"))->isVisible());
    QVERIFY(!symbols->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->isVisible());
}

void TestSymbolsWindow::sortsByEachColumn_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QStringList>("ascending");
    // As text each column would sort otherwise: Bird before apple (case), "10" before
    // "2", "10/1/2019" before "9/1/2019", "1/5/2020" before "12/31/2019".
    QTest::newRow("Symbol") << 0 << QStringList {"apple", "Bird", "cloud"};
    QTest::newRow("Entries") << 1 << QStringList {"apple", "cloud", "Bird"};
    QTest::newRow("First") << 2 << QStringList {"apple", "cloud", "Bird"};
    QTest::newRow("Last") << 3 << QStringList {"Bird", "apple", "cloud"};
}

void TestSymbolsWindow::sortsByEachColumn()
{
    QFETCH(int, sortColumn);
    QFETCH(QStringList, ascending);
    makeStores(sortingEntries(),
               {QStringLiteral("apple"), QStringLiteral("Bird"), QStringLiteral("cloud")});
    SymbolsWindow *symbols = openSymbols(openJournal());
    QTreeWidget *lv = list(symbols);
    QHeaderView *header = lv->header();

    // A click on the column's header, then another reverses it.
    const auto clickHeader = [&] {
        const int x
            = header->sectionViewportPosition(sortColumn) + header->sectionSize(sortColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader();
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        clickHeader(); // the Entries column starts in descending order
    QCOMPARE(header->sortIndicatorSection(), sortColumn);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(column(lv, 0), ascending);
    clickHeader();
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(column(lv, 0), ascending);
}

void TestSymbolsWindow::tiesFollowTheSymbol_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("order");
    for (int c = 1; c <= 3; ++c) {
        QTest::addRow("column %d ascending", c) << c << int(Qt::AscendingOrder);
        QTest::addRow("column %d descending", c) << c << int(Qt::DescendingOrder);
    }
}

// Symbols equal in the sorted column stay in the symbols' order, as in the chart's
// legend, whichever way the column runs.
void TestSymbolsWindow::tiesFollowTheSymbol()
{
    QFETCH(int, sortColumn);
    QFETCH(int, order);
    std::vector<Entry> entries;
    addDays(entries, {QDate(2019, 9, 1), QDate(2020, 1, 5)}, QStringLiteral("cloud apple Bird"));
    makeStores(entries, {QStringLiteral("Bird"), QStringLiteral("cloud"), QStringLiteral("apple")});
    SymbolsWindow *symbols = openSymbols(openJournal());
    QTreeWidget *lv = list(symbols);
    const QStringList byName {"apple", "Bird", "cloud"};
    // As the window opens: most frequent first.
    QCOMPARE(column(lv, 0), byName);
    lv->sortByColumn(sortColumn, Qt::SortOrder(order));
    QCOMPARE(column(lv, 0), byName);
    // The symbol column itself still runs both ways.
    lv->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(column(lv, 0), (QStringList {"cloud", "Bird", "apple"}));
}

void TestSymbolsWindow::chartShowsTheTenMostFrequent()
{
    // Symbol i is in i entries, all in March 2022 and May 2022.
    std::vector<Entry> entries;
    QStringList keywords;
    for (int i = 1; i <= 12; ++i) {
        const QString word = QStringLiteral("word%1").arg(QChar(u'a' + i - 1));
        keywords << word;
        for (int n = 0; n < i; ++n)
            entries.push_back({0, 2022, n % 2 ? 5 : 3, 1 + n, word, QStringLiteral("A ") + word});
    }
    makeStores(entries, keywords);
    SymbolsWindow *symbols = openSymbols(openJournal());
    QCOMPARE(list(symbols)->topLevelItemCount(), 12);
    QWidget *chart = symbols->findChild<QWidget *>(QStringLiteral("chtSymbols"));
    QVERIFY(chart);
    const QString prefix = QStringLiteral("Entries per month of the symbols ");
    QString description = chart->accessibleDescription();
    QVERIFY2(description.startsWith(prefix), qPrintable(description));
    QCOMPARE(description.mid(prefix.size()).split(QStringLiteral(", ")),
             (QStringList {"wordl", "wordk", "wordj", "wordi", "wordh", "wordg", "wordf", "worde",
                           "wordd", "wordc"}));
    // The counts the chart is given: words per month.
    const auto &top = symbols->symbols().front();
    QCOMPARE(top.keyword, QStringLiteral("wordl"));
    QCOMPARE(top.perMonth, (QMap<QDate, int> {{QDate(2022, 3, 1), 6}, {QDate(2022, 5, 1), 6}}));
}

void TestSymbolsWindow::dateRange()
{
    makeStores(sortingEntries(),
               {QStringLiteral("apple"), QStringLiteral("Bird"), QStringLiteral("cloud")});
    SymbolsWindow *symbols = openSymbols(openJournal());
    auto *from = symbols->findChild<QDateEdit *>(QStringLiteral("dtpFrom"));
    auto *to = symbols->findChild<QDateEdit *>(QStringLiteral("dtpTo"));
    auto *byDates = symbols->findChild<QRadioButton *>(QStringLiteral("optDateRange"));
    auto *count = symbols->findChild<QPushButton *>(QStringLiteral("cmdCount"));
    QVERIFY(!from->isEnabled());
    byDates->click();
    QVERIFY(from->isEnabled() && to->isEnabled());

    // Both ends count: apple's first day, cloud's entry on 10/25/19 and Bird's on 10/1/19.
    from->setDate(QDate(2019, 9, 1));
    to->setDate(QDate(2019, 10, 25));
    count->click();
    waitForCount_(symbols);
    QTreeWidget *lv = list(symbols);
    lv->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(column(lv, 0), (QStringList {"apple", "Bird", "cloud"}));
    QCOMPARE(column(lv, 1), (QStringList {"1", "3", "2"}));
    QCOMPARE(column(lv, 2), (QStringList {"9/1/2019", "10/1/2019", "9/15/2019"}));
    QCOMPARE(column(lv, 3), (QStringList {"9/1/2019", "10/21/2019", "10/25/2019"}));

    // A day later at the start and earlier at the end drops the entries on the ends.
    from->setDate(QDate(2019, 9, 2));
    to->setDate(QDate(2019, 10, 24));
    count->click();
    waitForCount_(symbols);
    QCOMPARE(column(lv, 0), (QStringList {"Bird", "cloud"}));
    QCOMPARE(column(lv, 1), (QStringList {"3", "1"}));

    // No entries there.
    from->setDate(QDate(2023, 1, 1));
    to->setDate(QDate(2023, 12, 31));
    count->click();
    waitForCount_(symbols);
    QCOMPARE(symbols->note(), QStringLiteral("No entries between 1/1/2023 and 12/31/2023."));

    // The dates the wrong way round: nothing counted, a note says so.
    from->setDate(QDate(2020, 1, 1));
    to->setDate(QDate(2019, 1, 1));
    count->click();
    QVERIFY(!symbols->isCounting());
    QCOMPARE(symbols->note(),
             QStringLiteral("The first date is after the last one. Choose the dates again."));

    // Back to the whole journal: choosing it counts it, as the guide says, rather than
    // leaving a span's counts under "Whole journal".
    from->setDate(QDate(2019, 9, 2));
    to->setDate(QDate(2019, 10, 24));
    count->click();
    waitForCount_(symbols);
    QCOMPARE(lv->topLevelItemCount(), 2);
    symbols->findChild<QRadioButton *>(QStringLiteral("optAllDates"))->click();
    waitForCount_(symbols);
    QCOMPARE(lv->topLevelItemCount(), 3);
    QCOMPARE(symbols->note(), QString());
}

void TestSymbolsWindow::doubleClickHandsOutTheEntries()
{
    const auto ids = journalfixture::makeJournal(
        m_session->path(data::kJournalFile),
        {{0, 2020, 5, 1, QStringLiteral("one"), QStringLiteral("The sea.")},
         {0, 2020, 4, 1, QStringLiteral("two"), QStringLiteral("A black cat by the SEA")},
         {0, 2020, 6, 1, QStringLiteral("three"), QStringLiteral("A black cat.")},
         {0, 2020, 4, 1, QStringLiteral("four"), QStringLiteral("Nothing.")}});
    keywordfixture::makeLibrary(m_session->path(data::kKeywordsFile),
                                {{"sea", "S."}, {"black cat", "B."}});
    JournalWindow *journal = openJournal();
    SymbolsWindow *symbols = openSymbols(journal);
    QTreeWidget *lv = list(symbols);
    lv->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(column(lv, 0), (QStringList {"black cat", "sea"}));

    QSignalSpy activated(symbols, &SymbolsWindow::symbolActivated);
    QTreeWidgetItem *sea = lv->topLevelItem(1);
    const QPoint at = lv->visualItemRect(sea).center();
    // As the system delivers a double-click: a click, then the second press.
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated[0][0].toString(), QStringLiteral("sea"));
    // In date order.
    QCOMPARE(activated[0][1].value<QList<qint64>>(), (QList<qint64> {ids[1], ids[0]}));

    // Enter on the other row does the same.
    lv->setCurrentItem(lv->topLevelItem(0));
    lv->setFocus();
    QTest::keyClick(lv, Qt::Key_Return);
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated[1][0].toString(), QStringLiteral("black cat"));
    QCOMPARE(activated[1][1].value<QList<qint64>>(), (QList<qint64> {ids[1], ids[2]}));
    QVERIFY(m_session->fake->shown.isEmpty());
}

void TestSymbolsWindow::openingAgainRaisesTheSameWindow()
{
    makeStores(sortingEntries(), {QStringLiteral("apple")});
    JournalWindow *journal = openJournal();
    SymbolsWindow *first = openSymbols(journal);
    QCOMPARE(list(first)->topLevelItemCount(), 1);
    first->close();
    QVERIFY(!first->isVisible());

    // An entry written since is counted when the window is asked for again.
    journalfixture::addEntries(m_session->path(data::kJournalFile),
                               {{0, 2022, 1, 1, QStringLiteral("x"), QStringLiteral("apple")}});
    SymbolsWindow *again = openSymbols(journal);
    QCOMPARE(again, first);
    QVERIFY(again->isVisible());
    QCOMPARE(journal->findChildren<SymbolsWindow *>().size(), 1);
    QCOMPARE(column(list(again), 1), (QStringList {"3"}));
}

void TestSymbolsWindow::notesInsteadOfAnEmptyList_data()
{
    QTest::addColumn<bool>("withEntries");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("note");
    QTest::newRow("empty library")
        << true << QStringList {}
        << "The keyword library is empty. Add keywords with the keyword editor, then count again.";
    QTest::newRow("empty journal")
        << false << QStringList {"apple"} << "The journal has no entries yet.";
    QTest::newRow("nothing found")
        << true << QStringList {"zebra"} << "No keyword of the library appears in these entries.";
}

void TestSymbolsWindow::notesInsteadOfAnEmptyList()
{
    QFETCH(bool, withEntries);
    QFETCH(QStringList, keywords);
    QFETCH(QString, note);
    makeStores(withEntries ? sortingEntries() : std::vector<Entry> {}, keywords);
    SymbolsWindow *symbols = openSymbols(openJournal());
    QCOMPARE(symbols->note(), note);
    auto *label = symbols->findChild<QLabel *>(QStringLiteral("lblNote"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), note);
    QVERIFY(!list(symbols)->isVisible());
    QVERIFY(m_session->fake->shown.isEmpty());
}

void TestSymbolsWindow::storeFailureIsReported()
{
    makeStores(sortingEntries(), {QStringLiteral("apple")});
    JournalWindow *journal = openJournal();
    QFile library(m_session->path(data::kKeywordsFile));
    QVERIFY(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write(QByteArray(4096, 'x'));
    library.close();

    SymbolsWindow *symbols = openSymbols(journal);
    QCOMPARE(symbols->note(), QStringLiteral("The symbols could not be counted."));
    QCOMPARE(m_session->fake->shown.size(), 1);
    QCOMPARE(m_session->fake->shown[0].caption, QStringLiteral("Lune Dream"));
    QVERIFY2(m_session->fake->shown[0].text.contains(QLatin1String("not a database")),
             qPrintable(m_session->fake->shown[0].text));
    QVERIFY(symbols->findChild<QPushButton *>(QStringLiteral("cmdCount"))->isEnabled());
}

void TestSymbolsWindow::cancelAndCloseWhileCounting()
{
    // Large enough that reading and counting take a while.
    std::vector<Entry> entries;
    QString text;
    while (text.size() < 200000)
        text += QStringLiteral("apple and a black cloud under the sea, ");
    for (int i = 0; i < 40; ++i)
        entries.push_back({0, 2000 + i % 20, 1 + i % 12, 1 + i % 28, QStringLiteral("n"), text});
    makeStores(entries, {QStringLiteral("apple"), QStringLiteral("cloud")});
    JournalWindow *journal = openJournal();

    // Cancel.
    SymbolsWindow *symbols = openSymbols(journal, false);
    QVERIFY(symbols->isCounting());
    auto *progress = symbols->findChild<QProgressBar *>(QStringLiteral("prgCount"));
    auto *cancel = symbols->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    auto *count = symbols->findChild<QPushButton *>(QStringLiteral("cmdCount"));
    QVERIFY(progress->isVisible());
    QVERIFY(cancel->isVisible());
    QVERIFY(!count->isEnabled());
    QSignalSpy ended(symbols, &SymbolsWindow::countEnded);
    cancel->click();
    QVERIFY(!symbols->isCounting());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(symbols->note(),
             QStringLiteral("Counting was cancelled. Click Count to count again."));
    QVERIFY(!progress->isVisible());
    QVERIFY(count->isEnabled());
    // Whatever the worker still posts is dropped.
    QTest::qWait(300);
    QCOMPARE(list(symbols)->topLevelItemCount(), 0);
    QCOMPARE(ended.size(), 1);

    // A count to its end still works after that.
    count->click();
    waitForCount_(symbols);
    QCOMPARE(list(symbols)->topLevelItemCount(), 2);

    // Closed while counting: the count stops, the window hides.
    count->click();
    QVERIFY(symbols->isCounting());
    symbols->close();
    QVERIFY(!symbols->isVisible());
    QVERIFY(!symbols->isCounting());
    QTest::qWait(300);
    QCOMPARE(list(symbols)->topLevelItemCount(), 0);

    // The journal window goes while a count runs: the window waits for its worker.
    openSymbols(journal, false);
    QVERIFY(symbols->isCounting());
    QPointer<SymbolsWindow> watched(symbols);
    m_session->fake->answers.push_back(MsgAnswer::No);
    journal->unload();
    journalsession::flushDeletes();
    QVERIFY(watched.isNull());
    QTest::qWait(100); // nothing posted to the window that went
    QVERIFY(m_session->fake->shown.isEmpty());
}

// A count whose read is held up (another program holds the journal locked) is
// replaced at once by a new count: the window never waits for the old read, which
// would block it until the store's lock wait gives up.
void TestSymbolsWindow::countingAgainNeverWaitsForTheOldCount()
{
    makeStores(sortingEntries(), {QStringLiteral("apple"), QStringLiteral("Bird")});
    JournalWindow *journal = openJournal();
    data::Connection holder(m_session->path(data::kJournalFile), data::kStorePassword);
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    SymbolsWindow *symbols = openSymbols(journal, false);
    QVERIFY(symbols->isCounting());
    QTest::qWait(100); // the count is waiting for the lock now
    QElapsedTimer clock;
    clock.start();
    symbols->count();
    symbols->cancelCount();
    symbols->count();
    // Far less than the lock wait the old read is in.
    QVERIFY2(clock.elapsed() < data::kBusyTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    holder.exec(QStringLiteral("COMMIT"));
    waitForCount_(symbols);
    QCOMPARE(list(symbols)->topLevelItemCount(), 2);
}

QTEST_MAIN(TestSymbolsWindow)
#include "tst_symbolswindow.moc"
