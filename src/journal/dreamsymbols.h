#pragma once
// Dream Symbols without widgets: which library keywords recur in the journal's
// entries, counted with the analysis's matcher (whole words, letter case ignored,
// in each entry's text). Built to run on a worker thread: progress is reported
// through a callback and a flag set by another thread stops the count between
// two entries.

#include "journalentries.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace lune::journal {

// One keyword found in at least one entry.
struct SymbolCount
{
    QString keyword;
    // Entries holding it (each counted once, however often it holds it).
    int entries = 0;
    QDate first;
    QDate last;
    // Those entries' Ids, in the order the entries were counted (by date, then Id).
    QList<qint64> entryIds;
    // Entries holding it per month, keyed by the month's first day.
    QMap<QDate, int> perMonth;
};

struct SymbolTally
{
    // Found keywords, most frequent first, then by keyword (letter case ignored).
    std::vector<SymbolCount> symbols;
    // Entries looked at, and distinct keywords looked for.
    int entriesCounted = 0;
    int keywordsSearched = 0;
    // Stopped by the cancel flag: symbols is then empty.
    bool cancelled = false;
};

// Called with (entries counted so far, entries to count), from the counting thread.
using SymbolProgress = std::function<void(int done, int total)>;

// The library's keywords as looked for: blanks dropped, and one of each set that
// differs only in letter case (they find the same occurrences), keeping the first
// given spelling.
QStringList distinctKeywords(const QStringList &keywords);

// Counts keywords in the entries' texts. cancel (may be null) is read between
// entries; progress (may be empty) is called every few entries and at the end.
SymbolTally countSymbols(const std::vector<JournalRecord> &entries, const QStringList &keywords,
                         const std::atomic_bool *cancel = nullptr,
                         const SymbolProgress &progress = {});

// The keywords of the library at path, oldest record first (its spelling wins
// among keywords that differ only in letter case). Opens a connection of its own,
// so it may run on any thread. Throws DbError.
QStringList readLibraryKeywords(const QString &path);

// Reads the library and the entries of range and counts them: the whole job of a
// count, for a worker thread. Throws DbError.
SymbolTally countJournalSymbols(const QString &journalPath, const QString &libraryPath,
                                const DateRange &range, const std::atomic_bool *cancel = nullptr,
                                const SymbolProgress &progress = {});

} // namespace lune::journal
