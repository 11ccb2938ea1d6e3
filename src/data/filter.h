#pragma once

// Recordset filters: "Field=number" and "Field='text'", and the comparison the
// engine makes for them, so that a filter held in memory finds what the same
// filter finds in the store.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace lune::data {

struct FilterCondition
{
    QString field; // brackets removed
    bool text = false; // 'text' (compared ignoring letter case) or a number
    QString value; // the text, '' read as one apostrophe
    QByteArray utf8; // the text as the engine sees it
    bool integer = false; // a number without fraction that fits 64 bits
    qint64 intValue = 0;
    double realValue = 0;

    // The value as bound to the engine's "field = ?".
    QVariant boundValue() const;
};

// Reads "Field=number" or "Field='text'" (blanks allowed around the parts; Field
// bare or [bracketed]; number -?digits[.digits]). Any length. nullopt when the
// text is not of that form.
std::optional<FilterCondition> parseFilter(const QString &text);

// Type affinity of a column, by the engine's rules for its declared type.
enum class Affinity { None, Text, Numeric, Integer, Real };
Affinity affinityOfDeclaredType(const char *declaredType);

enum class Collation { Binary, NoCase, RTrim };
// An unknown name compares as Binary.
Collation collationNamed(const char *name);

// A value as the engine holds it (SQLite's fundamental types).
struct EngineValue
{
    enum Type { Null, Integer, Real, Text, Blob } type = Null;
    qint64 i = 0;
    double r = 0;
    const char *bytes = nullptr; // text (UTF-8) or blob
    qsizetype size = 0;
};

// Whether the engine finds "column = ?1" true for a cell of a column with the
// given affinity and collation, ?1 bound to the filter's value; a text filter
// compares with COLLATE NOCASE, as the store-side filter does.
bool engineFindsEqual(const EngineValue &cell, Affinity affinity, Collation columnCollation,
                      const FilterCondition &filter);

} // namespace lune::data
