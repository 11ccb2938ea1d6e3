#pragma once
// The chart library (lune_charts): the Dream Symbols chart on Qt Charts, in a
// library of its own that the symbols window loads the first time it opens, so the
// program never loads Qt Charts before that. It exports one C function,
// lune_charts_library(), that hands out this table.

#include <QDate>
#include <QList>
#include <QString>

class QWidget;

namespace lune {

// One symbol's line: entries holding it per month, from the chart's first month on.
struct SymbolChartLine
{
    QString name;
    QList<int> counts;
};

struct SymbolChartLibrary
{
    int version;
    // A new, empty chart (a widget owned by parent).
    QWidget *(*newChart)(QWidget *parent);
    // Shows lines on chart (made by newChart), month by month from firstMonth;
    // no lines empties it.
    void (*showLines)(QWidget *chart, const QDate &firstMonth, const QList<SymbolChartLine> &lines);
};

inline constexpr int kSymbolChartLibraryVersion = 1;
inline constexpr char kSymbolChartLibraryEntry[] = "lune_charts_library";
using SymbolChartLibraryEntry = const SymbolChartLibrary *(*)();

} // namespace lune
