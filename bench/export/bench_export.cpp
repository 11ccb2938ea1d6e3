// Export Journal on the shared generated stores (10,000 entries of about 2 KB over 30
// years, 1,000 keywords): all entries to each format, read from the store and written
// whole, and Markdown and PDF with each entry's symbols found and their meanings.
// Reading the entries alone is measured too, as the floor the formats stand on.
//
//   QT_QPA_PLATFORM=offscreen ./bench_export --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include "support/benchjournal.h"

#include "data/schema.h"
#include "journal/journalexport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace lune;
using journal::ExportFormat;

namespace {

QString store(const QString &file)
{
    return QDir(bench::benchStoreFolder()).filePath(file);
}

QTemporaryDir &outFolder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_ReadEntries(benchmark::State &state)
{
    const QString journal = store(data::kJournalFile);
    for (auto _ : state) {
        auto entries = journal::readJournalEntries(journal);
        benchmark::DoNotOptimize(entries.data());
    }
}

void BM_Export(benchmark::State &state)
{
    const auto format = ExportFormat(state.range(0));
    journal::ExportOptions options;
    options.format = format;
    options.includeSymbols = state.range(1) != 0;
    const QString target
        = outFolder().filePath(QStringLiteral("journal.") + journal::exportSuffix(format));
    int written = 0;
    for (auto _ : state)
        written = journal::exportJournal(store(data::kJournalFile), store(data::kKeywordsFile), {},
                                         target, options);
    if (written != bench::kBenchEntries)
        state.SkipWithError("not every entry was exported");
    state.counters["entries"] = written;
    state.counters["MB"] = double(QFileInfo(target).size()) / (1024.0 * 1024.0);
}

void formats(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"format", "symbols"});
    b->Args({int(ExportFormat::Markdown), 0});
    b->Args({int(ExportFormat::Html), 0});
    b->Args({int(ExportFormat::PlainText), 0});
    b->Args({int(ExportFormat::Pdf), 0});
    b->Args({int(ExportFormat::Markdown), 1});
    b->Args({int(ExportFormat::Pdf), 1});
}

} // namespace

BENCHMARK(BM_ReadEntries)->Unit(benchmark::kMillisecond);
// format: 0 Markdown, 1 HTML, 2 PDF, 3 plain text.
BENCHMARK(BM_Export)->Apply(formats)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts for the PDF
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    bench::benchStoreFolder(); // made before any timing
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
