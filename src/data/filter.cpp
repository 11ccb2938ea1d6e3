/*
 * Parses a one-comparison filter text into a FilterCondition and reproduces the engine's equality
 * test for it, so that a filter run over cells in memory agrees with "column = ?" run by the
 * engine. parseFilter produces the condition. affinityOfDeclaredType and collationNamed turn a
 * column's declared type and collation name into enums. engineFindsEqual then passes both the cell
 * and the filter value through the column's affinity, using engine-like text-to-real and
 * text-to-integer readers, and compares them by type and collation. No state is shared between
 * calls.
 */
#include "filter.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace lune::data {

// The text flag wins over the number fields. A number that is not an integer binds as a double, so
// "1.5" binds 1.5 and "99999999999999999999" binds about 1e20.
QVariant FilterCondition::boundValue() const
{
    if (text)
        return QVariant(value);
    return integer ? QVariant(qlonglong(intValue)) : QVariant(realValue);
}

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// A small hand parser: a regular expression ran out of stack on long texts.
std::optional<FilterCondition> parseFilter(const QString &text)
{
    // p only moves forward, and every read checks p < end first, so an empty or all-blank text
    // fails at the field step.
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    const auto skipBlanks = [&] {
        while (p < end && p->isSpace())
            ++p;
    };

    FilterCondition filter;
    skipBlanks();
    // A bracketed field is taken verbatim up to the first ']', blanks and symbols included. "[My
    // Field] = 3" gives the field "My Field"; "[]" or a missing ']' is rejected.
    if (p < end && *p == u'[') {
        const QChar *start = ++p;
        while (p < end && *p != u']')
            ++p;
        if (p == end || p == start)
            return std::nullopt;
        filter.field = QString(start, p - start);
        ++p;
    } else {
        // A bare field must start with an ASCII letter or underscore, so "2x=1" is rejected.
        const QChar *start = p;
        if (p == end || !(isAsciiLetter(*p) || *p == u'_'))
            return std::nullopt;
        while (p < end && (isAsciiLetter(*p) || isAsciiDigit(*p) || *p == u'_'))
            ++p;
        filter.field = QString(start, p - start);
    }

    skipBlanks();
    if (p == end || *p != u'=')
        return std::nullopt;
    ++p;
    skipBlanks();

    if (p < end && *p == u'\'') {
        ++p;
        QString value;
        // The runs between apostrophes are appended, and a doubled apostrophe adds one apostrophe
        // and carries on. "'it''s'" yields it's.
        for (;;) {
            const QChar *run = p;
            while (p < end && *p != u'\'')
                ++p;
            value.append(run, p - run);
            if (p == end)
                return std::nullopt; // no closing apostrophe
            if (p + 1 < end && p[1] == u'\'') {
                value.append(u'\'');
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        filter.text = true;
        filter.value = value;
        // utf8 is kept so that engineFindsEqual compares the same bytes the engine is given.
        filter.utf8 = value.toUtf8();
    } else {
        // A number is an optional minus, at least one digit, then optionally '.' with at least one
        // digit. "-", "1." and ".5" are rejected, as is any plus sign or exponent.
        const QChar *start = p;
        if (p < end && *p == u'-')
            ++p;
        const QChar *digits = p;
        while (p < end && isAsciiDigit(*p))
            ++p;
        if (p == digits)
            return std::nullopt;
        bool fraction = false;
        if (p < end && *p == u'.') {
            const QChar *decimals = ++p;
            while (p < end && isAsciiDigit(*p))
                ++p;
            if (p == decimals)
                return std::nullopt;
            fraction = true;
        }
        const QString number(start, p - start);
        bool ok = false;
        // Only a text without a fraction that toLongLong accepts is an integer.
        // "9223372036854775808" overflows and falls through to a double; "2.0" stays real.
        if (!fraction) {
            filter.intValue = number.toLongLong(&ok);
            filter.integer = ok;
        }
        if (!filter.integer)
            filter.realValue = number.toDouble();
    }

    // Trailing blanks are allowed, but anything else, such as a second condition, rejects the
    // whole text.
    skipBlanks();
    if (p != end)
        return std::nullopt;
    return filter;
}

// The engine's rules for a declared type, in its order of precedence.
Affinity affinityOfDeclaredType(const char *declaredType)
{
    // A null or empty type has no affinity. A non-empty type that matches no rule gets Numeric;
    // for example "DATE".
    if (!declaredType || !*declaredType)
        return Affinity::None;
    quint32 h = 0;
    Affinity affinity = Affinity::Numeric;
    for (const char *z = declaredType; *z; ++z) {
        char c = *z;
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        // h holds the last four lower-cased characters, one per byte; older ones shift out. After
        // "varchar", h spells "char", which gives Text.
        h = (h << 8) + quint8(c);
        const auto is = [h](const char(&word)[5]) {
            return h
                == ((quint32(quint8(word[0])) << 24) | (quint32(quint8(word[1])) << 16)
                    | (quint32(quint8(word[2])) << 8) | quint32(quint8(word[3])));
        };
        if (is("char") || is("clob") || is("text")) {
            affinity = Affinity::Text;
        } else if (is("blob") && (affinity == Affinity::Numeric || affinity == Affinity::Real)) {
            affinity = Affinity::None;
        } else if ((is("real") || is("floa") || is("doub")) && affinity == Affinity::Numeric) {
            affinity = Affinity::Real;
        } else if ((h & 0x00FFFFFF)
                   == ((quint32('i') << 16) | (quint32('n') << 8) | quint32('t'))) {
            return Affinity::Integer;
        }
    }
    return affinity;
}

// Names are matched ignoring case with the engine's own stricmp; null and any other name give
// Binary.
Collation collationNamed(const char *name)
{
    if (name && sqlite3_stricmp(name, "NOCASE") == 0)
        return Collation::NoCase;
    if (name && sqlite3_stricmp(name, "RTRIM") == 0)
        return Collation::RTrim;
    return Collation::Binary;
}

namespace {

constexpr qint64 kLargestInt64 = std::numeric_limits<qint64>::max();

bool isEngineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The engine's text-to-real reading: true when the whole text (blanks around it
// allowed) is a number, with the value it computes.
bool engineTextToReal(const char *z, qsizetype length, double *result)
{
    const char *zEnd = z + length;
    int sign = 1;
    qint64 s = 0;
    int d = 0;
    int esign = 1;
    int e = 0;
    bool eValid = true;
    int nDigits = 0;
    *result = 0.0;

    while (z < zEnd && isEngineSpace(*z))
        ++z;
    if (z >= zEnd)
        return false;
    if (*z == '-') {
        sign = -1;
        ++z;
    } else if (*z == '+') {
        ++z;
    }
    // Leading zeros count as digits, so "0" and "000" are numbers.
    while (z < zEnd && z[0] == '0') {
        ++z;
        ++nDigits;
    }
    while (z < zEnd && isDigit(*z) && s < ((kLargestInt64 - 9) / 10)) {
        s = s * 10 + (*z - '0');
        ++z;
        ++nDigits;
    }
    while (z < zEnd && isDigit(*z)) {
        ++z;
        ++nDigits;
        ++d;
    }
    if (z < zEnd && *z == '.') {
        ++z;
        while (z < zEnd && isDigit(*z)) {
            if (s < ((kLargestInt64 - 9) / 10)) {
                s = s * 10 + (*z - '0');
                --d;
            }
            ++z;
            ++nDigits;
        }
    }
    if (z < zEnd && (*z == 'e' || *z == 'E')) {
        ++z;
        // An 'e' with no digits after it clears eValid: "1e" is not a number, though the value 1
        // is still stored.
        eValid = false;
        if (z < zEnd) {
            if (*z == '-') {
                esign = -1;
                ++z;
            } else if (*z == '+') {
                ++z;
            }
            while (z < zEnd && isDigit(*z)) {
                e = e < 10000 ? (e * 10 + (*z - '0')) : 10000;
                ++z;
                eValid = true;
            }
        }
    }
    while (z < zEnd && isEngineSpace(*z))
        ++z;

    e = (e * esign) + d;
    if (e < 0) {
        esign = -1;
        e *= -1;
    } else {
        esign = 1;
    }
    double value;
    if (s == 0) {
        value = sign < 0 ? -0.0 : 0.0;
    } else {
        // Powers of ten are moved into s while the result stays exact. "1500e-2" gives s=1500 and
        // e=-2; dividing twice leaves s=15 and e=0, exactly 15.
        while (e > 0) {
            if (esign > 0) {
                if (s >= (kLargestInt64 / 10))
                    break;
                s *= 10;
            } else {
                if (s % 10 != 0)
                    break;
                s /= 10;
            }
            --e;
        }
        s = sign < 0 ? -s : s;
        if (e == 0) {
            value = double(s);
        } else {
            long double scale = 1.0;
            // Exponents above 307 are split around a 1e308 factor. From 342 on, the result is zero
            // or infinity, signed by s.
            if (e > 307) {
                if (e < 342) {
                    while (e % 308) {
                        scale *= 1.0e+1L;
                        e -= 1;
                    }
                    if (esign < 0) {
                        value = double(s / scale);
                        value /= 1.0e+308;
                    } else {
                        value = double(s * scale);
                        value *= 1.0e+308;
                    }
                } else {
                    value = esign < 0 ? 0.0 * double(s)
                                      : std::numeric_limits<double>::infinity() * double(s);
                }
            } else {
                // The scale is built in long double from 10^(e mod 22) and then steps of 1e22.
                while (e % 22) {
                    scale *= 1.0e+1L;
                    e -= 1;
                }
                while (e > 0) {
                    scale *= 1.0e+22L;
                    e -= 22;
                }
                value = esign < 0 ? double(s / scale) : double(s * scale);
            }
        }
    }
    *result = value;
    // The value is stored even on false. True needs the whole text read, at least one digit and a
    // complete exponent: "  12  " is true, "12abc" and "." are false.
    return z == zEnd && nDigits > 0 && eValid;
}

// The engine's text-to-integer reading: true when the text (leading blanks
// allowed) is an integer that fits 64 bits.
bool engineTextToInteger(const char *z, qsizetype length, qint64 *result)
{
    const char *zEnd = z + length;
    bool negative = false;
    while (z < zEnd && isEngineSpace(*z))
        ++z;
    if (z < zEnd) {
        if (*z == '-') {
            negative = true;
            ++z;
        } else if (*z == '+') {
            ++z;
        }
    }
    const char *start = z;
    while (z < zEnd && *z == '0')
        ++z;
    quint64 u = 0;
    qsizetype i = 0;
    char c = 0;
    for (; z + i < zEnd && (c = z[i]) >= '0' && c <= '9'; ++i)
        u = u * 10 + quint64(c - '0');
    // Anything after the digits, more than 19 significant digits, or no digits at all (not even
    // zeros, as in "-") fails. "0" passes because its zero moved z past start.
    if ((z + i < zEnd) || (i == 0 && start == z) || i > 19)
        return false;
    if (i == 19) {
        // 19 digits: fits only below 2^63 (or exactly 2^63 when negative).
        const char *limit = "9223372036854775808";
        // The digit strings have equal length, so comparing them bytewise orders them numerically.
        const int order = std::memcmp(z, limit, 19);
        if (order > 0 || (order == 0 && !negative))
            return false;
        if (order == 0) {
            *result = std::numeric_limits<qint64>::min();
            return true;
        }
    }
    *result = negative ? -qint64(u) : qint64(u);
    return true;
}

// A comparison operand after the engine's affinity step.
struct Operand
{
    EngineValue::Type type = EngineValue::Null;
    qint64 i = 0;
    double r = 0;
    QByteArray text; // text or blob bytes
};

// Text and blob bytes are wrapped by fromRawData without copying, so the cell's bytes must stay
// valid while the operand is in use. A null pointer becomes an empty array.
Operand operandOf(const EngineValue &value)
{
    Operand o;
    o.type = value.type;
    o.i = value.i;
    o.r = value.r;
    if (value.type == EngineValue::Text || value.type == EngineValue::Blob)
        o.text = QByteArray::fromRawData(value.bytes ? value.bytes : "", value.size);
    return o;
}

// Only text changes. Text that reads as a whole number in 64 bits becomes Integer, other numeric
// text becomes Real, and anything else stays text.
void applyNumeric(Operand &o)
{
    if (o.type != EngineValue::Text)
        return;
    double real = 0;
    if (!engineTextToReal(o.text.constData(), o.text.size(), &real))
        return;
    qint64 integer = 0;
    if (engineTextToInteger(o.text.constData(), o.text.size(), &integer)) {
        o.type = EngineValue::Integer;
        o.i = integer;
    } else {
        o.type = EngineValue::Real;
        o.r = real;
    }
}

void applyText(Operand &o)
{
    if (o.type == EngineValue::Integer) {
        o.text = QByteArray::number(o.i);
        o.type = EngineValue::Text;
    } else if (o.type == EngineValue::Real) {
        char buffer[64];
        // The real is formatted with the engine's own printf rather than Qt's, so the digits
        // follow the engine's formatting.
        sqlite3_snprintf(int(sizeof buffer), buffer, "%!.15g", o.r);
        o.text = QByteArray(buffer);
        o.type = EngineValue::Text;
    }
}

// NOCASE folds ASCII letters only, and stops at a NUL like the engine's.
int compareNoCase(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    qsizetype k = 0;
    for (; k < n && a[k] != 0 && fold(a[k]) == fold(b[k]); ++k) { }
    if (k < n) {
        const int r = int(quint8(fold(a[k]))) - int(quint8(fold(b[k])));
        if (r != 0)
            return r;
    }
    return int(a.size() - b.size());
}

int compareBinary(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int r = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    return r != 0 ? r : int(a.size() - b.size());
}

QByteArray withoutTrailingBlanks(const QByteArray &a)
{
    qsizetype n = a.size();
    // Only spaces are trimmed for RTRIM, not tabs or newlines.
    while (n > 0 && a[n - 1] == ' ')
        --n;
    return a.left(n);
}

bool textEqual(const QByteArray &a, const QByteArray &b, Collation collation)
{
    switch (collation) {
    case Collation::NoCase: return compareNoCase(a, b) == 0;
    case Collation::RTrim:
        return compareBinary(withoutTrailingBlanks(a), withoutTrailingBlanks(b)) == 0;
    case Collation::Binary: break;
    }
    return compareBinary(a, b) == 0;
}

bool isNumber(const Operand &o)
{
    return o.type == EngineValue::Integer || o.type == EngineValue::Real;
}

} // namespace

// Example: in an INTEGER column, the text cell "007" becomes Integer 7 and equals the filter 7. In
// a TEXT column, the integer cell 7 becomes "7" and equals the filter '7'. With no affinity, the
// text "7" never equals the number 7.
bool engineFindsEqual(const EngineValue &cell, Affinity affinity, Collation columnCollation,
                      const FilterCondition &filter)
{
    Operand a = operandOf(cell);
    Operand b;
    if (filter.text) {
        b.type = EngineValue::Text;
        b.text = filter.utf8;
    } else if (filter.integer) {
        b.type = EngineValue::Integer;
        b.i = filter.intValue;
    } else {
        b.type = EngineValue::Real;
        b.r = filter.realValue;
    }

    // The bound value has no affinity: the column's applies to both sides.
    switch (affinity) {
    case Affinity::Numeric:
    case Affinity::Integer:
    case Affinity::Real:
        applyNumeric(a);
        applyNumeric(b);
        break;
    case Affinity::Text:
        applyText(a);
        applyText(b);
        break;
    case Affinity::None: break;
    }

    // NULL on either side is never equal, as in SQL.
    if (a.type == EngineValue::Null || b.type == EngineValue::Null)
        return false;
    if (isNumber(a) && isNumber(b)) {
        if (a.type == EngineValue::Integer && b.type == EngineValue::Integer)
            return a.i == b.i;
        // An integer and a real are compared as doubles, so 3 equals 3.0.
        const double x = a.type == EngineValue::Integer ? double(a.i) : a.r;
        const double y = b.type == EngineValue::Integer ? double(b.i) : b.r;
        return x == y;
    }
    if (a.type != b.type)
        return false; // numbers, texts and blobs never equal one another
    if (a.type == EngineValue::Blob)
        return compareBinary(a.text, b.text) == 0;
    // A text filter always compares with NOCASE. Texts that came from a numeric filter use the
    // column's own collation.
    return textEqual(a.text, b.text, filter.text ? Collation::NoCase : columnCollation);
}

} // namespace lune::data
