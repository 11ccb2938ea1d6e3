// Store layer costs on generated stores.
//
// ReadAll: open dream.dll, read both fields of every row, close; through the
// store layer and through the bare SQLCipher API with the same raw key, at
// 2,000, 50,000 and 200,000 keys. In this process (time; peak RSS growth over
// the walk, after the high-water mark is reset) and in a fresh process each
// (store_walk: its walk time and its peak RSS, the whole process included).
//
// ReadAll_Paired and ReadAllChild_Paired run the two in turns and report the
// medians of their ratios, which stay put when other work on the machine comes
// and goes.
//
// SortedRead and ImportCycle: the keyword library's sorted walk and the import's
// requery-then-filter cycle, with the engine's default page cache and with a
// 16 MiB one. KeyDerivation: the store key through the old HMAC loop and through
// OpenSSL.

#include "storewalk.h"

#include "data/keying.h"
#include "data/store.h"
#include "storebuilder.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lune::data;
using lune::storetool::SourceRow;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Keys shaped like the shipped dictionary's (about 7 letters, in alphabetical
// order), each with its search link.
const QString &dictionaryPath(int keys)
{
    static std::map<int, QString> paths;
    auto it = paths.find(keys);
    if (it != paths.end())
        return it->second;
    static const char *const syllables[]
        = {"ba", "be", "bo", "ca", "ce",  "co",  "da",  "de",  "di",  "do",  "fa",  "fe", "fi",
           "ga", "go", "ha", "he", "ja",  "ka",  "ki",  "la",  "le",  "li",  "lo",  "ma", "me",
           "mi", "mo", "na", "ne", "ni",  "no",  "pa",  "pe",  "pi",  "po",  "ra",  "re", "ri",
           "ro", "sa", "se", "si", "so",  "ta",  "te",  "ti",  "to",  "va",  "ve",  "vi", "wa",
           "we", "ya", "za", "ze", "and", "ent", "ing", "ost", "ump", "ark", "ell", "orn"};
    QStringList words;
    for (int i = 0; i < keys; ++i) {
        QString word;
        for (int n = i, k = 0; k < 3; ++k, n /= 64)
            word += QLatin1String(syllables[(n * 37 + k * 11) % 64]);
        words << word;
    }
    words.sort();
    std::vector<SourceRow> rows;
    rows.reserve(std::size_t(keys));
    for (int i = 0; i < keys; ++i)
        rows.push_back({words[i],
                        QStringLiteral("https://www.google.com/search?q=") + words[i]
                            + QStringLiteral("+dream+meaning"),
                        i + 1});
    const QString out = folder().filePath(QStringLiteral("dream-%1.dll").arg(keys));
    lune::storetool::writeDictionaryStore(out, rows);
    return paths.emplace(keys, out).first->second;
}

constexpr int kKeywords = 100000;

QString keywordText(int i)
{
    return QStringLiteral("keyword %1").arg(i, 6, 10, QLatin1Char('0'));
}

const QString &keywordsPath()
{
    static const QString path = [] {
        std::vector<SourceRow> rows;
        // Not in sorted order, like a library that grew by imports.
        for (int n = 0; n < kKeywords; ++n) {
            const int i = int((qint64(n) * 7919) % kKeywords);
            rows.push_back(
                {keywordText(i),
                 QStringLiteral("Meaning number %1: a sentence of ordinary length that says "
                                "what this dream picture may stand for.")
                     .arg(i),
                 n + 1});
        }
        const QString out = folder().filePath(kKeywordsFile);
        lune::storetool::writeKeywordsStore(out, rows, lune::storetool::Existing::Replace);
        return out;
    }();
    return path;
}

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n));
    }
    return -1;
}

// Returns the resident size to measure from, or -1 where the kernel does not
// allow resetting the high-water mark.
long resetPeak()
{
    malloc_trim(0); // memory freed by the previous walk goes back first
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return -1;
    const bool ok = std::fputs("5", f) >= 0;
    std::fclose(f);
    return ok ? statusKiB("VmRSS:") : -1;
}

template<typename Walk> void readAllInProcess(benchmark::State &state, Walk walk)
{
    const long keys = long(state.range(0));
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long base = resetPeak();
        state.ResumeTiming();
        if (walk() != keys) {
            state.SkipWithError("wrong row count");
            return;
        }
        state.PauseTiming();
        if (base >= 0)
            growth = std::max(growth, statusKiB("VmHWM:") - base);
        state.ResumeTiming();
    }
    state.counters["peak_growth_KiB"] = double(growth);
    state.counters["rows"] = double(keys);
}

void ReadAll_Bare(benchmark::State &state)
{
    const QByteArray path = dictionaryPath(int(state.range(0))).toLocal8Bit();
    const QByteArray pragma = storewalk::keyPragma();
    readAllInProcess(state, [&] { return storewalk::bare(path, pragma); });
}

void ReadAll_Layer(benchmark::State &state)
{
    const QString path = dictionaryPath(int(state.range(0)));
    storeKey(kStorePassword); // derived once per process, as in the program
    readAllInProcess(state, [&] { return storewalk::layer(path); });
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two in turns in this process: the medians of each turn's ratio, layer to bare.
void ReadAll_Paired(benchmark::State &state)
{
    const QString path = dictionaryPath(int(state.range(0)));
    const QByteArray bytes = path.toLocal8Bit();
    const QByteArray pragma = storewalk::keyPragma();
    std::vector<double> ratio;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const long bareRows = storewalk::bare(bytes, pragma);
        const auto t1 = std::chrono::steady_clock::now();
        const long layerRows = storewalk::layer(path);
        const auto t2 = std::chrono::steady_clock::now();
        if (bareRows != state.range(0) || layerRows != state.range(0)) {
            state.SkipWithError("wrong row count");
            return;
        }
        ratio.push_back(std::chrono::duration<double>(t2 - t1).count()
                        / std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["time_ratio"] = median(ratio);
}

// One walk in a fresh store_walk process: its own time and peak RSS.
bool runChild(const char *mode, const QString &store, long *rows, double *seconds,
              double *cpuSeconds, long *peakKiB)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const QByteArray path = store.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(STORE_WALK_PATH, STORE_WALK_PATH, mode, path.constData(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return false;
    long long ns = 0;
    long long cpu = 0;
    // The child's own VmHWM: getrusage() would also count the pages it shared
    // with this process between fork and exec.
    if (std::sscanf(text.c_str(), "%ld %lld %lld %ld", rows, &ns, &cpu, peakKiB) != 4)
        return false;
    *seconds = double(ns) / 1e9;
    *cpuSeconds = double(cpu) / 1e9;
    return true;
}

void readAllInChild(benchmark::State &state, const char *mode)
{
    const QString path = dictionaryPath(int(state.range(0)));
    long peak = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
        long rows = 0;
        double seconds = 0;
        double cpuSeconds = 0;
        long childPeak = 0;
        if (!runChild(mode, path, &rows, &seconds, &cpuSeconds, &childPeak)
            || rows != state.range(0)) {
            state.SkipWithError("store_walk failed");
            return;
        }
        state.SetIterationTime(seconds);
        cpu.push_back(cpuSeconds);
        peak = std::max(peak, childPeak);
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["peak_rss_KiB"] = double(peak);
    state.counters["walk_cpu_ms"] = cpu.empty() ? 0.0 : cpu[cpu.size() / 2] * 1e3; // median
}

void ReadAllChild_Bare(benchmark::State &state)
{
    readAllInChild(state, "bare");
}

void ReadAllChild_Layer(benchmark::State &state)
{
    readAllInChild(state, "layer");
}

// Bare and layer runs in turns, so that whatever else the machine does weighs on
// both alike: the medians of each run's ratio, layer to bare.
void ReadAllChild_Paired(benchmark::State &state)
{
    const QString path = dictionaryPath(int(state.range(0)));
    std::vector<double> wall[2], cpu[2], peak[2], wallRatio, cpuRatio, peakRatio;
    for (auto _ : state) {
        double seconds[2] = {};
        double cpuSeconds[2] = {};
        long peakKiB[2] = {};
        for (int mode = 0; mode < 2; ++mode) {
            long rows = 0;
            if (!runChild(mode == 0 ? "bare" : "layer", path, &rows, &seconds[mode],
                          &cpuSeconds[mode], &peakKiB[mode])
                || rows != state.range(0)) {
                state.SkipWithError("store_walk failed");
                return;
            }
            wall[mode].push_back(seconds[mode] * 1e3);
            cpu[mode].push_back(cpuSeconds[mode] * 1e3);
            peak[mode].push_back(double(peakKiB[mode]));
        }
        state.SetIterationTime(seconds[1]);
        wallRatio.push_back(seconds[1] / seconds[0]);
        cpuRatio.push_back(cpuSeconds[1] / cpuSeconds[0]);
        peakRatio.push_back(double(peakKiB[1]) / double(peakKiB[0]));
    }
    state.counters["bare_ms"] = median(wall[0]);
    state.counters["layer_ms"] = median(wall[1]);
    state.counters["time_ratio"] = median(wallRatio);
    state.counters["cpu_ratio"] = median(cpuRatio);
    state.counters["bare_peak_KiB"] = median(peak[0]);
    state.counters["layer_peak_KiB"] = median(peak[1]);
    state.counters["peak_ratio"] = median(peakRatio);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(2000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ReadAll_Bare)->Apply(sizes);
BENCHMARK(ReadAll_Layer)->Apply(sizes);
BENCHMARK(ReadAll_Paired)->Apply(sizes);
BENCHMARK(ReadAllChild_Bare)->Apply(sizes)->UseManualTime()->Iterations(7);
BENCHMARK(ReadAllChild_Layer)->Apply(sizes)->UseManualTime()->Iterations(7);
BENCHMARK(ReadAllChild_Paired)->Apply(sizes)->UseManualTime()->Iterations(15);

RecordsetHandle openKeywords(long cacheKiB)
{
    ConnectionHandle connection;
    ConnectDictionary(connection, keywordsPath());
    if (cacheKiB)
        connection->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB));
    RecordsetHandle rs;
    QueryDictionary(rs, connection, kSelectKeywords);
    return rs;
}

// The keyword library read in keyword order, as the dream analysis walks it.
// Argument: page cache in KiB (0: the engine's default, as the layer leaves it;
// 16384: what the layer set before sorted reads went in storage order).
void SortedRead(benchmark::State &state)
{
    RecordsetHandle rs = openKeywords(long(state.range(0)));
    const QString keyword = QStringLiteral("Keyword");
    const QString description = QStringLiteral("Description");
    for (auto _ : state) {
        rs->Requery();
        if (rs->RecordCount() != kKeywords) {
            state.SkipWithError("wrong row count");
            break;
        }
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            benchmark::DoNotOptimize(rs->value(keyword));
            benchmark::DoNotOptimize(rs->value(description));
        }
    }
}
BENCHMARK(SortedRead)->Arg(0)->Arg(16384)->Unit(benchmark::kMillisecond);

// One imported row: filter "" -> Requery -> filter "Keyword='x'" -> RecordCount.
void ImportCycle(benchmark::State &state)
{
    RecordsetHandle rs = openKeywords(long(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        rs->setFilter(QString());
        rs->Requery();
        rs->setFilter(
            QStringLiteral("Keyword='%1'").arg(keywordText((i++ * 37) % kKeywords).toUpper()));
        if (rs->RecordCount() != 1) {
            state.SkipWithError("keyword not found");
            break;
        }
    }
}
BENCHMARK(ImportCycle)->Arg(0)->Arg(16384)->Unit(benchmark::kMicrosecond);

// The store key as it was derived before: HMAC-SHA256 through Qt, one block at
// a time. Kept here only to compare with.
QByteArray previousPbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                                int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray derived;
    for (quint32 block = 1; derived.size() < length; ++block) {
        const char counter[4]
            = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived += t;
    }
    derived.truncate(length);
    return derived;
}

// The store key's parameters (data/keying.cpp).
const QByteArray kSalt = QByteArrayLiteral("lune-dream/store-key/1");
constexpr int kIterations = 12000;

template<typename Derive> void keyDerivation(benchmark::State &state, Derive derive)
{
    const QByteArray password = kStorePassword.toUtf8();
    if (derive(password, kSalt, kIterations, 32) != storeKey(kStorePassword)) {
        state.SkipWithError("not the store key");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(derive(password, kSalt, kIterations, 32));
}

void KeyDerivation_Before(benchmark::State &state)
{
    keyDerivation(state, previousPbkdf2Sha256);
}
BENCHMARK(KeyDerivation_Before)->Unit(benchmark::kMillisecond);

void KeyDerivation_OpenSsl(benchmark::State &state)
{
    keyDerivation(state, pbkdf2Sha256);
}
BENCHMARK(KeyDerivation_OpenSsl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
