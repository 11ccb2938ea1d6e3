// Find in Journal without windows: the query's words, which entries hold every word
// (in the name or the text, case ignored, apostrophes as typed or typographic), the hit
// ranges to mark, the index kept current by saves and deletions, and the searcher off
// the caller's thread where the latest query wins.

#include "journal/journalentries.h"
#include "journal/journalsearch.h"

#include "data/store.h"
#include "journalfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lune;
using namespace lune::journal;
using Ranges = std::vector<keywords::TextRange>;
using Ids = std::vector<qint64>;

// Declaring these vector types lets a QTest column or a QVariant hold them. Ids is the column type
// in find_data, and the declaration is needed before initTestCase can register both types.
Q_DECLARE_METATYPE(Ranges)
Q_DECLARE_METATYPE(Ids)

namespace {

// Fills in one record whose date's day is its id. For example, id 7 gives 7 January 2020. The
// tests here compare only ids, names and texts.
JournalRecord record(qint64 id, const QString &name, const QString &text)
{
    JournalRecord r;
    r.id = id;
    r.date = QDate(2020, 1, int(id));
    r.name = name;
    r.text = text;
    return r;
}

// A small journal whose entries each show one rule.
std::vector<JournalRecord> fixtureEntries()
{
    // The ids are 1 to 5 and 7, with 6 left out. That lets findWithin name an id the index lacks,
    // and lets indexFollowsChanges add 6 between 5 and 7. Entry 3 holds the typographic apostrophe
    // and an upper case word, entry 4 accents and a sharp s, entry 5 an emoji, and entry 7 a line
    // feed and a tab.
    return {
        record(1, QStringLiteral("Flying over the sea"), QStringLiteral("I flew above the waves.")),
        record(2, QStringLiteral("Anna's party"), QStringLiteral("We danced until dawn.")),
        record(3, QStringLiteral("The house"), QStringLiteral("Anna’s brother opened the DOOR.")),
        record(4, QStringLiteral("ÉCOLE"), QStringLiteral("Une Straße, a street in Köln.")),
        record(5, QStringLiteral("Ghost"), QStringLiteral("Nothing here. Water fell 🐍 twice.")),
        record(7, QStringLiteral("Waterfall"), QStringLiteral("Rain\nand\tthunder.")),
    };
}

// Turns each range into "start+length" joined by single spaces, so a whole list compares as one
// string, such as "4+3 16+3". An empty list joins to an empty string, which QString's equality
// treats as equal to a null QString in the "no match" rows.
QString rangesText(const Ranges &ranges)
{
    QStringList parts;
    for (const keywords::TextRange &r : ranges)
        parts << QStringLiteral("%1+%2").arg(r.start).arg(r.length);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs the slots in the order they are declared. initTestCase comes first, then query
// words, matching in the index, hit ranges, index updates, and last the searcher that runs off the
// caller's thread.
class TestJournalSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void words_data();
    void words();
    void refinement_data();
    void refinement();

    void find_data();
    void find();
    void findWithin();
    void foundAtEveryPlace_data();
    void foundAtEveryPlace();

    void hits_data();
    void hits();

    void indexFollowsChanges();
    void indexReadFromStore();

    void searcherAnswersLatestOnly();
    void searcherReusesEarlierResults();
    void searcherFollowsNewIndex();
    void cancelledSearchNeverArrives();
    void indexReadInTheBackground();
};

void TestJournalSearch::initTestCase()
{
    // The declarations above only name the types. Runtime registration is also needed so QVariant
    // and signals can carry them by type id, including signals that cross threads.
    qRegisterMetaType<Ranges>();
    qRegisterMetaType<Ids>();
}

void TestJournalSearch::words_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // A query with no words, whether null or only white space, gives an empty list, not a list
    // holding one empty word.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("white space only") << QStringLiteral(" \t\n ") << QStringList();
    QTest::newRow("one word") << QStringLiteral("Sea") << QStringList {QStringLiteral("sea")};
    QTest::newRow("spaces around and between")
        << QStringLiteral("  Flying   SEA ")
        << QStringList {QStringLiteral("flying"), QStringLiteral("sea")};
    // The no-break space separates words just like the tab and the line feed.
    QTest::newRow("tab, line feed, no-break space")
        << QStringLiteral("a\tb\nc\u00a0d")
        << QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                        QStringLiteral("d")};
    // Words that differ only in case count as one, and the kept word is lower case.
    QTest::newRow("repeats in any case dropped")
        << QStringLiteral("door DOOR Door") << QStringList {QStringLiteral("door")};
    QTest::newRow("typewriter apostrophe")
        << QStringLiteral("Anna's") << QStringList {QStringLiteral("anna's")};
    // The typographic apostrophe comes out as the typewriter one, so both spellings give the same
    // word.
    QTest::newRow("typographic apostrophe")
        << QStringLiteral("Anna’s") << QStringList {QStringLiteral("anna's")};
    QTest::newRow("modifier letter apostrophe")
        << QStringLiteral("Annaʼs") << QStringList {QStringLiteral("anna's")};
    // Lowering the case also works past ASCII, turning É into é while ö stays ö.
    QTest::newRow("letters beyond ASCII")
        << QStringLiteral("ÉCOLE Köln")
        << QStringList {QStringLiteral("école"), QStringLiteral("köln")};
}

void TestJournalSearch::words()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // Order follows the query, as the "Flying SEA" row shows: repeats are dropped but the
    // remaining words are not sorted.
    QCOMPARE(searchWords(query), expected);
}

void TestJournalSearch::refinement_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("refines");

    // The rows show the rule. A query refines a base when every base word lies inside some query
    // word, as "sea" lies inside "sean". An empty base is refined by anything, while dropping a
    // letter or a word never refines.
    QTest::newRow("a letter typed") << QStringLiteral("wat") << QStringLiteral("wa") << true;
    QTest::newRow("a word added") << QStringLiteral("sea door") << QStringLiteral("sea") << true;
    QTest::newRow("a letter inside") << QStringLiteral("sean") << QStringLiteral("sea") << true;
    QTest::newRow("a letter removed") << QStringLiteral("wa") << QStringLiteral("wat") << false;
    QTest::newRow("another word") << QStringLiteral("sea") << QStringLiteral("door") << false;
    QTest::newRow("a word dropped") << QStringLiteral("sea") << QStringLiteral("sea door") << false;
    QTest::newRow("case only") << QStringLiteral("SEA") << QStringLiteral("sea") << true;
    QTest::newRow("nothing before") << QStringLiteral("sea") << QString() << true;
}

void TestJournalSearch::refinement()
{
    QFETCH(QString, query);
    QFETCH(QString, base);
    QFETCH(bool, refines);
    // The namespace is needed here because QFETCH declared a local bool named refines. That local
    // hides the free function of the same name.
    QCOMPARE(journal::refines(searchWords(query), searchWords(base)), refines);
}

void TestJournalSearch::find_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<Ids>("expected");

    // An entry is found only when every query word occurs somewhere in its name or its text. The
    // ids come back in ascending order.
    QTest::newRow("word in the name only") << QStringLiteral("flying") << Ids {1};
    QTest::newRow("word in the text only") << QStringLiteral("dawn") << Ids {2};
    // Entry 7 matches through its name "Waterfall" and entry 5 through "Water fell" in its text.
    QTest::newRow("word in name of one, text of another") << QStringLiteral("water") << Ids {5, 7};
    QTest::newRow("two words, one in each field") << QStringLiteral("party dawn") << Ids {2};
    QTest::newRow("two words, both in the text") << QStringLiteral("flew waves") << Ids {1};
    QTest::newRow("two words, one found nowhere") << QStringLiteral("party sea") << Ids {};
    QTest::newRow("order of words does not matter") << QStringLiteral("dawn PARTY") << Ids {2};
    QTest::newRow("upper case query") << QStringLiteral("FLEW") << Ids {1};
    QTest::newRow("upper case text") << QStringLiteral("door") << Ids {3};
    QTest::newRow("mixed case") << QStringLiteral("wAtEr") << Ids {5, 7};
    // Words match anywhere inside a word, here inside "house".
    QTest::newRow("inside a word") << QStringLiteral("ouse") << Ids {3};
    QTest::newRow("accented capitals") << QStringLiteral("école") << Ids {4};
    // The ß in the query matches the ß in the text once both sides are lowered.
    QTest::newRow("sharp s and umlaut") << QStringLiteral("STRAßE köln") << Ids {4};
    QTest::newRow("apostrophe typed, both kinds stored") << QStringLiteral("anna's") << Ids {2, 3};
    QTest::newRow("typographic apostrophe typed") << QStringLiteral("Anna’s") << Ids {2, 3};
    // The apostrophe is kept as a character, so "annas" matches neither Anna entry.
    QTest::newRow("apostrophe is not a space") << QStringLiteral("annas") << Ids {};
    QTest::newRow("emoji") << QStringLiteral("🐍") << Ids {5};
    QTest::newRow("text after a line feed and a tab") << QStringLiteral("and thunder") << Ids {7};
    // Entry 5's name ends in "st" and its text begins "Nothing". Finding nothing here shows the
    // name and text are never searched as one joined string.
    QTest::newRow("never across name and text") << QStringLiteral("stnothing") << Ids {};
    QTest::newRow("no match") << QStringLiteral("zebra") << Ids {};
    // With no words, every entry in the index matches.
    QTest::newRow("no words: everything") << QStringLiteral("  ") << Ids {1, 2, 3, 4, 5, 7};
}

void TestJournalSearch::find()
{
    QFETCH(QString, query);
    QFETCH(Ids, expected);
    // A fresh index for each row, so no row sees changes from another.
    const SearchIndex index(fixtureEntries());
    QCOMPARE(index.find(searchWords(query)), expected);
}

// The second argument limits the search to the listed candidates, and the third is asked whether
// to stop.
void TestJournalSearch::findWithin()
{
    const SearchIndex index(fixtureEntries());
    const Ids within {2, 5, 6, 9};
    // Only the candidates are looked at; ids not in the index are skipped.
    QCOMPARE(index.find(searchWords(QStringLiteral("e")), &within), (Ids {2, 5}));
    QCOMPARE(index.find(searchWords(QStringLiteral("water")), &within), (Ids {5}));
    const Ids none;
    // An empty candidate list finds nothing, while a null pointer means the whole index.
    QCOMPARE(index.find(searchWords(QStringLiteral("e")), &none), Ids {});
    // Asked to stop: the search gives up.
    const Ids stopped = index.find(searchWords(QStringLiteral("e")), nullptr, [] { return true; });
    QVERIFY(stopped.size() < std::size_t(index.size()));
}

// A word at every place of texts of many lengths, in texts kept a byte a unit and in
// texts that need two (an emoji in the name), and words that differ only at one end.
void TestJournalSearch::foundAtEveryPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("bytes, one letter") << "Dream"
                                       << "q";
    QTest::newRow("bytes, two letters") << "Dream"
                                        << "qz";
    QTest::newRow("bytes, long word") << "Dream"
                                      << "quizzically";
    QTest::newRow("wide, one letter") << "Dream 🌙"
                                      << "q";
    QTest::newRow("wide, two letters") << "Dream 🌙"
                                       << "qz";
    QTest::newRow("wide, long word") << "Dream 🌙"
                                     << "quizzically";
    QTest::newRow("wide word, wide text") << "Dream 🌙"
                                          << "q🐍z";
}

void TestJournalSearch::foundAtEveryPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, word);
    // The filler has no q and no z. So only the inserted word can put a q-word into a text, and a
    // near miss never contains the word by chance.
    const QString filler = QStringLiteral("abcdefghijklmnoprstuvwxy");
    std::vector<JournalRecord> entries;
    Ids expected;
    qint64 id = 0;
    // Lengths 0 to 70, with the word placed at every position from 0 to the end. A length of L
    // gives L + 1 positions, 2556 positions in all.
    for (int length = 0; length <= 70; ++length) {
        QString base;
        for (int i = 0; i < length; ++i)
            base += filler[i % filler.size()];
        for (int at = 0; at <= length; ++at) {
            // The word itself, and near misses: its first, a middle or its last unit
            // changed.
            QString text = base;
            text.insert(at, word);
            // The id grows before each push, so ids start at 1 and rise in push order. That
            // matches the ascending order find returns.
            entries.push_back(record(++id, name, text));
            expected.push_back(id);
            QString wrongFirst = word;
            // For a one-letter word this replaces the whole word. For "q🐍z" it replaces only the
            // first unit.
            wrongFirst[0] = QLatin1Char('a');
            text = base;
            text.insert(at, wrongFirst);
            entries.push_back(record(++id, name, text));
            // The middle unit is changed only when the word has more than two units. With two
            // units the middle index, 2 / 2 = 1, is the last unit, which the next case already
            // covers.
            if (word.size() > 2) {
                QString wrongMiddle = word;
                wrongMiddle[word.size() / 2] = QLatin1Char('a');
                text = base;
                text.insert(at, wrongMiddle);
                entries.push_back(record(++id, name, text));
            }
            if (word.size() > 1) {
                QString wrongLast = word;
                wrongLast[wrongLast.size() - 1] = QLatin1Char('a');
                text = base;
                text.insert(at, wrongLast);
                entries.push_back(record(++id, name, text));
            }
        }
    }
    const SearchIndex index(entries);
    // Only the entries holding the exact word are expected. For "q" that means one of every two
    // entries, since each position pushes the word and one near miss.
    QCOMPARE(index.find(searchWords(word)), expected);
}

void TestJournalSearch::hits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // "The sea and the " is 16 units, so "SEA" starts at 16. The comma and space then put "Sea" at
    // 21.
    QTest::newRow("every occurrence, any case")
        << QStringLiteral("The sea and the SEA, Sea.") << QStringLiteral("sea")
        << QStringLiteral("4+3 16+3 21+3");
    QTest::newRow("inside words") << QStringLiteral("seashore overseas") << QStringLiteral("sea")
                                  << QStringLiteral("0+3 13+3");
    QTest::newRow("several words, in text order")
        << QStringLiteral("door by the sea") << QStringLiteral("sea door")
        << QStringLiteral("0+4 12+3");
    // "water" covers 0+5 and "melon" 5+5. Because they touch, they become one range, 0+10.
    QTest::newRow("touching hits of two words joined")
        << QStringLiteral("watermelon") << QStringLiteral("water melon") << QStringLiteral("0+10");
    // "suns" covers 0 to 4 and "shine" 3 to 8. Their overlap joins them into 0+8.
    QTest::newRow("overlapping hits of two words joined")
        << QStringLiteral("sunshine") << QStringLiteral("suns shine") << QStringLiteral("0+8");
    // "fall" at 7+4 lies inside "waterfall" at 2+9, so only the outer range remains.
    QTest::newRow("a word inside another word's hit")
        << QStringLiteral("a waterfall") << QStringLiteral("fall waterfall")
        << QStringLiteral("2+9");
    // "aa" is found at 0, 1 and 2 in "aaaa", and those overlapping hits join into 0+4. The hit at
    // 7 stands apart.
    QTest::newRow("overlapping hits of one word joined")
        << QStringLiteral("aaaa b aa") << QStringLiteral("aa") << QStringLiteral("0+4 7+2");
    QTest::newRow("typographic apostrophe in the text")
        << QStringLiteral("Anna’s cat") << QStringLiteral("anna's") << QStringLiteral("0+6");
    QTest::newRow("typewriter apostrophe in the text")
        << QStringLiteral("Anna's cat") << QStringLiteral("Anna’s") << QStringLiteral("0+6");
    QTest::newRow("accented capitals")
        << QStringLiteral("L'ÉCOLE") << QStringLiteral("école") << QStringLiteral("2+5");
    // Positions count UTF-16 units. The first 🐍 takes 2 and 3, and after " b " the second starts
    // at 7.
    QTest::newRow("emoji counts two units")
        << QStringLiteral("a 🐍 b 🐍") << QStringLiteral("🐍") << QStringLiteral("2+2 7+2");
    // The line feed is unit 3 and the paragraph separator unit 7, so "two" starts at 4 and "water"
    // at 8. The ranges come in text order, not query order.
    QTest::newRow("positions across lines")
        << QStringLiteral("one\ntwo\u2029water") << QStringLiteral("water two")
        << QStringLiteral("4+3 8+5");
    QTest::newRow("no match") << QStringLiteral("The sea") << QStringLiteral("door") << QString();
    // A query with no words marks nothing, even though every entry would match it in find.
    QTest::newRow("no words") << QStringLiteral("The sea") << QStringLiteral(" ") << QString();
}

void TestJournalSearch::hits()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    const Ranges ranges = searchHits(text, searchWords(query));
    // The ranges are compared as a single formatted string. The loop below then checks that each
    // one lies inside the text.
    QCOMPARE(rangesText(ranges), expected);
    // Every range covers text that is one of the words, or joins hits of them.
    for (const keywords::TextRange &r : ranges)
        QVERIFY(r.start >= 0 && r.end() <= text.size());
}

void TestJournalSearch::indexFollowsChanges()
{
    // The fixture has six entries.
    SearchIndex index(fixtureEntries());
    QCOMPARE(index.size(), 6);
    const QStringList door = searchWords(QStringLiteral("door"));
    QCOMPARE(index.find(door), Ids {3});

    // Replaced: the old text is no longer found, the new one is.
    index.put(3, QStringLiteral("The house"), QStringLiteral("A window."));
    // Putting an id that is already there replaces that entry, so the size stays at 6.
    QCOMPARE(index.size(), 6);
    QCOMPARE(index.find(door), Ids {});
    QCOMPARE(index.find(searchWords(QStringLiteral("window"))), Ids {3});

    // Added in id order, found like the others.
    index.put(6, QStringLiteral("Red DOOR"), QStringLiteral("x"));
    QVERIFY(index.contains(6));
    QCOMPARE(index.find(door), Ids {6});
    // Id 6 lands between 5 and 7 in the results, even though it was put last.
    QCOMPARE(index.find(searchWords(QString())), (Ids {1, 2, 3, 4, 5, 6, 7}));

    index.remove(6);
    // Removing a missing id leaves the size and contents as they were.
    index.remove(42); // not there: nothing happens
    QVERIFY(!index.contains(6));
    QCOMPARE(index.size(), 6);
    // After the removal, "door" is found nowhere, since entry 3's door was already replaced.
    QCOMPARE(index.find(door), Ids {});
}

void TestJournalSearch::indexReadFromStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Ids are given as 0 in the rows. The finds below show the read entries get ids 1 to 3 in the
    // order the rows are listed, not by date: the 2010 entry, listed third, is found as 3.
    const QString path = dir.filePath(data::kJournalFile);
    journalfixture::makeJournal(
        path,
        {{0, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("I flew over the Sea.")},
         {0, 2012, 1, 1, QStringLiteral("Sea"), QStringLiteral("Waves.")},
         {0, 2010, 5, 5, QStringLiteral("Falling"), QStringLiteral("Anna’s door.")}});
    const SearchIndex index = SearchIndex::read(path);
    QCOMPARE(index.size(), 3);
    QCOMPARE(index.find(searchWords(QStringLiteral("sea"))), (Ids {1, 2}));
    // The stored text has the typographic apostrophe, while the query types the plain one and
    // upper case.
    QCOMPARE(index.find(searchWords(QStringLiteral("anna's DOOR"))), Ids {3});

    // A file that is not a store: the store's error, not an empty index.
    const QString bad = dir.filePath(QStringLiteral("bad.dll"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A file of 4096 'x' bytes, which the store cannot open as its own format.
    f.write(QByteArray(4096, 'x'));
    f.close();
    QVERIFY_THROWS_EXCEPTION(data::DbError, SearchIndex::read(bad));
}

// Three queries one after another, without the event loop between: only the last one's
// result ever arrives.
void TestJournalSearch::searcherAnswersLatestOnly()
{
    JournalSearch search;
    search.setIndex(SearchIndex(fixtureEntries()));
    QSignalSpy spy(&search, &JournalSearch::found);
    // The three searches are made with no event loop between them, so none can deliver before the
    // next one replaces it.
    search.search(QStringLiteral("w"));
    search.search(QStringLiteral("wa"));
    search.search(QStringLiteral("wat"));
    // QTRY_COMPARE spins the event loop until the queued result arrives.
    QTRY_COMPARE(spy.count(), 1);
    // Waiting for the worker to go idle and then spinning the loop a little longer gives any stale
    // result the chance to arrive. The count must still be 1.
    search.waitForIdle();
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
    const auto result = spy.at(0).at(0).value<SearchResult>();
    QCOMPARE(result.query, QStringLiteral("wat"));
    QCOMPARE(result.words, QStringList {QStringLiteral("wat")});
    // "wat" occurs in "Water" (entry 5) and "Waterfall" (entry 7). total is the number of entries
    // searched.
    QCOMPARE(*result.ids, (Ids {5, 7}));
    QCOMPARE(result.total, 6);

    // A result comes on the searcher's thread.
    bool onThread = false;
    // The lambda records whether the found signal reaches it on the application's main thread,
    // where the searcher object was made.
    connect(&search, &JournalSearch::found, this,
            [&onThread] { onThread = QThread::currentThread() == qApp->thread(); });
    search.search(QStringLiteral("dawn"));
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(onThread);
    QCOMPARE(*spy.at(1).at(0).value<SearchResult>().ids, Ids {2});
}

// A query that extends an earlier one looks only at what that one found: an entry the
// earlier result left out is never found again, which shows the earlier result was used.
void TestJournalSearch::searcherReusesEarlierResults()
{
    JournalSearch search;
    search.setIndex(SearchIndex(fixtureEntries()));
    // searchNow returns its result directly instead of through the found signal.
    const SearchResult wa = search.searchNow(QStringLiteral("wa"));
    // "wa" occurs in "waves" (entry 1), "Water" (entry 5) and "Waterfall" (entry 7).
    QCOMPARE(*wa.ids, (Ids {1, 5, 7}));
    const SearchResult again = search.searchNow(QStringLiteral("WA"));
    // "WA" lowers to the same words as "wa", so the shared ids object itself is handed back. The
    // pointers compare equal.
    QCOMPARE(again.ids.get(), wa.ids.get()); // the same result, not searched again

    const SearchResult water = search.searchNow(QStringLiteral("water"));
    QCOMPARE(*water.ids, (Ids {5, 7}));
    // "water rain" refines "water", so only entries 5 and 7 are looked at. "rain" is only in entry
    // 7.
    const SearchResult twoWords = search.searchNow(QStringLiteral("water rain"));
    QCOMPARE(*twoWords.ids, Ids {7});
    // Going back a letter is not a refinement: searched in full.
    QCOMPARE(*search.searchNow(QStringLiteral("w")).ids, (Ids {1, 2, 5, 7}));
}

void TestJournalSearch::searcherFollowsNewIndex()
{
    JournalSearch search;
    search.setIndex(SearchIndex(fixtureEntries()));
    QSignalSpy spy(&search, &JournalSearch::found);
    search.search(QStringLiteral("door"));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(*spy.at(0).at(0).value<SearchResult>().ids, Ids {3});

    // A saved entry: the index changes, the same query runs again on it, and nothing
    // remembered from the old index is used.
    SearchIndex changed = search.index();
    changed.put(1, QStringLiteral("Flying"), QStringLiteral("A blue door."));
    search.setIndex(std::move(changed));
    // Setting the index runs the last query again and emits a second found.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(*spy.at(1).at(0).value<SearchResult>().ids, (Ids {1, 3}));
    // A direct search after the change also sees entry 1's new text, so the cached "door" result
    // was dropped with the old index.
    QCOMPARE(*search.searchNow(QStringLiteral("door")).ids, (Ids {1, 3}));
}

void TestJournalSearch::cancelledSearchNeverArrives()
{
    JournalSearch search;
    search.setIndex(SearchIndex(fixtureEntries()));
    QSignalSpy spy(&search, &JournalSearch::found);
    search.search(QStringLiteral("sea"));
    // Cancelling right after asking, before the event loop runs, must suppress the result.
    search.cancel();
    search.waitForIdle();
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
    // Nor does a new index start the cancelled query again.
    search.setIndex(SearchIndex(fixtureEntries()));
    search.waitForIdle();
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

// The index read on the searcher's thread: only the latest read is set, a cancelled
// one never is, and a store that cannot be read says why.
void TestJournalSearch::indexReadInTheBackground()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString two = dir.filePath(QStringLiteral("two.dll"));
    const QString three = dir.filePath(QStringLiteral("three.dll"));
    journalfixture::makeJournal(two,
                                {{0, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("Sea.")},
                                 {0, 2012, 1, 1, QStringLiteral("Sea"), QStringLiteral("Waves.")}});
    journalfixture::makeJournal(
        three,
        {{0, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("Sea.")},
         {0, 2012, 1, 1, QStringLiteral("Sea"), QStringLiteral("Waves.")},
         {0, 2013, 1, 1, QStringLiteral("Sea again"), QStringLiteral("Sand.")}});

    JournalSearch search;
    QSignalSpy read(&search, &JournalSearch::indexRead);
    QSignalSpy failed(&search, &JournalSearch::readFailed);
    QSignalSpy found(&search, &JournalSearch::found);
    // One result arrives for this query before any read is asked for.
    search.search(QStringLiteral("sea")); // asked before any index: runs once it is read
    QTRY_COMPARE(found.count(), 1);
    search.readIndex(two);
    // Two reads with no event loop between them. Only the second, three-entry store may become the
    // index.
    search.readIndex(three);
    QVERIFY(search.reading());
    // Right after asking, the read has not been set yet: either there is no index or it is empty.
    QVERIFY(!search.hasIndex() || search.index().size() == 0);
    QTRY_COMPARE(read.count(), 1);
    QVERIFY(!search.reading());
    QCOMPARE(search.index().size(), 3);
    // The latest query ran again on the new index.
    QTRY_COMPARE(found.count(), 2);
    // Every entry holds "Sea", so ids 1 to 3 all come back on the new index.
    QCOMPARE(*found.at(1).at(0).value<SearchResult>().ids, (Ids {1, 2, 3}));

    search.readIndex(two);
    // Cancelling clears the reading flag at once. The waits below confirm the two-entry read never
    // replaces the three-entry index.
    search.cancelRead();
    QVERIFY(!search.reading());
    search.waitForIdle();
    QTest::qWait(20);
    QCOMPARE(read.count(), 1);
    QCOMPARE(search.index().size(), 3);

    const QString bad = dir.filePath(QStringLiteral("bad.dll"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    search.readIndex(bad);
    QTRY_COMPARE(failed.count(), 1);
    // The failure signal carries the store's message as a string. QVERIFY2 prints that message if
    // the check fails.
    QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("not a database")),
             qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(read.count(), 1);
    // A failed read emits no indexRead.
    QCOMPARE(search.index().size(), 3); // the index read before stays
}

// Builds a main with a non-GUI application. Its event loop is what the QTRY macros and the
// cross-thread signals need.
QTEST_GUILESS_MAIN(TestJournalSearch)
#include "tst_journalsearch.moc"
