#pragma once
// The Inner Dreams Number: a name's consonants summed and reduced to one
// number (1 to 9, 11 or 22; 0 when no letter counts), and the texts shown
// for it. Pure functions without state.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace lune {

inline const QString kInnerDreamsPrefix = QStringLiteral("Your Inner Dreams Number is: ");
inline const QString kInnerDreamsExplanation = QStringLiteral(
    "As the name suggests this number is associated with your personality or your nature. "
    "This signifies your comfort level in relationships and how much of yourself, you are "
    "willing to let others know about.");

// Value of one character of a name: the upper-case consonants of the basic
// Latin alphabet (Y included) count 1 to 9; everything else, lower case
// included, is worth 0.
int ConsonantValues(QChar c);

// Raw sum of the three names: each trimmed of leading and trailing spaces
// (spaces only; tabs stay), joined first, middle, last, and every character's
// value added. 64 bits wide, so no name length can overflow it.
qint64 InnerDreamsRawSum(const QString &first, const QString &middle, const QString &last);

// ReduceNumber of the raw sum.
int ComputeInnerDreamsNumber(const QString &first, const QString &middle, const QString &last);

// 11 and 22 stay as they are; any other sum is reduced by repeated digit sums
// to one digit. 0 stays 0 (as does anything below it, which no name yields).
int ReduceNumber(qint64 n);

// The paragraph of a reduced number; the empty text for any other value.
QString InnerDreamsText(int n);

// The whole text of the result window, lines separated by CR LF.
QString BuildInnerDreamsReport(int n);

// The date-of-birth lists: English month names, January first, and the years offered.
QStringList BirthMonthNames();
inline constexpr int kFirstBirthYear = 1900;
inline constexpr int kLastBirthYear = 2050;

// The message for a day that the month does not have, or the empty text when
// the date passes. Only day 29 to 31 can fail; every year divisible by 4 counts
// as a leap year, 1900 included. A month name the lists do not hold passes.
QString BirthDateProblem(const QString &month, int day, int year);

} // namespace lune
