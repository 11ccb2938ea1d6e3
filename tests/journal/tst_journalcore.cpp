// The journal's rules without windows: the tree read from fixture journals, keys and
// texts, the surviving node after a deletion, the blank checks, the date rules and
// what counts as an unsaved change.

#include "journal/journalentry.h"
#include "journal/journaltree.h"

#include "data/error.h"
#include "journalfixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace lune::journal;
using journalfixture::Entry;

// The enums must be registered metatypes so QTest data columns can hold them.
Q_DECLARE_METATYPE(EditorBaseline::Mode)
Q_DECLARE_METATYPE(EntryProblem)
Q_DECLARE_METATYPE(LeaveAnswer)
Q_DECLARE_METATYPE(LeaveStep)

namespace {

// "key|text|parent" for every node, in tree order.
QStringList describe(const std::vector<JournalNode> &nodes)
{
    // Each node becomes "key|text|parent". The root has an empty parent, so it ends in a bare bar,
    // for example "MyDreams|My Dreams|".
    QStringList out;
    for (const JournalNode &n : nodes)
        out << n.key + QLatin1Char('|') + n.text + QLatin1Char('|') + n.parentKey;
    return out;
}

QStringList keysOf(const std::vector<JournalNode> &nodes)
{
    QStringList out;
    for (const JournalNode &n : nodes)
        out << n.key;
    return out;
}

// Builds a fixture row whose text is "text of " plus the name, so every entry's text is non-empty.
Entry entry(qint64 id, int year, int month, int day, const QString &name)
{
    return {id, year, month, day, name, QStringLiteral("text of ") + name};
}

} // namespace

class TestJournalCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keys();
    void entryTextHoldsNameAndDate_data();
    void entryTextHoldsNameAndDate();
    void monthNamesFollowLocale_data();
    void monthNamesFollowLocale();

    void emptyJournalGivesRootAlone();
    void flyingExample();
    void treeOrder_data();
    void treeOrder();
    void kindsAndPictures();
    void failingStatementKeepsWhatWasRead();
    void missingStoreIsNotCreated();

    void nearestSurvivingNode_data();
    void nearestSurvivingNode();

    void validation_data();
    void validation();

    void clampDay_data();
    void clampDay();
    void yearPosition_data();
    void yearPosition();
    void storedDate_data();
    void storedDate();
    void fullYearDateFormat_data();
    void fullYearDateFormat();

    void unsavedChanges_data();
    void unsavedChanges();
    void textReadOnlyWhenItMayDiffer();
    void fieldsToStoreKeepStoredValues();
    void editedTextKeepsItsLineEnds_data();
    void editedTextKeepsItsLineEnds();
    void newEntryStoresWhatIsShown();
    void leaveSteps_data();
    void leaveSteps();

private:
    QString journalPath(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Month names and entry texts follow the default locale, so the tests start from US English.
void TestJournalCore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Restores US English, since monthNamesFollowLocale changes the default locale in each row.
void TestJournalCore::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Year keys are "_" plus the year, month keys add "_" and the month without zero padding, and
// entry keys are "~" plus the id.
void TestJournalCore::keys()
{
    QCOMPARE(yearKey(2011), QStringLiteral("_2011"));
    QCOMPARE(monthKey(2011, 3), QStringLiteral("_2011_3"));
    QCOMPARE(monthKey(2011, 10), QStringLiteral("_2011_10"));
    QCOMPARE(entryKey(qlonglong(42)), QStringLiteral("~42"));
    // Values read from a store as doubles are still written without decimals.
    QCOMPARE(yearKey(2011.0), QStringLiteral("_2011"));
    QVERIFY(isEntryKey(QStringLiteral("~42")));
    QVERIFY(!isEntryKey(kRootKey));
    QVERIFY(!isEntryKey(QStringLiteral("_2011")));
    QVERIFY(!isEntryKey(QStringLiteral("_2011_3")));
    // The id comes back as the text after the tilde, a string rather than a number.
    QCOMPARE(entryIdOfKey(QStringLiteral("~42")), QStringLiteral("42"));
    QCOMPARE(kRootKey, QStringLiteral("MyDreams"));
    QCOMPARE(kRootText, QStringLiteral("My Dreams"));
}

// The text is the name as stored, then " (" with month-day-year unpadded and ")". For example,
// Flying on day 7 of month 3 of 2011 gives "Flying (3-7-2011)". Spaces are kept, and a missing
// name leaves only the leading space.
void TestJournalCore::entryTextHoldsNameAndDate_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::newRow("flying") << QVariant(QStringLiteral("Flying")) << 2011 << 3 << 7
                            << QStringLiteral("Flying (3-7-2011)");
    QTest::newRow("spaces kept") << QVariant(QStringLiteral("  Sea  ")) << 2024 << 12 << 31
                                 << QStringLiteral("  Sea   (12-31-2024)");
    QTest::newRow("no name") << QVariant() << 1999 << 1 << 2 << QStringLiteral(" (1-2-1999)");
}

void TestJournalCore::entryTextHoldsNameAndDate()
{
    QFETCH(QVariant, name);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(entryText(name, year, month, day), text);
}

// monthText uses the default locale, which the test sets per row. A month outside 1 to 12, such as
// 13, comes back as its number.
void TestJournalCore::monthNamesFollowLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("en March") << QLocale(QLocale::English, QLocale::UnitedStates) << 3
                              << QStringLiteral("March");
    QTest::newRow("en December") << QLocale(QLocale::English, QLocale::UnitedStates) << 12
                                 << QStringLiteral("December");
    QTest::newRow("de March") << QLocale(QLocale::German, QLocale::Germany) << 3
                              << QStringLiteral("März");
    QTest::newRow("fr July") << QLocale(QLocale::French, QLocale::France) << 7
                             << QStringLiteral("juillet");
    QTest::newRow("out of range") << QLocale(QLocale::English, QLocale::UnitedStates) << 13
                                  << QStringLiteral("13");
}

void TestJournalCore::monthNamesFollowLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(int, month);
    QFETCH(QString, name);
    QLocale::setDefault(locale);
    QCOMPARE(monthText(month), name);
}

// An empty journal still yields the root node, with an empty parent key.
void TestJournalCore::emptyJournalGivesRootAlone()
{
    const QString path = journalPath(QStringLiteral("empty.dll"));
    journalfixture::makeJournal(path);
    std::vector<JournalNode> nodes;
    readJournalTree(true, nodes, path);
    QCOMPARE(describe(nodes), QStringList {QStringLiteral("MyDreams|My Dreams|")});
}

// One entry gives the chain root, year, month and entry, each naming the one before it as parent.
void TestJournalCore::flyingExample()
{
    const QString path = journalPath(QStringLiteral("flying.dll"));
    journalfixture::makeJournal(path, {entry(42, 2011, 3, 7, QStringLiteral("Flying"))});
    std::vector<JournalNode> nodes;
    readJournalTree(true, nodes, path);
    QCOMPARE(
        describe(nodes),
        (QStringList {QStringLiteral("MyDreams|My Dreams|"), QStringLiteral("_2011|2011|MyDreams"),
                      QStringLiteral("_2011_3|March|_2011"),
                      QStringLiteral("~42|Flying (3-7-2011)|_2011_3")}));
}

// The expected order is level by level: all years, then all months, then all entries, not each
// year followed by its children.
void TestJournalCore::treeOrder_data()
{
    QTest::addColumn<bool>("sortByDate");
    QTest::addColumn<QStringList>("keys");
    // Years, then months by number, then entries: by day or by name within the month.
    QTest::newRow("by date") << true
                             << QStringList {"MyDreams", "_2009",   "_2010",    "_2011", "_2009_1",
                                             "_2010_12", "_2011_2", "_2011_10", "~6",    "~4",
                                             "~5",       "~2",      "~1",       "~3"};
    // Traced by date: month 12 of 2010 holds ~4 (day 1) before ~5 (day 20), and month 2 of 2011
    // holds ~2 (day 2) before ~1 (day 10). By name these swap: Apple (~5) before Zebra (~4), and
    // "B ten" (~1) before "C two" (~2).
    QTest::newRow("by name") << false
                             << QStringList {"MyDreams", "_2009",   "_2010",    "_2011", "_2009_1",
                                             "_2010_12", "_2011_2", "_2011_10", "~6",    "~5",
                                             "~4",       "~1",      "~2",       "~3"};
}

void TestJournalCore::treeOrder()
{
    QFETCH(bool, sortByDate);
    QFETCH(QStringList, keys);
    const QString path = journalPath(QStringLiteral("order.dll"));
    journalfixture::makeJournal(path,
                                {
                                    entry(1, 2011, 2, 10, QStringLiteral("B ten")),
                                    entry(2, 2011, 2, 2, QStringLiteral("C two")),
                                    entry(3, 2011, 10, 5, QStringLiteral("A october")),
                                    entry(4, 2010, 12, 1, QStringLiteral("Zebra")),
                                    entry(5, 2010, 12, 20, QStringLiteral("Apple")),
                                    entry(6, 2009, 1, 1, QStringLiteral("First")),
                                });
    std::vector<JournalNode> nodes;
    readJournalTree(sortByDate, nodes, path);
    QCOMPARE(keysOf(nodes), keys);
    // The month nodes of one year come February before October.
    QCOMPARE(nodes[6].text, QStringLiteral("February"));
    QCOMPARE(nodes[7].text, QStringLiteral("October"));
}

void TestJournalCore::kindsAndPictures()
{
    const QString path = journalPath(QStringLiteral("kinds.dll"));
    journalfixture::makeJournal(path, {entry(7, 2020, 5, 5, QStringLiteral("Moon"))});
    std::vector<JournalNode> nodes;
    readJournalTree(true, nodes, path);
    QCOMPARE(nodes.size(), std::size_t(4));
    // pictureOf gives 1 to 4 in the order root, year, month, entry.
    const NodeKind kinds[] = {NodeKind::Root, NodeKind::Year, NodeKind::Month, NodeKind::Entry};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(nodes[i].kind, kinds[i]);
        QCOMPARE(pictureOf(nodes[i].kind), int(i) + 1);
    }
}

void TestJournalCore::failingStatementKeepsWhatWasRead()
{
    // A journal whose table lacks JournalName: years and months read, entries fail.
    const QString path = journalPath(QStringLiteral("noname.dll"));
    journalfixture::makeJournal(path, {entry(1, 2015, 6, 1, QStringLiteral("x"))});
    // The table is rebuilt without JournalName by copying the other columns, dropping the original
    // and renaming the copy.
    journalfixture::exec(path,
                         QStringLiteral("CREATE TABLE t2 AS SELECT Id, Year, Month, Day, "
                                        "JournalText FROM tblDreams"));
    journalfixture::exec(path, QStringLiteral("DROP TABLE tblDreams"));
    journalfixture::exec(path, QStringLiteral("ALTER TABLE t2 RENAME TO tblDreams"));

    std::vector<JournalNode> nodes;
    // readJournalTree fills nodes step by step. When the entries query fails, the DbError
    // propagates and the root, year and month already added stay in nodes.
    try {
        readJournalTree(true, nodes, path);
        QFAIL("the entries statement should fail");
    } catch (const lune::data::DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("no such column: JournalName"));
    }
    QCOMPARE(keysOf(nodes), (QStringList {"MyDreams", "_2015", "_2015_6"}));
}

// The root is added before the store is opened, so it is all that nodes holds. The missing file
// and folder are not created.
void TestJournalCore::missingStoreIsNotCreated()
{
    const QString path = journalPath(QStringLiteral("missing/Dreams.dll"));
    std::vector<JournalNode> nodes;
    QVERIFY_THROWS_EXCEPTION(lune::data::DbError, readJournalTree(true, nodes, path));
    QCOMPARE(keysOf(nodes), QStringList {"MyDreams"});
    QVERIFY(!QFile::exists(path));
}

void TestJournalCore::nearestSurvivingNode_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("expected");
    QTest::newRow("month kept") << QStringList {"MyDreams", "_2011", "_2011_3", "~2"}
                                << QStringLiteral("_2011_3");
    QTest::newRow("year kept") << QStringList {"MyDreams", "_2011", "_2011_4", "~2"}
                               << QStringLiteral("_2011");
    QTest::newRow("root alone") << QStringList {"MyDreams"} << QStringLiteral("MyDreams");
}

// Called with a month key and its year key, nearestSurvivingKey returns the month if it still
// exists, otherwise the year, otherwise the root.
void TestJournalCore::nearestSurvivingNode()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, expected);
    const std::set<QString> keys(tree.begin(), tree.end());
    QCOMPARE(nearestSurvivingKey(QStringLiteral("_2011_3"), QStringLiteral("_2011"),
                                 [&](const QString &k) { return keys.count(k) > 0; }),
             expected);
}

// Blank means empty or only ordinary spaces. Tabs, line breaks and the no-break space all count as
// content, and the name is checked before the text.
void TestJournalCore::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<EntryProblem>("problem");
    QTest::newRow("both given") << "Flying"
                                << "I flew." << EntryProblem::None;
    QTest::newRow("name empty") << ""
                                << "I flew." << EntryProblem::NameBlank;
    QTest::newRow("name spaces") << "   "
                                 << "I flew." << EntryProblem::NameBlank;
    QTest::newRow("both blank: name first") << "  "
                                            << "   " << EntryProblem::NameBlank;
    QTest::newRow("text empty") << "Flying"
                                << "" << EntryProblem::TextBlank;
    QTest::newRow("text spaces") << "Flying"
                                 << "    " << EntryProblem::TextBlank;
    QTest::newRow("tab is not blank") << "\t"
                                      << "x" << EntryProblem::None;
    QTest::newRow("line breaks are not blank") << "Flying"
                                               << "\n\n"
                                               << EntryProblem::None;
    QTest::newRow("no-break space is not blank")
        << QStringLiteral("\u00a0") << "x" << EntryProblem::None;
}

void TestJournalCore::validation()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(EntryProblem, problem);
    QCOMPARE(validateEntry(name, text), problem);
}

// The day is capped to the length of the month in Gregorian leap rules. 2012 and 2000 are leap
// years, since 2000 is divisible by 400; 2100 and 2011 are not.
void TestJournalCore::clampDay_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("expected");
    QTest::newRow("31 Feb 2011") << 31 << 2 << 2011 << 28;
    QTest::newRow("31 Feb 2012") << 31 << 2 << 2012 << 29;
    QTest::newRow("31 Feb 2000") << 31 << 2 << 2000 << 29;
    QTest::newRow("29 Feb 2100") << 29 << 2 << 2100 << 28;
    QTest::newRow("29 Feb 2011") << 29 << 2 << 2011 << 28;
    QTest::newRow("31 Apr") << 31 << 4 << 2011 << 30;
    QTest::newRow("30 Apr stays") << 30 << 4 << 2011 << 30;
    QTest::newRow("31 Dec stays") << 31 << 12 << 2099 << 31;
    QTest::newRow("1 Jan stays") << 1 << 1 << 1980 << 1;
}

void TestJournalCore::clampDay()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, expected);
    QCOMPARE(lune::journal::clampDay(day, month, year), expected);
}

// The position is the year's index, or the index it would be inserted at. 1975 goes before 1980 at
// 0, and 2100 goes after the 120 years 1980 to 2099, at 120.
void TestJournalCore::yearPosition_data()
{
    QList<int> standard;
    for (int y = 1980; y <= 2099; ++y)
        standard << y;
    QList<int> widened = QList<int> {1975} + standard + QList<int> {2150};

    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("position");
    QTest::newRow("in the list") << standard << 2011 << 31;
    QTest::newRow("first") << standard << 1980 << 0;
    QTest::newRow("last") << standard << 2099 << 119;
    QTest::newRow("before") << standard << 1975 << 0;
    QTest::newRow("after") << standard << 2100 << 120;
    // The widened list puts 1975 at 0 and 1980 at 1, so 1979 falls at 1. 2150 follows all 120
    // standard years, at 121.
    QTest::newRow("between added years") << widened << 1979 << 1;
    QTest::newRow("added year found") << widened << 2150 << 121;
}

void TestJournalCore::yearPosition()
{
    QFETCH(QList<int>, years);
    QFETCH(int, year);
    QFETCH(int, position);
    QCOMPARE(lune::journal::yearPosition(years, year), position);
}

// The stored year, month and day become a date. Years outside the picker's list are allowed, a
// month of 13 becomes 12, and a day too large for the month is clamped, so day 31 of February
// becomes 28.
void TestJournalCore::storedDate_data()
{
    QTest::addColumn<QVariant>("year");
    QTest::addColumn<QVariant>("month");
    QTest::addColumn<QVariant>("day");
    QTest::addColumn<QDate>("date");
    QTest::newRow("3 July 2011") << QVariant(2011) << QVariant(7) << QVariant(3)
                                 << QDate(2011, 7, 3);
    QTest::newRow("29 Feb 2012") << QVariant(2012) << QVariant(2) << QVariant(29)
                                 << QDate(2012, 2, 29);
    QTest::newRow("outside the year list")
        << QVariant(1975) << QVariant(1) << QVariant(31) << QDate(1975, 1, 31);
    QTest::newRow("impossible day")
        << QVariant(2011) << QVariant(2) << QVariant(31) << QDate(2011, 2, 28);
    QTest::newRow("impossible month")
        << QVariant(2011) << QVariant(13) << QVariant(5) << QDate(2011, 12, 5);
}

void TestJournalCore::storedDate()
{
    QFETCH(QVariant, year);
    QFETCH(QVariant, month);
    QFETCH(QVariant, day);
    QFETCH(QDate, date);
    QCOMPARE(lune::journal::storedDate(year, month, day), date);
}

void TestJournalCore::fullYearDateFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    // Locales whose short format writes two-digit years, and some that write four.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France);
}

// After widening, both formats are turned back to two-digit years and compared. They must then
// match, so only the year's width changed. A locale that already writes four digits compares equal
// too.
void TestJournalCore::fullYearDateFormat()
{
    QFETCH(QLocale, locale);
    const QString format = lune::journal::fullYearDateFormat(locale);
    // The year in full, once; the locale's order and separators kept.
    QCOMPARE(format.count(QLatin1String("yyyy")), 1);
    QString shortened = format;
    shortened.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    QString original = locale.dateFormat(QLocale::ShortFormat);
    original.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    QCOMPARE(shortened, original);
    const QString written = locale.toString(QDate(1997, 1, 5), format);
    QVERIFY2(written.contains(QLatin1String("1997")), qPrintable(written));
}

// Locked never reports changes. New compares against an empty name and text and the start date.
// Stored compares exactly, so a trailing space in the name counts as a change.
void TestJournalCore::unsavedChanges_data()
{
    QTest::addColumn<EditorBaseline::Mode>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("unsaved");

    // The rows' today must equal the date given to startNew, or the untouched new row would report
    // a change.
    const QDate today(2026, 12, 12);
    const QDate stored(2011, 7, 3);
    using M = EditorBaseline::Mode;
    QTest::newRow("locked") << M::Locked << "typed"
                            << "typed" << today << false;
    QTest::newRow("new untouched") << M::New << ""
                                   << "" << today << false;
    QTest::newRow("new name") << M::New << "F"
                              << "" << today << true;
    QTest::newRow("new text") << M::New << ""
                              << "t" << today << true;
    QTest::newRow("new date") << M::New << ""
                              << "" << today.addDays(-1) << true;
    QTest::newRow("stored untouched") << M::Stored << "Flying"
                                      << "I flew." << stored << false;
    QTest::newRow("stored name") << M::Stored << "Flying!"
                                 << "I flew." << stored << true;
    QTest::newRow("stored name spaces") << M::Stored << "Flying "
                                        << "I flew." << stored << true;
    QTest::newRow("stored text") << M::Stored << "Flying"
                                 << "I flew high." << stored << true;
    QTest::newRow("stored date") << M::Stored << "Flying"
                                 << "I flew." << stored.addYears(1) << true;
}

void TestJournalCore::unsavedChanges()
{
    QFETCH(EditorBaseline::Mode, mode);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, unsaved);

    EditorBaseline b;
    switch (mode) {
    case EditorBaseline::Mode::Locked: b.lock(); break;
    case EditorBaseline::Mode::New: b.startNew(QDate(2026, 12, 12)); break;
    case EditorBaseline::Mode::Stored:
        b.showStored(QStringLiteral("42"),
                     {QStringLiteral("Flying"), QStringLiteral("I flew."), 2011, 7, 3},
                     {QStringLiteral("Flying"), QStringLiteral("I flew."), QDate(2011, 7, 3)});
        break;
    }
    QCOMPARE(b.mode(), mode);
    // The true argument says the text may have changed, so the getter is read and compared with
    // the baseline.
    QCOMPARE(b.hasUnsavedChanges(name, date, true, [&] { return text; }), unsaved);
}

// When the text is marked unchanged the getter is never called. When marked changed it is read
// once, and text equal to the loaded text still counts as unchanged.
void TestJournalCore::textReadOnlyWhenItMayDiffer()
{
    EditorBaseline b;
    b.showStored(QStringLiteral("1"), {QStringLiteral("n"), QStringLiteral("t"), 2011, 7, 3},
                 {QStringLiteral("n"), QStringLiteral("t"), QDate(2011, 7, 3)});
    int reads = 0;
    const auto text = [&] {
        ++reads;
        return QStringLiteral("t");
    };
    QVERIFY(!b.hasUnsavedChanges(QStringLiteral("n"), QDate(2011, 7, 3), false, text));
    QCOMPARE(reads, 0);
    // Typed, then undone back to what was loaded: nothing unsaved.
    QVERIFY(!b.hasUnsavedChanges(QStringLiteral("n"), QDate(2011, 7, 3), true, text));
    QCOMPARE(reads, 1);
}

// fieldsToStore writes back the stored value of any field whose shown value was not changed. Here
// that means a null name while the name field is empty, CR LF text while the LF version is
// unchanged, and day 31 while the picker still shows the clamped 28.
void TestJournalCore::fieldsToStoreKeepStoredValues()
{
    // A foreign row: no name, CR LF line ends, a date the picker cannot show.
    const StoredFields stored {QVariant(), QStringLiteral("a\r\nb"), 2011, 2, 31};
    const EditorValues shown {QString(), QStringLiteral("a\nb"), QDate(2011, 2, 28)};
    EditorBaseline b;
    b.showStored(QStringLiteral("9"), stored, shown);

    StoredFields out = b.fieldsToStore(shown);
    QVERIFY(out.journalName.isNull());
    QCOMPARE(out.journalText, QVariant(QStringLiteral("a\r\nb")));
    QCOMPARE(out.year, QVariant(2011));
    QCOMPARE(out.month, QVariant(2));
    QCOMPARE(out.day, QVariant(31));

    // Only the name changed, so the stored text and the stored day 31 are still written.
    out = b.fieldsToStore({QStringLiteral("Named"), QStringLiteral("a\nb"), QDate(2011, 2, 28)});
    QCOMPARE(out.journalName, QVariant(QStringLiteral("Named")));
    QCOMPARE(out.journalText, QVariant(QStringLiteral("a\r\nb")));
    QCOMPARE(out.day, QVariant(31));

    // An edited text is written with the entry's own line ends.
    out = b.fieldsToStore({QString(), QStringLiteral("a\nbc"), QDate(2011, 3, 1)});
    QVERIFY(out.journalName.isNull());
    QCOMPARE(out.journalText, QVariant(QStringLiteral("a\r\nbc")));
    QCOMPARE(out.year, QVariant(2011));
    QCOMPARE(out.month, QVariant(3));
    QCOMPARE(out.day, QVariant(1));
}

// The first line end in the stored text decides, whether CR LF, LF or CR alone. Each LF in the
// edited text is written as that line end. Text with no line end, or no stored text, keeps LF, and
// U+2028 is not treated as a line end.
void TestJournalCore::editedTextKeepsItsLineEnds_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("edited"); // as the editor gives it: lines end in LF
    QTest::addColumn<QString>("written");

    QTest::newRow("CR LF") << QVariant(QString("a\r\nb")) << "a\nb\nc"
                           << "a\r\nb\r\nc";
    QTest::newRow("LF") << QVariant(QString("a\nb")) << "a\nb\nc"
                        << "a\nb\nc";
    QTest::newRow("CR alone") << QVariant(QString("a\rb")) << "a\nb\nc"
                              << "a\rb\rc";
    QTest::newRow("CR LF, empty lines and a last line end")
        << QVariant(QString("a\r\n\r\nb\r\n")) << "a\n\nb\n\nc"
        << "a\r\n\r\nb\r\n\r\nc";
    QTest::newRow("mixed: the first line end counts")
        << QVariant(QString("a\r\nb\nc")) << "a\nb\nc\nd"
        << "a\r\nb\r\nc\r\nd";
    QTest::newRow("no line end yet") << QVariant(QString("ab")) << "ab\nc"
                                     << "ab\nc";
    QTest::newRow("no text stored") << QVariant() << "x\ny"
                                    << "x\ny";
    QTest::newRow("line separator is no line end")
        << QVariant(QString("a\r\nb")) << QString::fromUtf8("a\u2028b\nc")
        << QString::fromUtf8("a\u2028b\r\nc");
    QTest::newRow("all lines removed") << QVariant(QString("a\r\nb")) << "ab"
                                       << "ab";
}

void TestJournalCore::editedTextKeepsItsLineEnds()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, edited);
    QFETCH(QString, written);
    // The editor shows every stored line end as a LF.
    QString shownText = stored.toString();
    // CR LF is replaced before a lone CR, so each CR LF becomes one LF, not two.
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shownText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EditorBaseline b;
    b.showStored(QStringLiteral("5"), {QStringLiteral("n"), stored, 2011, 7, 3},
                 {QStringLiteral("n"), shownText, QDate(2011, 7, 3)});
    const StoredFields out = b.fieldsToStore({QStringLiteral("n"), edited, QDate(2011, 7, 3)});
    QCOMPARE(out.journalText, QVariant(written));
}

// A new entry writes the name untrimmed and splits the picked date into year, month and day.
void TestJournalCore::newEntryStoresWhatIsShown()
{
    EditorBaseline b;
    b.startNew(QDate(2026, 12, 12));
    const StoredFields out
        = b.fieldsToStore({QStringLiteral("  Sea  "), QStringLiteral("Waves"), QDate(2012, 2, 29)});
    QCOMPARE(out.journalName, QVariant(QStringLiteral("  Sea  ")));
    QCOMPARE(out.journalText, QVariant(QStringLiteral("Waves")));
    QCOMPARE(out.year, QVariant(2012));
    QCOMPARE(out.month, QVariant(2));
    QCOMPARE(out.day, QVariant(29));
    // A new entry's lines end in LF.
    QCOMPARE(b.fieldsToStore({QStringLiteral("n"), QStringLiteral("one\ntwo"), QDate(2012, 2, 29)})
                 .journalText,
             QVariant(QStringLiteral("one\ntwo")));
}

// With nothing unsaved there is no question and the answer is ignored. Otherwise Yes saves, No
// discards, and Cancel stays.
void TestJournalCore::leaveSteps_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<LeaveAnswer>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<LeaveStep>("step");
    QTest::newRow("nothing unsaved") << false << LeaveAnswer::Cancel << false << LeaveStep::Go;
    QTest::newRow("yes") << true << LeaveAnswer::Yes << true << LeaveStep::SaveThenGo;
    QTest::newRow("no") << true << LeaveAnswer::No << true << LeaveStep::DiscardThenGo;
    QTest::newRow("cancel") << true << LeaveAnswer::Cancel << true << LeaveStep::Stay;
}

void TestJournalCore::leaveSteps()
{
    QFETCH(bool, unsaved);
    QFETCH(LeaveAnswer, answer);
    QFETCH(bool, asks);
    QFETCH(LeaveStep, step);
    QCOMPARE(mustAskBeforeLeaving(unsaved), asks);
    QCOMPARE(leaveStep(unsaved, answer), step);
}

QTEST_GUILESS_MAIN(TestJournalCore)
#include "tst_journalcore.moc"
