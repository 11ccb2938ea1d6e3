#pragma once
// The stores the journal tools' benchmarks share: a journal of 10,000 entries of
// about 2 KB each over 30 years, and a library of 1,000 keywords whose words recur
// in those entries. Made once per process in a temporary folder, or kept in
// LUNE_BENCH_STORES_DIR (made there when missing) so repeated runs skip the build.

#include <QString>
#include <QStringList>

namespace lune::bench {

constexpr int kBenchEntries = 10000;
constexpr int kBenchFirstYear = 1996;
constexpr int kBenchYears = 30;
constexpr int kBenchKeywords = 1000;
constexpr int kBenchEntryLength = 2048;

// The folder holding Dreams.dll and keywords.dll (and nothing else).
const QString &benchStoreFolder();
// The library's keywords, in the order they were stored.
QStringList benchKeywords();
// Entry n's text: about length characters of words, some of them keywords, in
// sentences and paragraphs.
QString benchEntryText(int n, int length = kBenchEntryLength);

} // namespace lune::bench
