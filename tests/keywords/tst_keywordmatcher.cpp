// The keyword search without widgets: the whole-word rule one keyword at a time, and
// the one-pass matcher against it on the analysis examples and on many generated
// texts and keyword lists.

#include "keywords/keywordmatcher.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lune::keywords;

namespace {

using Ranges = std::vector<TextRange>;

// Each range becomes "start+length" and the ranges are joined by single spaces, so {14,3},{23,3}
// gives "14+3 23+3". No ranges gives the empty string, which is how the rows below expect "not
// found".
QString show(const Ranges &ranges)
{
    QStringList out;
    for (const TextRange &r : ranges)
        out << QStringLiteral("%1+%2").arg(r.start).arg(r.length);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Data-driven QtTest: each slot ending in _data builds named rows, and QtTest runs the slot of the
// same name once per row, where QFETCH reads that row's columns.
class TestKeywordMatcher : public QObject
{
    Q_OBJECT

private slots:
    void wholeWords_data();
    void wholeWords();
    void matcherAgreesOnExamples_data();
    void matcherAgreesOnExamples();
    void repeatedKeywordsShareResults();
    void emptyKeywordIsNeverFound();
    void generatedTextsAgree_data();
    void generatedTextsAgree();
    void foldingKeepsLength();
    void keywordKeys_data();
    void keywordKeys();
};

// keywordOccurrences: the analysis's search for one keyword.
void TestKeywordMatcher::wholeWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    // found is the expected show() text, with start and length counted in UTF-16 code units.
    QTest::addColumn<QString>("found");

    QTest::newRow("cat twice") << "I saw a black cat. The cat ran."
                               << "cat"
                               << "14+3 23+3";
    QTest::newRow("dog absent") << "I saw a black cat. The cat ran."
                                << "dog"
                                << "";
    // The match at 0 is rejected because a letter ('i') follows it.
    QTest::newRow("fly not in Flying") << "Flying high."
                                       << "fly"
                                       << "";
    QTest::newRow("FLYING finds Flying") << "Flying high."
                                         << "FLYING"
                                         << "0+6";
    // "butterfly" holds "fly" at its end, but a letter comes before it, so only the two
    // free-standing forms are found.
    QTest::newRow("Fly and FLY found") << "Fly, FLY away; butterfly."
                                       << "fly"
                                       << "0+3 5+3";
    QTest::newRow("position 0") << "Cat."
                                << "cat"
                                << "0+3";
    QTest::newRow("end of text") << "a cat"
                                 << "CAT"
                                 << "2+3";
    QTest::newRow("whole text") << "cat"
                                << "cat"
                                << "0+3";
    QTest::newRow("empty text") << ""
                                << "cat"
                                << "";
    // Digits count as word characters, so "cat9" and "9cat" are rejected and only the last cat
    // (10+3) remains.
    QTest::newRow("digit joins the word") << "cat9 9cat cat"
                                          << "cat"
                                          << "10+3";
    QTest::newRow("underscore separates") << "cat_cat"
                                          << "cat"
                                          << "0+3 4+3";
    QTest::newRow("apostrophe separates") << "the cat's toy"
                                          << "cat"
                                          << "4+3";
    QTest::newRow("keyword with apostrophe") << "at mother's house"
                                             << "Mother's House"
                                             << "3+14";
    // The keyword's single space must meet a single space: the second phrase, with two spaces, is
    // not found.
    QTest::newRow("phrase") << "A black cat, black  cat."
                            << "black cat"
                            << "2+9";
    // The search goes on after the end of a match. After 0+3 it starts at 3, so the next "a a" is
    // found at 4 and not at 2.
    QTest::newRow("no overlap") << "a a a a"
                                << "a a"
                                << "0+3 4+3";
    // "aa" at 0 has a following 'a' and at 1 a preceding 'a', so both are rejected; only the
    // separate word at 4 is found.
    QTest::newRow("overlap skipped in word") << "aaa aa"
                                             << "aa"
                                             << "4+2";
    QTest::newRow("later whole word after a part") << "cats cat"
                                                   << "cat"
                                                   << "5+3";
    // The check looks at the text's neighbours and not at the keyword's edges. "(cat)" at 7
    // follows the letter 'x', so it is rejected even though the keyword begins with '('.
    QTest::newRow("punctuation keyword") << "(cat) x(cat)"
                                         << "(cat)"
                                         << "0+5";
    // "cat." at 5 is followed by the letter 'c' and is rejected. At 9 it follows '.' and ends the
    // text, so it is found.
    QTest::newRow("keyword ends in a stop") << "cat. cat.cat."
                                            << "cat."
                                            << "0+4 9+4";
    QTest::newRow("accented letters") << "ÉTÉ été"
                                      << "été"
                                      << "0+3 4+3";
    // A non-ASCII letter joins the word too, so "caté" does not hold cat and only 5+3 is found.
    QTest::newRow("accent joins the word") << "caté cat"
                                           << "cat"
                                           << "5+3";
    // Case folding keeps ß as one letter and does not expand it to "ss", so STRASSE is never equal
    // to straße.
    QTest::newRow("sharp s stays one letter") << "Straße STRASSE"
                                              << "straße"
                                              << "0+6";
    // Capital Σ, final ς and medial σ all fold alike, so each of the three spellings matches
    // "οδοσ".
    QTest::newRow("greek sigma forms") << "ΟΔΟΣ οδος οδοσ"
                                       << "οδοσ"
                                       << "0+4 5+4 10+4";
    // U+2029 is a word break like a blank, but the next row shows it does not stand for the
    // keyword's space.
    QTest::newRow("paragraph break separates") << QStringLiteral("cat\u2029cat") << "cat"
                                               << "0+3 4+3";
    QTest::newRow("no phrase over a paragraph break")
        << QStringLiteral("black\u2029cat") << "black cat"
        << "";
    // "77" is one word made of digits, so the single-digit keyword matches only the two lone 7s.
    QTest::newRow("number keyword") << "7 77 7"
                                    << "7"
                                    << "0+1 5+1";
    // Letters and digits beyond 16 bits (two code units each) join the word too.
    QTest::newRow("mathematical letter after") << QStringLiteral("a cat\U0001D400 ran") << "cat"
                                               << "";
    // U+1D400 takes two code units, so cat at 2 is rejected as it follows a letter, and the lone
    // cat is at 6.
    QTest::newRow("mathematical letter before") << QStringLiteral("\U0001D400cat cat") << "cat"
                                                << "6+3";
    // Positions: cat 0-2, the wide digit 3-4, blank 5, cat at 6.
    QTest::newRow("mathematical digit after") << QStringLiteral("cat\U0001D7CF cat") << "cat"
                                              << "6+3";
    // The Adlam letter takes units 3-4, then the comma and blank, so the free cat is at 7.
    QTest::newRow("Adlam letter after") << QStringLiteral("cat\U0001E922, cat") << "cat"
                                        << "7+3";
    QTest::newRow("Osage letter before") << QStringLiteral("\U000104B0cat") << "cat"
                                         << "";
    // The two Deseret capitals take four units, so moon starts after the blank at 5.
    QTest::newRow("Deseret letters join") << QStringLiteral("\U00010400\U00010401 moon") << "moon"
                                          << "5+4";
    // An emoji is not a letter: "cat" at 0 and at 8 (after emoji 3-4, blank 5, emoji 6-7) are both
    // found.
    QTest::newRow("emoji separates") << QStringLiteral("cat\U0001F319 \U0001F319cat") << "cat"
                                     << "0+3 8+3";
    // The small Deseret letters U+10428 and U+10429 fold to the same forms as the keyword's
    // capitals, so the first word matches 0+4. The second occurrence is followed by U+10402, a
    // letter, and is rejected.
    QTest::newRow("keyword of wide letters")
        << QStringLiteral("\U00010428\U00010429 \U00010400\U00010401\U00010402")
        << QStringLiteral("\U00010400\U00010401") << "0+4";
    // The first phrase follows a wide letter and the second precedes one, so only the phrase at 24
    // stands alone.
    QTest::newRow("wide letters around a phrase")
        << QStringLiteral("\U0001D400black cat black cat\U0001D400 black cat") << "black cat"
        << "24+9";
    // A high surrogate with no low surrogate after it counts as a separator, so cat at 0 is found,
    // and cat at 5 after the blank.
    QTest::newRow("lone surrogate separates") << QStringLiteral("cat") + QChar(0xD835) + " cat"
                                              << "cat"
                                              << "0+3 5+3";
}

// Every row checks two ways: the reference search for one keyword, and a matcher built from that
// keyword alone. Its find() returns one range list per keyword, so [0] is this keyword's list.
void TestKeywordMatcher::wholeWords()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(QString, found);
    QCOMPARE(show(keywordOccurrences(text, keyword)), found);
    // The one-pass matcher gives the same.
    const KeywordMatcher matcher({keyword});
    QCOMPARE(show(matcher.find(text)[0]), found);
}

void TestKeywordMatcher::matcherAgreesOnExamples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");
    // found holds one show() string per keyword, in the order of the keywords list.
    QTest::addColumn<QStringList>("found"); // per keyword

    QTest::newRow("cat and dog") << "I saw a black cat. The cat ran." << QStringList {"cat", "dog"}
                                 << QStringList {"14+3 23+3", ""};
    // Matches of different keywords may overlap: the phrase and its own words are each reported.
    // Only one keyword's own matches never overlap.
    QTest::newRow("phrase and its words")
        << "The black cat sat." << QStringList {"black cat", "cat", "black", "the black cat sat"}
        << QStringList {"4+9", "10+3", "4+5", "0+17"};
    // No keyword hides another that shares its prefix: "fly" and "flying" each find their own
    // word, and "f" finds nothing since every f-word goes on with a letter.
    QTest::newRow("prefix keywords")
        << "flying fly fl flies" << QStringList {"fly", "flying", "fl", "f", "flies"}
        << QStringList {"7+3", "0+6", "11+2", "", "14+5"};
    QTest::newRow("empty text") << "" << QStringList {"cat", "dog"} << QStringList {"", ""};
    // With no keywords, find() returns an empty list, so the loop in the test never runs.
    QTest::newRow("no keywords") << "cat" << QStringList {} << QStringList {};
    // Positions count wide characters as two units. "moon" at 13 follows U+1E900 and is rejected.
    // The lone U+104B0 is found at 25+2, and "sun" at 28 is rejected for the wide digit after it.
    QTest::newRow("letters beyond 16 bits join words")
        << QStringLiteral("a cat\U0001D400 ran, \U0001E900moon moon \U000104B0 sun\U0001D7CF sun")
        << QStringList {"cat", "ran", "moon", "sun", QStringLiteral("\U000104B0")}
        << QStringList {"", "8+3", "20+4", "34+3", "25+2"};
    QTest::newRow("accented keywords in any case")
        << QStringLiteral("\u00c9TOILE, \u00e9toile et \u00c9toile.")
        << QStringList {QStringLiteral("\u00e9toile"), QStringLiteral("\u00c9TOILE")}
        << QStringList {"0+6 8+6 18+6", "0+6 8+6 18+6"};
}

void TestKeywordMatcher::matcherAgreesOnExamples()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, found);
    const KeywordMatcher matcher(keywords);
    const auto result = matcher.find(text);
    // The size is checked first so that indexing result by k below stays inside the vector.
    QCOMPARE(int(result.size()), int(keywords.size()));
    for (int k = 0; k < keywords.size(); ++k)
        QCOMPARE(show(result[std::size_t(k)]), found[k]);
}

void TestKeywordMatcher::repeatedKeywordsShareResults()
{
    // Three spellings of one keyword are kept as separate entries. Each gets the full list of its
    // occurrences, at the same index it had in the input.
    const KeywordMatcher matcher({"Moon", "sun", "MOON", "moon"});
    const auto result = matcher.find(QStringLiteral("moon, Sun and MOON"));
    QCOMPARE(show(result[0]), QStringLiteral("0+4 14+4"));
    QCOMPARE(show(result[1]), QStringLiteral("6+3"));
    QCOMPARE(show(result[2]), QStringLiteral("0+4 14+4"));
    QCOMPARE(show(result[3]), QStringLiteral("0+4 14+4"));
}

// An empty keyword would be "found" at the same place again and again: never found.
void TestKeywordMatcher::emptyKeywordIsNeverFound()
{
    // findWholeWord returns -1 for "not found" here.
    QCOMPARE(findWholeWord(u"a  b", u"", 0), -1);
    QVERIFY(keywordOccurrences(u"a  b", u"").empty());
    // An empty keyword beside a real one gets no ranges and does not disturb the other: "b" is
    // still found at 3.
    const KeywordMatcher matcher({"", "b"});
    const auto result = matcher.find(u"a  b");
    QVERIFY(result[0].empty());
    QCOMPARE(show(result[1]), QStringLiteral("3+1"));
}

void TestKeywordMatcher::generatedTextsAgree_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("keywords");
    for (quint32 seed = 1; seed <= 60; ++seed) {
        // Every third seed gets 400 words. The others get (seed % 7) * 13 + 2 words, so seed 7
        // gives 2, seed 1 gives 15 and seed 6 gives 80. The keyword count is 5 + (seed % 11) * 9,
        // so seed 1 gives 14 and seed 10 gives 95.
        const int words = seed % 3 == 0 ? 400 : int(seed % 7) * 13 + 2;
        QTest::addRow("seed %u", seed) << seed << words << int(5 + seed % 11 * 9);
    }
}

// Texts and keyword lists drawn from a small vocabulary, so that keywords occur often,
// inside other words, in phrases, across punctuation and digits and in every case.
void TestKeywordMatcher::generatedTextsAgree()
{
    QFETCH(quint32, seed);
    QFETCH(int, words);
    QFETCH(int, keywords);
    // A seeded generator makes each row draw the same text and the same keywords on every run, so
    // a failing seed can be run again.
    QRandomGenerator rng(seed);
    // The vocabulary mixes words that hold one another (cat/cats, fly/butterfly), words with
    // digits, apostrophes and hyphens, letters whose case folding is irregular, and characters
    // beyond 16 bits, among them an emoji that is no letter.
    const QStringList vocabulary = {
        "a",
        "aa",
        "cat",
        "cats",
        "black",
        "fly",
        "flying",
        "butterfly",
        "sea",
        "seas",
        "moon",
        "mother's",
        "house",
        "r2d2",
        "7",
        "77",
        "été",
        "ÉTÉ",
        "straße",
        "οδος",
        "ΟΔΟΣ",
        "ς",
        "K",
        "ſun",
        "sun",
        "x-ray",
        "re-do",
        "don't",
        "i",
        "İ",
        "ǅ",
        "ǆ",
        QStringLiteral("\U0001F319moon"),
        QStringLiteral("\U00010400"),
        QStringLiteral("\U00010428"),
        QStringLiteral("cat\U0001D400"),
        QStringLiteral("\U0001D400"),
        QStringLiteral("\U0001E900"),
        QStringLiteral("\U0001E922"),
        QStringLiteral("\U000104B0sun"),
        QStringLiteral("\U0001D7CF"),
        QStringLiteral("\U0001F319"),
    };
    // The blank is listed three times so it comes up most often. "" and "9" glue two words into
    // one, while U+2029, the no-break space, tab and newline test other breaks.
    const QStringList separators = {" ",
                                    " ",
                                    " ",
                                    "  ",
                                    ", ",
                                    ". ",
                                    "-",
                                    "'",
                                    "_",
                                    "\t",
                                    "(",
                                    ")",
                                    "!",
                                    "9",
                                    "",
                                    QStringLiteral("\u2029"),
                                    QStringLiteral("\u00a0"),
                                    "\n"};
    // There are four equal choices: all capitals, all small, first code unit raised, or the word
    // left as it is.
    auto randomCase = [&rng](QString w) {
        switch (rng.bounded(4)) {
        case 0: return w.toUpper();
        case 1: return w.toLower();
        case 2:
            if (!w.isEmpty())
                w[0] = w[0].toUpper();
            return w;
        default: return w;
        }
    };
    QString text;
    // Each word is followed by one separator, so the text always ends with a separator, possibly
    // "".
    for (int i = 0; i < words; ++i) {
        text += randomCase(vocabulary[rng.bounded(int(vocabulary.size()))]);
        text += separators[rng.bounded(int(separators.size()))];
    }
    QStringList list;
    // The kinds come from 0..9: five in ten a cased word, two in ten a two-word phrase without
    // case changes, two in ten a slice of the text, and the rest (or a slice when the text is too
    // short) a word wrapped in separators.
    for (int k = 0; k < keywords; ++k) {
        const int kind = rng.bounded(10);
        if (kind < 5) { // a word
            list << randomCase(vocabulary[rng.bounded(int(vocabulary.size()))]);
        } else if (kind < 7) { // a phrase
            list << vocabulary[rng.bounded(int(vocabulary.size()))] + QLatin1Char(' ')
                    + vocabulary[rng.bounded(int(vocabulary.size()))];
        } else if (kind < 9 && text.size() > 4) { // a stretch of the text itself
            // Whole characters only: stored keywords are valid text.
            int start = rng.bounded(int(text.size()) - 2);
            int end = start + 1 + rng.bounded(qMin(12, int(text.size()) - start));
            // Moving both ends past a low surrogate keeps a surrogate pair from being cut. If end
            // sits on a low surrogate, its high half is already in the slice, so the low half is
            // taken too. Start can reach end this way, giving an empty keyword, which both
            // searches leave without ranges.
            if (text[start].isLowSurrogate())
                ++start;
            if (end < text.size() && text[end].isLowSurrogate())
                ++end;
            list << text.mid(start, end - start);
        } else { // punctuation around a word
            list << separators[rng.bounded(int(separators.size()))]
                    + vocabulary[rng.bounded(int(vocabulary.size()))]
                    + separators[rng.bounded(int(separators.size()))];
        }
    }

    const KeywordMatcher matcher(list);
    // The matcher's whole result is compared, keyword by keyword, with the reference search run
    // separately on each keyword.
    const auto fast = matcher.find(text);
    QCOMPARE(int(fast.size()), int(list.size()));
    int found = 0;
    for (int k = 0; k < list.size(); ++k) {
        const Ranges reference = keywordOccurrences(text, list[k]);
        found += int(reference.size());
        if (fast[std::size_t(k)] != reference)
            QFAIL(qPrintable(QStringLiteral("keyword \"%1\": matcher %2, reference %3")
                                 .arg(list[k], show(fast[std::size_t(k)]), show(reference))));
    }
    // Only the 400-word rows pass 100 (the others reach at most 80 words). For them, at least one
    // occurrence overall shows the comparison was not made between empty lists only.
    if (words > 100)
        QVERIFY(found > 0); // the case is not empty
}

void TestKeywordMatcher::foldingKeepsLength()
{
    // Straße is units 0-5 and ΟΔΟΣ is units 7-10. İ, ǅ and the Deseret capital follow, the last at
    // units 16-17.
    const QString text = QStringLiteral("Straße ΟΔΟΣ İ ǅ \U00010400 K ſ");
    const QString folded = foldedForMatching(text);
    // The folded text must keep the same UTF-16 length, so that a range found in the folded text
    // marks the same characters in the original.
    QCOMPARE(folded.size(), text.size());
    QCOMPARE(folded.left(6), QStringLiteral("straße"));
    // The Deseret capital U+10400 folds to its small form U+10428, still two units at the same
    // place.
    QCOMPARE(folded.mid(16, 2), QStringLiteral("\U00010428"));
}

// The key the keyword editor and the import compare keywords by: equal keys exactly
// where the matcher finds the one keyword wherever it finds the other.
void TestKeywordMatcher::keywordKeys_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("ASCII case") << "Moon"
                                << "MOON" << true;
    QTest::newRow("accented capitals")
        << QStringLiteral("\u00e9toile") << QStringLiteral("\u00c9TOILE") << true;
    QTest::newRow("Danish") << QStringLiteral("\u00c6r\u00f8") << QStringLiteral("\u00e6R\u00d8")
                            << true;
    QTest::newRow("Greek final sigma") << QStringLiteral("\u039f\u0394\u039f\u03a3")
                                       << QStringLiteral("\u03bf\u03b4\u03bf\u03c2") << true;
    QTest::newRow("Cyrillic") << QStringLiteral("\u041b\u0443\u043d\u0430")
                              << QStringLiteral("\u043b\u0423\u041d\u0410") << true;
    QTest::newRow("Deseret, beyond 16 bits")
        << QStringLiteral("\U00010400") << QStringLiteral("\U00010428") << true;
    QTest::newRow("Adlam, beyond 16 bits")
        << QStringLiteral("\U0001E900") << QStringLiteral("\U0001E922") << true;
    // The Kelvin sign U+212A folds to the plain letter k.
    QTest::newRow("Kelvin sign") << QStringLiteral("\u212a") << "k" << true;
    QTest::newRow("accent differs") << QStringLiteral("\u00e9toile") << "etoile" << false;
    QTest::newRow("sharp s is no ss") << QStringLiteral("stra\u00dfe") << "STRASSE" << false;
    QTest::newRow("blank differs") << "cat"
                                   << "cat " << false;
}

void TestKeywordMatcher::keywordKeys()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(keywordKey(a) == keywordKey(b), same);
    // The text "(b) a" puts each keyword alone between separators. With equal keys, both keywords
    // find both places: "(MOON) Moon" gives 1+4 and 7+4 for each. With different keys, each
    // keyword finds only its own place.
    const QString text = QStringLiteral("(") + b + QStringLiteral(") ") + a;
    const KeywordMatcher matcher({a, b});
    const auto found = matcher.find(text);
    QCOMPARE(found[0] == found[1], same);
    QCOMPARE(keywordOccurrences(text, a) == keywordOccurrences(text, b), same);
}

// Builds main() with a non-GUI application object, so the tests run without a display.
QTEST_GUILESS_MAIN(TestKeywordMatcher)
#include "tst_keywordmatcher.moc"
