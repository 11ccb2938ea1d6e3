// Export Journal on the shared generated stores (10,000 entries of about 2 KB over 30
// years, 1,000 keywords): all entries to each format, read from the store and written
// whole, and Markdown and PDF with each entry's symbols found and their meanings.
// Floors are measured beside them: reading the entries alone (and with the symbols
// each holds), and Qt's own QTextDocument::print of the same entries (as plain text)
// to a QPdfWriter. Each row reports its peak resident memory; the run ends with the
// PDF rows' ratios to those floors (time to the print, peak memory to the reading),
// taken in that one run.
//
//   QT_QPA_PLATFORM=offscreen ./bench_export --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include "support/benchjournal.h"

#include "data/schema.h"
#include "journal/journalexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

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

double statusMiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return double(std::stol(line.substr(n))) / 1024.0;
    return -1;
}

// The process's peak from here on starts at what it holds now.
void resetPeak()
{
    malloc_trim(0); // what earlier rows freed goes back first
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Per row: the slowest wall time of its iterations and the highest peak, for the
// ratios at the end.
struct Figures
{
    double seconds = 0;
    double peakMiB = 0;
};
std::map<std::string, Figures> &figures()
{
    static std::map<std::string, Figures> all;
    return all;
}

// Runs body once per iteration, timed on the wall clock, with the peak memory of each.
template<typename Body> void measured(benchmark::State &state, const std::string &row, Body body)
{
    Figures &f = figures()[row];
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        f.seconds = std::max(f.seconds, took.count());
        f.peakMiB = std::max(f.peakMiB, statusMiB("VmHWM:"));
        state.ResumeTiming();
    }
    state.counters["peakMiB"] = f.peakMiB;
}

void BM_ReadEntries(benchmark::State &state)
{
    const QString journal = store(data::kJournalFile);
    measured(state, "read", [&] {
        auto entries = journal::readJournalEntries(journal);
        benchmark::DoNotOptimize(entries.data());
    });
}

// With symbols, what is held while exporting includes each entry's symbols found.
void BM_ReadEntriesWithSymbols(benchmark::State &state)
{
    const QString journal = store(data::kJournalFile);
    const QString keywords = store(data::kKeywordsFile);
    measured(state, "read with symbols", [&] {
        auto entries = journal::withSymbols(journal::readJournalEntries(journal),
                                            journal::readExportLibrary(keywords));
        benchmark::DoNotOptimize(entries.data());
    });
}

// The PDF export's page and resolution, for the print to match.
void setUpWriter(QPdfWriter &writer)
{
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 15), QPageLayout::Millimeter));
}

void BM_PrintDocument(benchmark::State &state)
{
    const QString target = outFolder().filePath(QStringLiteral("print.pdf"));
    measured(state, "print", [&] {
        auto records = journal::readJournalEntries(store(data::kJournalFile));
        journal::ExportOptions options;
        options.format = ExportFormat::PlainText;
        QTextDocument document;
        document.setPlainText(QString::fromUtf8(
            journal::renderPlainText(journal::withoutSymbols(std::move(records)), options)));
        QPdfWriter writer(target);
        setUpWriter(writer);
        document.print(&writer);
    });
    state.counters["MB"] = double(QFileInfo(target).size()) / (1024.0 * 1024.0);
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
    const std::string row
        = "export " + std::to_string(state.range(0)) + " " + std::to_string(state.range(1));
    measured(state, row, [&] {
        written = journal::exportJournal(store(data::kJournalFile), store(data::kKeywordsFile), {},
                                         target, options);
    });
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

void printRatios()
{
    const auto &all = figures();
    const auto print = all.find("print");
    for (const int symbols : {0, 1}) {
        const auto read = all.find(symbols ? "read with symbols" : "read");
        const auto pdf = all.find("export " + std::to_string(int(ExportFormat::Pdf)) + " "
                                  + std::to_string(symbols));
        if (pdf == all.end())
            continue;
        std::printf("PDF%s: %.2f s, peak %.0f MiB", symbols ? " with symbols" : "",
                    pdf->second.seconds, pdf->second.peakMiB);
        if (print != all.end())
            std::printf("; time / print (%.2f s) = %.2f", print->second.seconds,
                        pdf->second.seconds / print->second.seconds);
        if (read != all.end())
            std::printf("; peak / reading (%.0f MiB) = %.2f", read->second.peakMiB,
                        pdf->second.peakMiB / read->second.peakMiB);
        std::printf("\n");
    }
}

} // namespace

BENCHMARK(BM_ReadEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEntriesWithSymbols)->Unit(benchmark::kMillisecond);
// format: 0 Markdown, 1 HTML, 2 PDF, 3 plain text.
BENCHMARK(BM_Export)->Apply(formats)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// Last: its quarter gigabyte would stay in the heap's pages the rows after it measure.
BENCHMARK(BM_PrintDocument)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
    printRatios();
    return 0;
}
