// Dream Symbols' count without widgets: on fixture stores, every keyword's entries,
// dates, Ids and months against a plain per-entry count with the analysis's
// one-keyword search; date ranges with both ends included; letter case; several
// entries of one day; keywords of several words; cancelling; empty stores.

#include "journal/dreamsymbols.h"
#include "journal/journalentries.h"
#include "keywords/keywordmatcher.h"

#include "data/schema.h"
#include "symbolstores.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace lune;
using journal::SymbolCount;
using journalfixture::Entry;

namespace {

// The expected count, one keyword and one entry at a time.
std::vector<SymbolCount> plainCount(const std::vector<journal::JournalRecord> &entries,
                                    const QStringList &keywords)
{
    // Builds each keyword's count by scanning every entry in turn, in the order of the keyword
    // list; a keyword found in no entry is left out, so "owl" from kLibrary never appears in the
    // result.
    std::vector<SymbolCount> expected;
    for (const QString &keyword : keywords) {
        SymbolCount c;
        c.keyword = keyword;
        for (const journal::JournalRecord &e : entries) {
            // An entry counts once however often the keyword occurs in it, so "cat, cat, cat" adds
            // one entry, not three.
            if (keywords::keywordOccurrences(e.text, keyword).empty())
                continue;
            ++c.entries;
            c.entryIds << e.id;
            // Entries are not in date order, so first and last are a running minimum and maximum;
            // the null check lets the first matching entry set both.
            if (c.first.isNull() || e.date < c.first)
                c.first = e.date;
            if (c.last.isNull() || e.date > c.last)
                c.last = e.date;
            // Months are keyed by their first day, so 2020-03-15 and 2020-03-31 both add to the
            // 2020-03-01 bucket.
            ++c.perMonth[QDate(e.date.year(), e.date.month(), 1)];
        }
        if (c.entries > 0)
            expected.push_back(c);
    }
    return expected;
}

// Flattens every field of a count into one line, so a failed QCOMPARE of two lists shows which
// keyword, date, id or month differs.
QString describe(const SymbolCount &c)
{
    QStringList ids;
    for (qint64 id : c.entryIds)
        ids << QString::number(id);
    QStringList months;
    // QMap iterates in key order, so months come out from earliest to latest.
    for (auto it = c.perMonth.cbegin(); it != c.perMonth.cend(); ++it)
        months << it.key().toString(QStringLiteral("yyyy-MM")) + QLatin1Char('=')
                + QString::number(it.value());
    // The three string arguments go through one multi-argument arg call; keyword and entry count
    // are filled first by separate calls.
    return QStringLiteral("%1: %2 entries, %3..%4, ids %5, months %6")
        .arg(c.keyword)
        .arg(c.entries)
        .arg(c.first.toString(Qt::ISODate), c.last.toString(Qt::ISODate),
             ids.join(QLatin1Char(',')), months.join(QLatin1Char(' ')));
}

// Keyword by keyword, ignoring the order of the list.
QStringList described(std::vector<SymbolCount> counts)
{
    QStringList out;
    for (const SymbolCount &c : counts)
        out << describe(c);
    // The tally lists symbols most frequent first and plainCount in library order; sorting both
    // string lists makes the comparison ignore that order.
    out.sort();
    return out;
}

// Words that test match boundaries: case variants ("WATER", "Cats"), a longer word holding a
// keyword ("seaside"), punctuation stuck to a word ("snake,", "bridge."), an apostrophe form
// ("mother's", "l'eau"), a newline and a non-ASCII letter.
const QStringList kVocabulary
    = {QStringLiteral("cat"),     QStringLiteral("Cats"),     QStringLiteral("black"),
       QStringLiteral("water"),   QStringLiteral("WATER"),    QStringLiteral("house"),
       QStringLiteral("door"),    QStringLiteral("mother's"), QStringLiteral("flying"),
       QStringLiteral("sea"),     QStringLiteral("seaside"),  QStringLiteral("the"),
       QStringLiteral("a"),       QStringLiteral("über"),     QStringLiteral("snake,"),
       QStringLiteral("bridge."), QStringLiteral("\n"),       QStringLiteral("l'eau")};

// Keywords chosen against kVocabulary: a two-word keyword, "mother" beside "mother's", capitalised
// forms of lower-case text and "eau" inside "l'eau"; with "owl" there are 14 keywords, all counted
// in keywordsSearched even where none is found.
const QStringList kLibrary
    = {QStringLiteral("cat"),       QStringLiteral("water"),  QStringLiteral("house"),
       QStringLiteral("black cat"), QStringLiteral("mother"), QStringLiteral("mother's"),
       QStringLiteral("Flying"),    QStringLiteral("sea"),    QStringLiteral("snake"),
       QStringLiteral("bridge"),    QStringLiteral("Über"),   QStringLiteral("eau"),
       QStringLiteral("owl"), // never written
       QStringLiteral("door")};

// A journal of n entries of generated text over a few years, not in date order.
std::vector<Entry> generatedEntries(int n, quint32 seed)
{
    // A fixed seed makes each data row produce the same journal on every run.
    QRandomGenerator random(seed);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        QStringList words;
        // Lengths run from 0 to 39 words, so some entries have empty text and still count as
        // entries.
        const int length = random.bounded(0, 40);
        for (int w = 0; w < length; ++w)
            words << kVocabulary[random.bounded(int(kVocabulary.size()))];
        // Years 2019 to 2022 and days 1 to 28, so every generated date is valid in any month.
        entries.push_back({0, 2019 + random.bounded(4), 1 + random.bounded(12),
                           1 + random.bounded(28), QStringLiteral("Dream %1").arg(i),
                           words.join(QLatin1Char(' '))});
    }
    return entries;
}

} // namespace

// Qt runs init before each test slot, so every test starts with a fresh temporary directory and
// its own stores.
class TestDreamSymbols : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void countsAgreeWithPlainCount_data();
    void countsAgreeWithPlainCount();
    void dateRange_data();
    void dateRange();
    void letterCase();
    void severalEntriesOnOneDay();
    void severalWords_data();
    void severalWords();
    void onlyTheTextCounts();
    void mostFrequentFirst();
    void progressReachesTheEnd();
    void cancelling();
    void emptyStores();

private:
    QString journalPath() const { return m_dir->filePath(data::kJournalFile); }
    QString libraryPath() const { return m_dir->filePath(data::kKeywordsFile); }
    void makeLibrary(const QStringList &keywords)
    {
        symbolstores::makeLibrary(libraryPath(), keywords);
    }

    // Replacing the pointer in init destroys the previous QTemporaryDir, which removes its
    // directory and the stores in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDreamSymbols::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Three journal sizes, each with its own fixed seed.
void TestDreamSymbols::countsAgreeWithPlainCount_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("12 entries") << 12 << 1u;
    QTest::newRow("80 entries") << 80 << 2u;
    QTest::newRow("300 entries") << 300 << 3u;
}

void TestDreamSymbols::countsAgreeWithPlainCount()
{
    QFETCH(int, entries);
    QFETCH(quint32, seed);
    journalfixture::makeJournal(journalPath(), generatedEntries(entries, seed));
    makeLibrary(kLibrary);

    // An empty range means no bound at either end, so the whole journal is counted.
    const journal::SymbolTally tally
        = journal::countJournalSymbols(journalPath(), libraryPath(), {});
    QVERIFY(!tally.cancelled);
    // Every entry in the range is counted, whether or not it holds any keyword.
    QCOMPARE(tally.entriesCounted, entries);
    QCOMPARE(tally.keywordsSearched, int(kLibrary.size()));
    // The expected counts come from the entries as read back from the store, so the ids are the
    // store's rather than the generated zeros.
    const auto expected = plainCount(journal::readJournalEntries(journalPath()), kLibrary);
    // Guards against a fixture so sparse that agreeing on a few keywords would prove little.
    QVERIFY(expected.size() > 8); // the fixture finds most keywords
    QCOMPARE(described(tally.symbols), described(expected));
}

void TestDreamSymbols::dateRange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<qint64>>("catIds");

    // Entries 1..5 hold "cat" on these days.
    QTest::newRow("both ends on entries")
        << QDate(2020, 3, 1) << QDate(2020, 3, 31) << QList<qint64> {2, 3, 4};
    // From 3/2 to 3/30 leaves out entry 2 (3/1) and entry 4 (3/31), leaving only entry 3.
    QTest::newRow("a day after the first, a day before the last")
        << QDate(2020, 3, 2) << QDate(2020, 3, 30) << QList<qint64> {3};
    QTest::newRow("one day") << QDate(2020, 3, 15) << QDate(2020, 3, 15) << QList<qint64> {3};
    // A null start date leaves the range open, so entry 1 on the leap day 2020-02-29 is included
    // along with entry 2 on 3/1.
    QTest::newRow("open start") << QDate() << QDate(2020, 3, 1) << QList<qint64> {1, 2};
    QTest::newRow("open end") << QDate(2020, 3, 31) << QDate() << QList<qint64> {4, 5};
    // No entry falls in 2021, so "cat" has no symbol and found stays empty.
    QTest::newRow("no entry") << QDate(2021, 1, 1) << QDate(2021, 12, 31) << QList<qint64> {};
}

void TestDreamSymbols::dateRange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<qint64>, catIds);
    journalfixture::makeJournal(
        journalPath(),
        {{1, 2020, 2, 29, QStringLiteral("a"), QStringLiteral("A cat.")},
         {2, 2020, 3, 1, QStringLiteral("b"), QStringLiteral("Cat and sea.")},
         {3, 2020, 3, 15, QStringLiteral("c"), QStringLiteral("The cat.")},
         {4, 2020, 3, 31, QStringLiteral("d"), QStringLiteral("cat, cat, cat")},
         {5, 2020, 4, 1, QStringLiteral("e"), QStringLiteral("cat")}});
    makeLibrary({QStringLiteral("cat"), QStringLiteral("sea")});

    const journal::DateRange range {from, to};
    const journal::SymbolTally tally
        = journal::countJournalSymbols(journalPath(), libraryPath(), range);
    QList<qint64> found;
    for (const SymbolCount &c : tally.symbols) {
        if (c.keyword == QLatin1String("cat"))
            found = c.entryIds;
    }
    QCOMPARE(found, catIds);
    // Every fixture entry holds "cat", so the entries counted in the range equal cat's ids.
    QCOMPARE(tally.entriesCounted, int(catIds.size()));
    const auto expected = plainCount(journal::readJournalEntries(journalPath(), range),
                                     {QStringLiteral("cat"), QStringLiteral("sea")});
    QCOMPARE(described(tally.symbols), described(expected));
    for (const SymbolCount &c : tally.symbols) {
        // A symbol's first and last dates come only from entries inside the range.
        QVERIFY(range.contains(c.first));
        QVERIFY(range.contains(c.last));
    }
}

// Keywords that differ only in letter case are one symbol, written as the oldest
// record writes it; any case in the text counts, once per entry.
void TestDreamSymbols::letterCase()
{
    journalfixture::makeJournal(
        journalPath(),
        {{1, 2020, 1, 5, QStringLiteral("a"), QStringLiteral("cat CAT Cat")},
         {2, 2020, 1, 6, QStringLiteral("b"), QStringLiteral("CaT")},
         {3, 2020, 1, 7, QStringLiteral("c"), QStringLiteral("catalogue")}});
    // "Cat", "cat" and "CAT" fold to one keyword kept as "Cat", the first spelling in the library;
    // the blank keyword is dropped.
    makeLibrary({QStringLiteral("Cat"), QStringLiteral("dog"), QStringLiteral("cat"),
                 QStringLiteral("CAT"), QStringLiteral("  ")});

    const journal::SymbolTally tally
        = journal::countJournalSymbols(journalPath(), libraryPath(), {});
    QCOMPARE(tally.keywordsSearched, 2); // Cat and dog; the blank is never found
    // "dog" appears in no entry and "catalogue" is not a whole-word match, so only one symbol
    // remains.
    QCOMPARE(tally.symbols.size(), std::size_t(1));
    const SymbolCount &cat = tally.symbols.front();
    QCOMPARE(cat.keyword, QStringLiteral("Cat"));
    // Entry 1 holds three spellings but counts once; entry 2's "CaT" is the second.
    QCOMPARE(cat.entries, 2);
    QCOMPARE(cat.entryIds, (QList<qint64> {1, 2}));

    // Case folds "ÜBER" into "über", but "Uber" stays separate because the accent differs; the
    // empty string is dropped.
    QCOMPARE(journal::distinctKeywords({QStringLiteral("über"), QStringLiteral("ÜBER"),
                                        QStringLiteral("Uber"), QStringLiteral("")}),
             (QStringList {QStringLiteral("über"), QStringLiteral("Uber")}));
}

void TestDreamSymbols::severalEntriesOnOneDay()
{
    // makeJournal hands back the ids the store gave, in the order the entries were passed.
    const auto ids = journalfixture::makeJournal(
        journalPath(),
        {{0, 2021, 6, 10, QStringLiteral("night one"), QStringLiteral("The owl.")},
         {0, 2021, 6, 10, QStringLiteral("night two"), QStringLiteral("An owl, an owl.")},
         {0, 2021, 6, 10, QStringLiteral("night three"), QStringLiteral("Owls.")},
         {0, 2021, 6, 10, QStringLiteral("night four"), QStringLiteral("OWL")}});
    makeLibrary({QStringLiteral("owl")});

    const journal::SymbolTally tally
        = journal::countJournalSymbols(journalPath(), libraryPath(), {});
    QCOMPARE(tally.symbols.size(), std::size_t(1));
    const SymbolCount &owl = tally.symbols.front();
    // "Owls." is not a whole-word match for "owl", so night three is not counted: 3 of 4 entries.
    QCOMPARE(owl.entries, 3);
    QCOMPARE(owl.first, QDate(2021, 6, 10));
    QCOMPARE(owl.last, QDate(2021, 6, 10));
    QCOMPARE(owl.entryIds, (QList<qint64> {ids[0], ids[1], ids[3]}));
    // All three matches fall on one day, so there is a single month bucket.
    QCOMPARE(owl.perMonth, (QMap<QDate, int> {{QDate(2021, 6, 1), 3}}));
}

void TestDreamSymbols::severalWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("as written") << "I saw a black cat." << true;
    QTest::newRow("other case") << "BLACK CAT!" << true;
    QTest::newRow("at the ends") << "black cat" << true;
    // A keyword of several words needs exactly the one space it is written with; two spaces or a
    // line break do not match.
    QTest::newRow("two spaces") << "black  cat" << false;
    QTest::newRow("line break") << "black\ncat" << false;
    QTest::newRow("plural") << "black cats" << false;
    QTest::newRow("joined") << "blackcat" << false;
    QTest::newRow("inside a word") << "ablack cat" << false;
}

void TestDreamSymbols::severalWords()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    // countSymbols works on records in memory, with no stores involved.
    std::vector<journal::JournalRecord> entries {{7, QDate(2022, 2, 2), QStringLiteral("n"), text}};
    const journal::SymbolTally tally
        = journal::countSymbols(entries, {QStringLiteral("black cat")});
    QCOMPARE(tally.symbols.size(), std::size_t(found ? 1 : 0));
    // The tally agrees with the one-keyword search on every row.
    QCOMPARE(!keywords::keywordOccurrences(text, QStringLiteral("black cat")).empty(), found);
}

// As in the analysis, the entry's text is searched, not its name.
void TestDreamSymbols::onlyTheTextCounts()
{
    std::vector<journal::JournalRecord> entries {
        {1, QDate(2022, 2, 2), QStringLiteral("Snake"), QStringLiteral("A long night.")}};
    const journal::SymbolTally tally = journal::countSymbols(entries, {QStringLiteral("snake")});
    QVERIFY(tally.symbols.empty());
    // An entry is counted even when no keyword is found in it.
    QCOMPARE(tally.entriesCounted, 1);
}

void TestDreamSymbols::mostFrequentFirst()
{
    const QDate d(2020, 5, 5);
    // "sea" is in all three entries; "moon", "Bird" and "apple" are each in one.
    std::vector<journal::JournalRecord> entries {{1, d, {}, QStringLiteral("sea moon")},
                                                 {2, d, {}, QStringLiteral("sea Bird")},
                                                 {3, d, {}, QStringLiteral("sea apple")}};
    const journal::SymbolTally tally
        = journal::countSymbols(entries,
                                {QStringLiteral("moon"), QStringLiteral("Bird"),
                                 QStringLiteral("sea"), QStringLiteral("apple")});
    QStringList order;
    for (const SymbolCount &c : tally.symbols)
        order << c.keyword;
    // "sea" leads with 3 entries; the one-entry ties follow neither input order nor code-point
    // order (which would put "Bird" before "apple") but alphabetical order ignoring case.
    QCOMPARE(order,
             (QStringList {QStringLiteral("sea"), QStringLiteral("apple"), QStringLiteral("Bird"),
                           QStringLiteral("moon")}));
}

void TestDreamSymbols::progressReachesTheEnd()
{
    std::vector<journal::JournalRecord> entries;
    // 1234 entries, one a day, each holding the keyword.
    for (int i = 0; i < 1234; ++i)
        entries.push_back({i + 1, QDate(2020, 1, 1).addDays(i), {}, QStringLiteral("cat")});
    QList<int> seen;
    const journal::SymbolTally tally = journal::countSymbols(entries, {QStringLiteral("cat")},
                                                             nullptr, [&](int done, int total) {
                                                                 QCOMPARE(total, 1234);
                                                                 seen << done;
                                                             });
    // Progress comes in batches: at least 10 and at most 120 calls for 1234 entries, not one per
    // entry.
    QVERIFY(seen.size() >= 10 && seen.size() <= 120);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    // The final call reports every entry done.
    QCOMPARE(seen.last(), 1234);
    QCOMPARE(tally.symbols.front().entries, 1234);
}

void TestDreamSymbols::cancelling()
{
    std::vector<journal::JournalRecord> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({i + 1, QDate(2020, 1, 1), {}, QStringLiteral("cat and sea")});

    // Set before the count: nothing is counted.
    std::atomic_bool stop {true};
    // With stop already set, nothing is counted and the tally says it was cancelled.
    journal::SymbolTally tally = journal::countSymbols(entries, {QStringLiteral("cat")}, &stop);
    QVERIFY(tally.cancelled);
    QVERIFY(tally.symbols.empty());

    // Set while counting (here from the progress call): the count stops at the next
    // entry and hands back no partial result.
    stop = false;
    int last = 0;
    tally = journal::countSymbols(entries, {QStringLiteral("cat")}, &stop, [&](int done, int) {
        last = done;
        if (done >= 1000)
            stop = true;
    });
    QVERIFY(tally.cancelled);
    QVERIFY(tally.symbols.empty());
    // A progress call lands exactly on 1000, and no further call comes once stop is set there.
    QCOMPARE(last, 1000);

    // Through the whole job, stopped before the entries are read.
    journalfixture::makeJournal(journalPath(), generatedEntries(10, 9));
    makeLibrary(kLibrary);
    stop = true;
    // The whole job checks stop too and reports cancelled without producing a result.
    QVERIFY(journal::countJournalSymbols(journalPath(), libraryPath(), {}, &stop).cancelled);
}

void TestDreamSymbols::emptyStores()
{
    // A journal with no entries still holds a library to search, and its keywords are still
    // reported as searched.
    journalfixture::makeJournal(journalPath());
    makeLibrary(kLibrary);
    journal::SymbolTally tally = journal::countJournalSymbols(journalPath(), libraryPath(), {});
    QCOMPARE(tally.entriesCounted, 0);
    QCOMPARE(tally.keywordsSearched, int(kLibrary.size()));
    QVERIFY(tally.symbols.empty());

    journalfixture::makeJournal(journalPath(), generatedEntries(10, 4));
    // An empty library: all 10 entries are counted and no symbol can be found.
    makeLibrary({});
    tally = journal::countJournalSymbols(journalPath(), libraryPath(), {});
    QCOMPARE(tally.entriesCounted, 10);
    QCOMPARE(tally.keywordsSearched, 0);
    QVERIFY(tally.symbols.empty());

    // A library that cannot be read is an error, not an empty library.
    QFile::remove(libraryPath());
    // Any exception derived from std::exception satisfies the check.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             journal::countJournalSymbols(journalPath(), libraryPath(), {}));
}

// The count needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestDreamSymbols)
#include "tst_dreamsymbols.moc"
