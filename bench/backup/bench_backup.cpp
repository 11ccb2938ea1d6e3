// Back Up Journal and Restore Journal on the shared generated stores (10,000
// entries of about 2 KB over 30 years, 1,000 keywords): the consistent copy of the
// journal alone, the whole backup file, the check a restore runs first, and the
// restore itself (dated copies of the previous stores included).
//
//   ./bench_backup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "support/benchjournal.h"

#include "journal/journalbackup.h"

#include "data/backup.h"
#include "data/safefile.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace lune;

namespace {

journal::StorePaths benchStores()
{
    const QDir dir(bench::benchStoreFolder());
    return {dir.filePath(data::kJournalFile), dir.filePath(data::kKeywordsFile)};
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// One backup of the bench stores, made once.
const QString &benchBackup()
{
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("bench.ldbackup"));
        journal::writeBackup(benchStores(), p);
        return p;
    }();
    return path;
}

void BM_CopyJournalStore(benchmark::State &state)
{
    const QString target = scratch().filePath(QStringLiteral("journal-copy.dll"));
    for (auto _ : state) {
        QFile::remove(target);
        data::backupStore(benchStores().journal, target, data::kStorePassword);
    }
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}
BENCHMARK(BM_CopyJournalStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackUp(benchmark::State &state)
{
    const QString target = scratch().filePath(QStringLiteral("each.ldbackup"));
    for (auto _ : state)
        journal::writeBackup(benchStores(), target);
    state.counters["MB"] = double(QFileInfo(target).size()) / 1e6;
}
BENCHMARK(BM_BackUp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckBackup(benchmark::State &state)
{
    const QString backup = benchBackup();
    for (auto _ : state)
        journal::checkBackup(backup);
}
BENCHMARK(BM_CheckBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stores a restore replaces, as the bench made them, and nothing else in folder.
void freshStores(const QTemporaryDir &folder, const journal::StorePaths &stores)
{
    const QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    QFile::copy(benchStores().journal, stores.journal);
    QFile::copy(benchStores().keywords, stores.keywords);
}

// What Restore Journal runs: the backup's copies written and checked (before the
// question), then the previous stores kept and the copies put in place.
void BM_Restore(benchmark::State &state)
{
    const QString backup = benchBackup();
    QTemporaryDir folder;
    const journal::StorePaths stores {folder.filePath(data::kJournalFile),
                                      folder.filePath(data::kKeywordsFile)};
    for (auto _ : state) {
        state.PauseTiming();
        freshStores(folder, stores);
        state.ResumeTiming();
        journal::restoreBackup(backup, stores, QDate(2026, 12, 12));
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for BM_Restore: what a restore cost when it put the backup's files in
// place as they were (their bytes read with their checksum, written beside the stores
// and synced, each checked with the engine's integrity check, then renamed over the
// stores; the previous stores kept as hard links).
void BM_RestoreByFileCopy(benchmark::State &state)
{
    QTemporaryDir folder;
    const journal::StorePaths stores {folder.filePath(data::kJournalFile),
                                      folder.filePath(data::kKeywordsFile)};
    // The backup's store bytes, as the container holds them.
    const QString journalCopy = scratch().filePath(QStringLiteral("yardstick-journal.dll"));
    const QString keywordsCopy = scratch().filePath(QStringLiteral("yardstick-keywords.dll"));
    QFile::remove(journalCopy);
    QFile::remove(keywordsCopy);
    data::backupStore(benchStores().journal, journalCopy, data::kStorePassword);
    data::backupStore(benchStores().keywords, keywordsCopy, data::kStorePassword);
    const std::pair<QString, data::StoreKind> parts[]
        = {{journalCopy, data::StoreKind::Journal}, {keywordsCopy, data::StoreKind::Keywords}};
    for (auto _ : state) {
        state.PauseTiming();
        freshStores(folder, stores);
        state.ResumeTiming();
        for (const auto &[source, kind] : parts) {
            const QString store
                = kind == data::StoreKind::Journal ? stores.journal : stores.keywords;
            const QString temp = store + QStringLiteral(".restore");
            // Read from the backup with its checksum, written and synced.
            QFile in(source);
            QFile out(temp);
            in.open(QIODevice::ReadOnly);
            out.open(QIODevice::WriteOnly);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (QByteArray chunk; !(chunk = in.read(1 << 20)).isEmpty();) {
                hash.addData(chunk);
                out.write(chunk);
            }
            out.flush();
            ::fsync(out.handle());
            out.close();
            benchmark::DoNotOptimize(hash.result());
            if (!data::verifyStore(temp, kind, data::kStorePassword).ok())
                state.SkipWithError("check failed");
            QFile::link(store, store + QStringLiteral(".before-restore"));
            data::replaceWith(temp, store);
        }
    }
}
BENCHMARK(BM_RestoreByFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchStores(); // generated before anything is timed
    benchBackup();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
