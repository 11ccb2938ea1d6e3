/*
 * Turns three names into the Inner Dreams Number: each character gets a table value, and the
 * values of the trimmed, joined names are added in 64 bits and reduced by repeated digit sums. The
 * result picks a paragraph for the report. The birth-month list and the date check live here too,
 * though the number never uses the date.
 */
#include "innerdreams.h"

namespace lune {

// The table is indexed by the letter's distance from 'A'. Vowels hold 0 and Y holds 7, so 'B'
// gives kValues[1] = 2 and 'Y' gives kValues[24] = 7.
int ConsonantValues(QChar c)
{
    // Cyclic numbering A=1 .. I=9, J=1 .. R=9, S=1 .. Z=8, consonants only.
    static constexpr int kValues[26] = {
        0, 2, 3, 4, 0, 6, 7, 8, 0, // A B C D E F G H I
        1, 2, 3, 4, 5, 0, 7, 8, 9, // J K L M N O P Q R
        1, 2, 0, 4, 5, 6, 7, 8, // S T U V W X Y Z
    };
    const char16_t u = c.unicode();
    // Compares the UTF-16 code unit, so lower case, digits and accented letters all return 0, and
    // the index stays within 0 to 25.
    if (u < u'A' || u > u'Z')
        return 0;
    return kValues[u - u'A'];
}

// A name made of spaces, then ANN, then a tab, then a space comes back as ANN and the tab: the
// last space goes and the tab stops the scan. A name of spaces only comes back empty once begin
// meets end.
static QString trimSpaces(const QString &text)
{
    // Only the space character: tabs and other white space are part of the name.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

qint64 InnerDreamsRawSum(const QString &first, const QString &middle, const QString &last)
{
    const QString joined = trimSpaces(first) + trimSpaces(middle) + trimSpaces(last);
    qint64 sum = 0;
    for (const QChar c : joined)
        sum += ConsonantValues(c);
    return sum;
}

// Example: JOHN, an empty middle name, SMITH. J1 H8 N5 make 14 and S1 M4 T2 H8 make 15, so 29; 29
// reduces to 11 and, since that was reached by reducing, on to 2.
int ComputeInnerDreamsNumber(const QString &first, const QString &middle, const QString &last)
{
    return ReduceNumber(InnerDreamsRawSum(first, middle, last));
}

static qint64 digitSum(qint64 n)
{
    // Nonnegative input only: the loop never runs for 0, which gives 0.
    qint64 s = 0;
    for (; n > 0; n /= 10)
        s += n % 10;
    return s;
}

int ReduceNumber(qint64 n)
{
    // 0 for an empty or vowel-only name; InnerDreamsText has no paragraph for it.
    if (n <= 0)
        return 0;
    // Master numbers only when the sum itself is one; an 11 or 22 reached by
    // reducing is reduced further.
    if (n == 11 || n == 22)
        return int(n);
    // Example: 38 gives 11, then 2; a raw sum of exactly 22 was returned above.
    while (n > 9)
        n = digitSum(n);
    return int(n);
}

// Paragraphs for 1 to 9, 11 and 22, the only values ReduceNumber returns besides 0.
QString InnerDreamsText(int n)
{
    switch (n) {
    case 1:
        return QStringLiteral(
            "Great feeling of importance is what you love. You want to be known for your courage, "
            "your daring and ideas that are truly your own, a pioneer in whatever field you "
            "choose. "
            "People may first take you for aggressive and very sure of yourself, yet you are "
            "simply "
            "confident and will not be pushed around. Dynamic and in control, you are comfortable "
            "with who you are.");
    case 2:
        return QStringLiteral(
            "You dream about having close relationships with your friends and other people nearby. "
            "You are a good peacemaker, quiet and charming in a silent way, and people find you "
            "easy "
            "to get along with. You prefer to stay out of the limelight and let others shine. "
            "Patient and a good listener, you have a gift for making the people around you feel "
            "wanted.");
    case 3:
        return QStringLiteral(
            "All forms of art are you dream roles. You could excel in writing, acting, painting or "
            "music, and you long to express your inner feelings more freely and to enjoy life "
            "more. "
            "Charming and witty, you are the life of the crowd, glamorous, happy and liked by "
            "people wherever you go. Full of life and a true optimist, you want to be admired and "
            "appreciated.");
    case 4:
        return QStringLiteral(
            "You visualize of being someone rock-solid whom everyone can depend on. You are very "
            "organized, a meticulous planner who likes order and a steady, predictable rhythm to "
            "your days. Honest and trustworthy, you are reliable and practical in all you do, and "
            "others lean on you for it. You know the value of every penny you earn and never let "
            "it slip away lightly.");
    case 5:
        return QStringLiteral(
            "You would love to be totally free and unreserved by responsibility. You love "
            "travelling and meeting people of other cultures, and you live for adventure, always "
            "ready to take a risk. Your quick mind and infectious happy attitude make you "
            "stimulating company, and you keep imagining what might be accomplished. At times you "
            "may be irresponsible and a little self-indulgent.");
    case 6:
        return QStringLiteral(
            "You love your family and relations. You crave devotion from your children and a "
            "loving spouse, and you dream of a picture-perfect home life. You have a fine sense of "
            "justice and fairness, and your compassion helps you keep harmony among the people you "
            "love. Generous with your time and your heart, you are reliable and trustworthy, the "
            "one everyone can turn to.");
    case 7:
        return QStringLiteral(
            "You love to grab all opportunities you get to read and shut yourself away from the "
            "worldly distractions. Serious and intelligent, you seldom let people get very close, "
            "and you often feel different from the others around you. You are spiritually "
            "inclined, and you would gladly spend your whole life in the pursuit of knowledge and "
            "wisdom.");
    case 8:
        return QStringLiteral(
            "Your vision is success in the business or political world, of power and control of "
            "large material undertakings. You crave authority and the recognition of your "
            "executive skills. Confident, successful, strong and dynamic, you draw people in with "
            "your powerful personality, and they want to learn your ways and follow where you "
            "lead.");
    case 9:
        return QStringLiteral(
            "You are kind and compassionate. Creative and blessed with artistic talents, you carry "
            "yourself with an aristocratic and noble air, and people count on you for support and "
            "advice. Your taste is excellent. You may be sensitive and emotional, yet you stay in "
            "control of yourself whatever happens, and you would love to do a lot for humanity.");
    case 11:
        return QStringLiteral(
            "You have the dream of casting the light of illumination; being the true idealist. You "
            "may be silent and shy by nature, but a little effort brings out the best in you. You "
            "radiate warmth and draw people to you, and you like peace, keeping disturbances out "
            "of your life. Sensitive and charming, you are a wonderful listener whom others are "
            "glad to confide in.");
    case 22:
        return QStringLiteral(
            "You have big dreams of being the pioneer behind something truly monumental. You think "
            "and dream big, and you have what it takes to fulfil those dreams. Innovative yet "
            "simple at heart, you are responsible and efficient in all you take on. With a little "
            "perseverance and focus you can succeed at almost anything, for you are a true leader "
            "and a natural motivator.");
    // 0 and any other value give the empty text, which leaves an empty paragraph in the report.
    default: return QString();
    }
}

QString BuildInnerDreamsReport(int n)
{
    static const QString kBreak = QStringLiteral("\r\n\r\n");
    // For n = 2 the report is the prefix and 2, a blank line, the explanation, a blank line, the
    // paragraph, then two more breaks. The result window turns each CR LF back into a newline on
    // insert.
    return kInnerDreamsPrefix + QString::number(n) + kBreak + kInnerDreamsExplanation + kBreak
        + InnerDreamsText(n) + kBreak + kBreak;
}

QStringList BirthMonthNames()
{
    // BirthDateProblem compares against these exact spellings, so this list and that check must
    // change together.
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

QString BirthDateProblem(const QString &month, int day, int year)
{
    // Every fourth year counts as a leap year, 1900 included: February 29 passes in 1900 and 2000
    // and fails in 1901.
    const bool leap = year % 4 == 0;
    // February fails for days 30 and 31 in any year, and for 29 outside leap years; days 1 to 28
    // are never checked.
    if (month == QLatin1String("February") && (day == 30 || day == 31 || (day == 29 && !leap)))
        return QStringLiteral("Please Enter Correct Date Or Month!");
    const bool shortMonth = month == QLatin1String("April") || month == QLatin1String("June")
        || month == QLatin1String("September") || month == QLatin1String("November");
    // Only April, June, September and November fail here, and only with day 31; any other month,
    // or a name not in the list, passes.
    if (shortMonth && day == 31)
        return QStringLiteral("Please Enter Correct Date Or Month !");
    return QString();
}

} // namespace lune
