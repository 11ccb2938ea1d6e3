/*
 * Counts how many journal entries hold each library keyword. countJournalSymbols reads the
 * keywords with readLibraryKeywords, checks the cancel flag, reads the entries and passes both to
 * countSymbols. countSymbols drops duplicate spellings, runs one matcher over each entry's text
 * and fills a SymbolCount for each keyword that matched. The cancel flag is polled between
 * entries; a cancelled tally comes back with no symbols.
 */
#include "dreamsymbols.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "keywords/keywordlibrary.h"
#include "keywords/keywordmatcher.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace lune::journal {

QStringList distinctKeywords(const QStringList &keywords)
{
    QStringList distinct;
    QSet<QString> seen;
    // The first spelling of each folded form wins: given Snake, snake and a blank, only Snake is
    // kept when the two fold alike.
    for (const QString &k : keywords) {
        if (k.trimmed().isEmpty())
            continue; // the analysis never finds a blank keyword either
        // Folded as the matcher folds: two keywords equal here find the same ranges.
        if (!seen.contains(keywords::foldedForMatching(k))) {
            seen.insert(keywords::foldedForMatching(k));
            distinct << k;
        }
    }
    return distinct;
}

SymbolTally countSymbols(const std::vector<JournalRecord> &entries, const QStringList &keywords,
                         const std::atomic_bool *cancel, const SymbolProgress &progress)
{
    SymbolTally tally;
    const QStringList words = distinctKeywords(keywords);
    tally.keywordsSearched = int(words.size());
    const int total = int(entries.size());
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // With nothing to match, every entry counts as looked at and progress is reported once as
    // complete, so a progress display still finishes.
    if (words.isEmpty() || entries.empty()) {
        tally.entriesCounted = total;
        tally.cancelled = cancelled();
        if (progress)
            progress(total, total);
        return tally;
    }

    const keywords::KeywordMatcher matcher(words);
    // counts and runs are indexed like words, and found below is indexed the same way, one slot
    // per keyword.
    std::vector<SymbolCount> counts(std::size_t(words.size()));
    // Entries come by date, so each keyword's months arrive in runs: a run is added to
    // its month once it ends rather than one entry at a time.
    struct MonthRun
    {
        QDate month;
        int entries = 0;
    };
    std::vector<MonthRun> runs(std::size_t(words.size()));
    const auto endRun = [](SymbolCount &c, MonthRun &run) {
        if (run.entries > 0)
            c.perMonth[run.month] += run.entries;
        run.entries = 0;
    };
    // About a hundred progress calls for a whole count.
    const int step = std::max(1, total / 100);
    for (int i = 0; i < total; ++i) {
        // Checked before each entry; the counts gathered so far are dropped, since this early
        // return never fills symbols.
        if (cancelled()) {
            tally.cancelled = true;
            return tally;
        }
        const JournalRecord &entry = entries[std::size_t(i)];
        const auto found = matcher.find(entry.text);
        const QDate month(entry.date.year(), entry.date.month(), 1);
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (found[k].empty())
                continue;
            SymbolCount &c = counts[k];
            ++c.entries;
            c.entryIds.append(entry.id);
            if (c.first.isNull() || entry.date < c.first)
                c.first = entry.date;
            if (c.last.isNull() || entry.date > c.last)
                c.last = entry.date;
            MonthRun &run = runs[k];
            // A keyword found twice in one month and then in the next builds a run of 2, added to
            // perMonth when the next month's entry arrives; the += still sums correctly if a month
            // comes back after a gap.
            if (run.month != month) {
                endRun(c, run);
                run.month = month;
            }
            ++run.entries;
        }
        if (progress && ((i + 1) % step == 0))
            progress(i + 1, total);
    }
    tally.entriesCounted = total;
    if (progress && total % step != 0)
        progress(total, total);

    // The last open run of each keyword is flushed here; keywords that never matched stay out of
    // symbols.
    for (qsizetype k = 0; k < words.size(); ++k) {
        SymbolCount &c = counts[std::size_t(k)];
        if (c.entries == 0)
            continue;
        endRun(c, runs[std::size_t(k)]);
        c.keyword = words[k];
        tally.symbols.push_back(std::move(c));
    }
    std::sort(tally.symbols.begin(), tally.symbols.end(),
              [](const SymbolCount &a, const SymbolCount &b) {
                  if (a.entries != b.entries)
                      return a.entries > b.entries;
                  return a.keyword.compare(b.keyword, Qt::CaseInsensitive) < 0;
              });
    return tally;
}

QStringList readLibraryKeywords(const QString &path)
{
    // The analysis's own reader, on a connection of this thread's own.
    auto connection = std::make_shared<data::Connection>(path, data::kStorePassword);
    data::Recordset library(connection, data::kSelectKeywords);
    std::vector<keywords::LibraryKeyword> records = keywords::readLibrary(library);
    // Sorted by id, stable for equal ids, so the lowest id's spelling comes first and is the one
    // distinctKeywords keeps.
    std::stable_sort(records.begin(), records.end(),
                     [](const keywords::LibraryKeyword &a, const keywords::LibraryKeyword &b) {
                         return a.id < b.id;
                     });
    QStringList words;
    words.reserve(qsizetype(records.size()));
    for (const keywords::LibraryKeyword &k : records)
        words << k.keyword;
    return words;
}

SymbolTally countJournalSymbols(const QString &journalPath, const QString &libraryPath,
                                const DateRange &range, const std::atomic_bool *cancel,
                                const SymbolProgress &progress)
{
    const QStringList words = readLibraryKeywords(libraryPath);
    if (cancel && cancel->load()) {
        SymbolTally stopped;
        stopped.cancelled = true;
        return stopped;
    }
    const auto stop = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // The same flag goes to the entry read as stop; if that read ends early with the flag set,
    // countSymbols reports the tally cancelled in either of its branches.
    return countSymbols(readJournalEntries(journalPath, range, stop), words, cancel, progress);
}

} // namespace lune::journal
