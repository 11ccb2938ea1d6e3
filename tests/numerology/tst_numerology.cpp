// The Inner Dreams Number calculation and its texts, without windows.

#include "numerology/innerdreams.h"

#include <QHash>
#include <QTest>

#include <limits>

using namespace lune;

namespace {

// The three-step reduction for sums up to 32,767, written out digit by digit
// as a user would do it on paper: digit sum, then first + last digit twice.
int paperReduce(int n)
{
    // Sums of 11 and 22 come back unchanged only when they are the input itself. A digit sum of 11
    // is reduced further, so 29 gives 2+9 = 11 and then 1+1 = 2.
    if (n == 11 || n == 22)
        return n;
    // s1 is the plain digit sum. For any n up to 32,767 it is at most 38 (from 29,999), so it
    // always has one or two digits.
    int s1 = 0;
    for (const QChar d : QString::number(n))
        s1 += d.digitValue();
    // Adds the first and last digit of a two-digit value and returns any other value untouched.
    // Calling it on a number that is already one digit therefore changes nothing.
    auto firstPlusLast = [](int v) {
        const QString digits = QString::number(v);
        if (digits.size() != 2)
            return v;
        return digits.front().digitValue() + digits.back().digitValue();
    };
    // Two passes are enough for this range. The digit sum is at most 38, one pass gives at most 11
    // (3+8 or 2+9), and a second pass gives one digit, e.g. 19 -> 10 -> 1.
    return firstPlusLast(firstPlusLast(s1));
}

// The fixed paragraph every report places between the number line and the number's own text. The
// report tests build their expected strings from it, so it must match the program's text exactly.
const QString kExplanation = QStringLiteral(
    "As the name suggests this number is associated with your personality or your nature. "
    "This signifies your comfort level in relationships and how much of yourself, you are "
    "willing to let others know about.");

} // namespace

// Calls the calculation functions directly, with no widgets: letter values, name sums, reduction,
// report layout, paragraph texts and birth date checks.
class TestNumerology : public QObject
{
    Q_OBJECT

private slots:
    void letterValues();

    void computeNumber_data();
    void computeNumber();

    void reduceNumber_data();
    void reduceNumber();
    void reduceNumberKeepsEverySmallSum();

    void longNames_data();
    void longNames();

    void reportForNumber();
    void reportForZero();

    void paragraphs_data();
    void paragraphs();
    void noParagraphForOtherValues();

    void birthDates_data();
    void birthDates();
};

void TestNumerology::letterValues()
{
    // Builds the expected values from rows indexed by worth. Row 0 is skipped because the loop
    // starts at 1, so any letter not listed here is expected to be worth 0.
    const QHash<QChar, int> table = [] {
        const char *const byValue[10]
            = {"", "JS", "BKT", "CL", "DMV", "NW", "FX", "GPY", "HQZ", "R"};
        QHash<QChar, int> t;
        for (int v = 1; v <= 9; ++v)
            for (const char *p = byValue[v]; *p; ++p)
                t.insert(QChar::fromLatin1(*p), v);
        return t;
    }();
    // The rows hold 2+3+2+3+2+2+3+3+1 = 21 letters. A letter listed in two rows would replace its
    // first entry and leave fewer than 21 keys.
    QCOMPARE(table.size(), 21);
    // Every UTF-16 code unit: only the 21 upper-case consonants count.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar ch {char16_t(u)};
        // table.value(ch, 0) gives 0 for every code unit outside the table, so lower case, vowels,
        // digits, punctuation and non-Latin letters must all be worth 0. The loop stops at the
        // first code unit that differs.
        if (ConsonantValues(ch) != table.value(ch, 0))
            QFAIL(qPrintable(QStringLiteral("U+%1 is worth %2, expected %3")
                                 .arg(u, 4, 16, QLatin1Char('0'))
                                 .arg(ConsonantValues(ch))
                                 .arg(table.value(ch, 0))));
    }
    // Spot checks: the same letter in lower case counts nothing, and Y is valued as a consonant.
    QCOMPARE(ConsonantValues(QLatin1Char('S')), 1);
    QCOMPARE(ConsonantValues(QLatin1Char('s')), 0);
    QCOMPARE(ConsonantValues(QLatin1Char('Y')), 7);
}

void TestNumerology::computeNumber_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("expected");

    // JOHN is J1 + H8 + N5 = 14 and SMITH is S1 + M4 + T2 + H8 = 15, which gives the 29 named in
    // this row.
    QTest::newRow("JOHN SMITH: 29 -> 11 -> 2") << "JOHN"
                                               << ""
                                               << "SMITH" << 2;
    QTest::newRow("ADAM LEE: 11 stays") << "ADAM"
                                        << ""
                                        << "LEE" << 11;
    QTest::newRow("ADAM KING: 22 stays") << "ADAM"
                                         << ""
                                         << "KING" << 22;
    QTest::newRow("JANE DOE: 10 -> 1") << "JANE"
                                       << ""
                                       << "DOE" << 1;
    // M4 + R9 + Y7 = 20, N5 + N5 = 10 and L3 = 3 make 33. Only 11 and 22 are kept, so 33 reduces
    // to 6.
    QTest::newRow("MARY ANN LEE: 33 -> 6") << "MARY"
                                           << "ANN"
                                           << "LEE" << 6;
    QTest::newRow("vowels only") << "AIOU"
                                 << ""
                                 << "EA" << 0;
    QTest::newRow("lower case counts nothing") << "john"
                                               << ""
                                               << "smith" << 0;
    // Only the capitals J, H, S and T count: 1 + 8 + 1 + 2 = 12.
    QTest::newRow("mixed case counts capitals only: 12 -> 3") << "JoHn"
                                                              << ""
                                                              << "SmiTh" << 3;
    QTest::newRow("blank inside a box") << "MARY ANN"
                                        << ""
                                        << "LEE" << 6;
    QTest::newRow("blanks around every box") << "  JOHN "
                                             << "   "
                                             << " SMITH  " << 2;
    QTest::newRow("tabs stay and count 0") << "\tJOHN"
                                           << "\t"
                                           << "SMITH\t" << 2;
    QTest::newRow("Y is worth 7: ZZ Y = 23 -> 5") << "ZZ"
                                                  << ""
                                                  << "Y" << 5;
    // J1 + S1 + B2 = 4. Ignoring the middle box would give 3, so this row fails if the middle name
    // is skipped.
    QTest::newRow("middle name counts") << "J"
                                        << "S"
                                        << "B" << 4;
    QTest::newRow("digits and punctuation count 0") << "J0HN-5"
                                                    << ""
                                                    << "SMITH." << 2;
    // É, Ж and Ñ count 0, which leaves M4 + L3 + N5 = 12 -> 3.
    QTest::newRow("accented and non-Latin count 0")
        << QStringLiteral("\u00c9MILE") << QStringLiteral("\u0416") << QStringLiteral("N\u00d1")
        << 3;
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << 0;
}

void TestNumerology::computeNumber()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(int, expected);
    // One call both sums the three boxes and reduces the total.
    QCOMPARE(ComputeInnerDreamsNumber(first, middle, last), expected);
}

void TestNumerology::reduceNumber_data()
{
    // The sum column is qint64, so rows beyond the 16-bit and 32-bit ranges reach ReduceNumber
    // without being cut.
    QTest::addColumn<qint64>("sum");
    QTest::addColumn<int>("expected");

    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("single digits stay") << qint64(7) << 7;
    QTest::newRow("10 -> 1") << qint64(10) << 1;
    QTest::newRow("11 stays") << qint64(11) << 11;
    QTest::newRow("22 stays") << qint64(22) << 22;
    QTest::newRow("29 -> 11 -> 2") << qint64(29) << 2;
    QTest::newRow("38 -> 11 -> 2") << qint64(38) << 2;
    QTest::newRow("199 -> 19 -> 10 -> 1") << qint64(199) << 1;
    QTest::newRow("589 -> 22 -> 4") << qint64(589) << 4;
    QTest::newRow("9999 -> 36 -> 9") << qint64(9999) << 9;
    QTest::newRow("32767 -> 25 -> 7") << qint64(32767) << 7;
    QTest::newRow("32768 -> 26 -> 8") << qint64(32768) << 8;
    QTest::newRow("65547 (11 past 16 bits) -> 27 -> 9") << qint64(65547) << 9;
    // A digit sum of 99 needs two more reductions. Sums this large lie outside the range that
    // paperReduce is checked against.
    QTest::newRow("99999999999 -> 99 -> 18 -> 9") << qint64(99999999999) << 9;
    // The digit sum of 9,223,372,036,854,775,807 is 88.
    QTest::newRow("largest 64-bit sum: 88 -> 16 -> 7") << std::numeric_limits<qint64>::max() << 7;
}

void TestNumerology::reduceNumber()
{
    QFETCH(qint64, sum);
    QFETCH(int, expected);
    QCOMPARE(ReduceNumber(sum), expected);
}

// Compares ReduceNumber with paperReduce for every sum from 0 to 32,767. It fails at the first
// difference and prints both results.
void TestNumerology::reduceNumberKeepsEverySmallSum()
{
    for (int n = 0; n <= 32767; ++n) {
        if (ReduceNumber(n) != paperReduce(n))
            QFAIL(qPrintable(QStringLiteral("sum %1 reduces to %2, on paper %3")
                                 .arg(n)
                                 .arg(ReduceNumber(n))
                                 .arg(paperReduce(n))));
    }
}

// Each row gives one long name with its raw consonant sum. These rows show that sums beyond 32,767
// are neither cut nor wrapped before reduction.
void TestNumerology::longNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expected");

    // Z is worth 8 and R is worth 9, so 4,000 Zs sum to 32,000 and 3,640 Rs sum to 32,760.
    QTest::newRow("4,000 Zs: 32,000 -> 5")
        << QString(4000, u'Z') << QString() << qint64(32000) << 5;
    QTest::newRow("3,640 Rs: 32,760, the most without overflow -> 9")
        << QString(3640, u'R') << QString() << qint64(32760) << 9;
    QTest::newRow("3,641 Rs: 32,769 -> 9")
        << QString(3641, u'R') << QString() << qint64(32769) << 9;
    QTest::newRow("5,000 Zs: 40,000 -> 4")
        << QString(5000, u'Z') << QString() << qint64(40000) << 4;
    QTest::newRow("7,283 Rs: 65,547, 11 if wrapped to 16 bits -> 9")
        << QString(7283, u'R') << QString() << qint64(65547) << 9;
    QTest::newRow("JOHN 2,000 times and SMITH 1,000 times: 43,000 -> 7")
        << QStringLiteral("JOHN").repeated(2000) << QStringLiteral("SMITH").repeated(1000)
        << qint64(43000) << 7;
    // 1,000,000 × 7 = 7,000,000, whose digit sum is already 7.
    QTest::newRow("a million Ys: 7,000,000 -> 7")
        << QString(1000000, u'Y') << QString() << qint64(7000000) << 7;
}

void TestNumerology::longNames()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(qint64, total);
    QFETCH(int, expected);
    // The unreduced total is checked first, so a wrong sum is reported separately from a wrong
    // reduction.
    QCOMPARE(InnerDreamsRawSum(first, QString(), last), total);
    QCOMPARE(ComputeInnerDreamsNumber(first, QString(), last), expected);
}

void TestNumerology::reportForNumber()
{
    // Layout of the report: number line, blank line, explanation, blank line, the number's text,
    // then four CR LF pairs.
    const QString expected = QStringLiteral("Your Inner Dreams Number is: 2\r\n\r\n") + kExplanation
        + QStringLiteral("\r\n\r\n") + InnerDreamsText(2) + QStringLiteral("\r\n\r\n\r\n\r\n");
    QCOMPARE(BuildInnerDreamsReport(2), expected);
    QVERIFY(InnerDreamsText(2).startsWith(
        QStringLiteral("You dream about having close relationships")));

    const QString eleven = BuildInnerDreamsReport(11);
    QVERIFY(
        eleven.startsWith(QStringLiteral("Your Inner Dreams Number is: 11\r\n\r\nAs the name")));
    QVERIFY(eleven.endsWith(InnerDreamsText(11) + QStringLiteral("\r\n\r\n\r\n\r\n")));
    // Line ends are CR LF pairs only.
    QCOMPARE(eleven.count(QLatin1Char('\n')), 8);
    // Two pairs after the number line, two after the explanation and four at the end make 8. Equal
    // counts of CR, LF and CR LF mean there is no lone CR or LF, so neither the explanation nor
    // the text contains line ends.
    QCOMPARE(eleven.count(QLatin1Char('\r')), 8);
    QCOMPARE(eleven.count(QLatin1String("\r\n")), 8);
}

void TestNumerology::reportForZero()
{
    // Zero has no text, so after the explanation come the two pairs before the text and the four
    // after it, six in all.
    const QString expected = QStringLiteral("Your Inner Dreams Number is: 0\r\n\r\n") + kExplanation
        + QStringLiteral("\r\n\r\n\r\n\r\n\r\n\r\n");
    QCOMPARE(BuildInnerDreamsReport(0), expected);
}

void TestNumerology::paragraphs_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("firstSentence");

    QTest::newRow("1") << 1 << "Great feeling of importance is what you love.";
    QTest::newRow("2") << 2
                       << "You dream about having close relationships with your friends and other "
                          "people nearby.";
    QTest::newRow("3") << 3 << "All forms of art are you dream roles.";
    QTest::newRow("4") << 4
                       << "You visualize of being someone rock-solid whom everyone can depend on.";
    QTest::newRow("5") << 5
                       << "You would love to be totally free and unreserved by responsibility.";
    QTest::newRow("6") << 6 << "You love your family and relations.";
    QTest::newRow("7")
        << 7
        << "You love to grab all opportunities you get to read and shut yourself away "
           "from the worldly distractions.";
    QTest::newRow("8") << 8
                       << "Your vision is success in the business or political world, of power and "
                          "control of large material undertakings.";
    QTest::newRow("9") << 9 << "You are kind and compassionate.";
    QTest::newRow("11")
        << 11
        << "You have the dream of casting the light of illumination; being the true "
           "idealist.";
    QTest::newRow("22") << 22
                        << "You have big dreams of being the pioneer behind something truly "
                           "monumental.";
}

void TestNumerology::paragraphs()
{
    QFETCH(int, number);
    QFETCH(QString, firstSentence);
    const QString text = InnerDreamsText(number);
    // Each text must be one paragraph of 296 to 396 characters, so an empty, cut or doubled
    // paragraph fails. On failure the text or its length is printed.
    QVERIFY2(text.startsWith(firstSentence + QLatin1Char(' ')), qPrintable(text));
    QVERIFY2(text.size() >= 296 && text.size() <= 396, qPrintable(QString::number(text.size())));
    QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
            && !text.contains(QLatin1Char('\t')));
    QVERIFY(text.endsWith(QLatin1Char('.')));
    QCOMPARE(text, text.trimmed());
    // Plain text: printable ASCII only.
    for (const QChar c : text)
        QVERIFY(c.unicode() >= 0x20 && c.unicode() < 0x7f);
    // Every paragraph is its own.
    for (int other : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 22})
        if (other != number)
            QVERIFY(InnerDreamsText(other) != text);
    // In the full report the text must sit between two blank-line pairs, so it is inserted
    // unchanged.
    QVERIFY(BuildInnerDreamsReport(number).contains(QStringLiteral("\r\n\r\n") + text
                                                    + QStringLiteral("\r\n\r\n")));
}

void TestNumerology::noParagraphForOtherValues()
{
    // Only 1 to 9, 11 and 22 have texts. Zero, 10, master-like 33 and 44, and negative values all
    // get an empty string.
    for (int n : {0, 10, 12, 21, 23, 33, 44, -1})
        QVERIFY2(InnerDreamsText(n).isEmpty(), qPrintable(QString::number(n)));
}

void TestNumerology::birthDates_data()
{
    // BirthDateProblem returns an empty string when the date is accepted, and otherwise one of the
    // two messages below.
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("message");

    const QString february = QStringLiteral("Please Enter Correct Date Or Month!");
    // This message differs from February's only by the blank before the exclamation mark, so the
    // comparison tells the two checks apart.
    const QString shortMonth = QStringLiteral("Please Enter Correct Date Or Month !");
    QTest::newRow("29 February 1904") << "February" << 29 << 1904 << "";
    // 1900 is accepted as a leap year, so the February check uses divisibility by 4 alone.
    QTest::newRow("29 February 1900: divisible by 4") << "February" << 29 << 1900 << "";
    QTest::newRow("29 February 1905") << "February" << 29 << 1905 << february;
    QTest::newRow("28 February 1905") << "February" << 28 << 1905 << "";
    QTest::newRow("30 February 1904") << "February" << 30 << 1904 << february;
    QTest::newRow("31 February 2000") << "February" << 31 << 2000 << february;
    QTest::newRow("31 April") << "April" << 31 << 1950 << shortMonth;
    QTest::newRow("31 June") << "June" << 31 << 1950 << shortMonth;
    QTest::newRow("31 September") << "September" << 31 << 1950 << shortMonth;
    QTest::newRow("31 November") << "November" << 31 << 1950 << shortMonth;
    QTest::newRow("30 November") << "November" << 30 << 1950 << "";
    QTest::newRow("31 May") << "May" << 31 << 1950 << "";
    QTest::newRow("31 December 2050") << "December" << 31 << 2050 << "";
    // Month names must match exactly. "february" is not treated as February, so day 30 passes with
    // no message.
    QTest::newRow("month names are exact: february") << "february" << 30 << 1950 << "";
}

void TestNumerology::birthDates()
{
    QFETCH(QString, month);
    QFETCH(int, day);
    QFETCH(int, year);
    QFETCH(QString, message);
    QCOMPARE(BirthDateProblem(month, day, year), message);
    // The month list is checked on every row: twelve names, from January to December.
    QCOMPARE(BirthMonthNames().size(), 12);
    QCOMPARE(BirthMonthNames().front(), QStringLiteral("January"));
    QCOMPARE(BirthMonthNames().back(), QStringLiteral("December"));
}

// Runs the tests under a QCoreApplication, so no display or widgets are needed.
QTEST_GUILESS_MAIN(TestNumerology)
#include "tst_numerology.moc"
