// Store layer costs on generated stores: opening and walking the dictionary
// (against the bare SQLCipher API), keyword filters, and the import's
// requery-then-filter cycle against a full read.

#include "data/keying.h"
#include "data/store.h"
#include "storebuilder.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdlib>

using namespace lune::data;
using lune::storetool::SourceRow;

namespace {

constexpr int kDictionaryKeys = 5000;
constexpr int kKeywords = 100000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString keywordText(int i)
{
    return QStringLiteral("keyword %1").arg(i, 6, 10, QLatin1Char('0'));
}

const QString& dictionaryPath()
{
    static const QString path = [] {
        std::vector<SourceRow> rows;
        for (int i = 0; i < kDictionaryKeys; ++i) {
            const QString key = QStringLiteral("dream term %1").arg(i, 5, 10, QLatin1Char('0'));
            rows.push_back({key,
                            QStringLiteral("https://www.google.com/search?q=dream+term+%1+dream+meaning").arg(i),
                            i + 1});
        }
        const QString out = folder().filePath(kDictionaryFile);
        lune::storetool::writeDictionaryStore(out, rows);
        return out;
    }();
    return path;
}

const QString& keywordsPath()
{
    static const QString path = [] {
        std::vector<SourceRow> rows;
        // Not in sorted order, like a library that grew by imports.
        for (int n = 0; n < kKeywords; ++n) {
            const int i = int((qint64(n) * 7919) % kKeywords);
            rows.push_back({keywordText(i),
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

RecordsetHandle openKeywords()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, keywordsPath());
    RecordsetHandle rs;
    QueryDictionary(rs, connection, kSelectKeywords);
    return rs;
}

void DictionaryOpenWalk_Layer(benchmark::State& state)
{
    const QString path = dictionaryPath();
    storeKey(kStorePassword);  // derived once per process, as in the program
    const QString key = QStringLiteral("Key");
    const QString link = QStringLiteral("Link");
    for (auto _ : state) {
        ConnectionHandle connection;
        ConnectDictionary(connection, path);
        RecordsetHandle rs;
        QueryDictionary(rs, connection, kSelectDictionary);
        if (rs->RecordCount() != 0) {
            rs->MoveFirst();
            for (int i = 0, n = rs->RecordCount(); i < n; ++i) {
                benchmark::DoNotOptimize(rs->value(key));
                benchmark::DoNotOptimize(rs->value(link));
                rs->MoveNext();
            }
        }
    }
}
BENCHMARK(DictionaryOpenWalk_Layer)->Unit(benchmark::kMillisecond);

void DictionaryOpenWalk_BareApi(benchmark::State& state)
{
    const QByteArray path = dictionaryPath().toUtf8();
    const QByteArray pragma = "PRAGMA key = \"x'" + storeKey(kStorePassword).toHex() + "'\";";
    const QByteArray select = kSelectDictionary.toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("open failed");
            break;
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, select.constData(), -1, &stmt, nullptr);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            ++rows;
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (rows != kDictionaryKeys) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
}
BENCHMARK(DictionaryOpenWalk_BareApi)->Unit(benchmark::kMillisecond);

void KeywordFilter(benchmark::State& state)
{
    RecordsetHandle rs = openKeywords();
    int i = 0;
    for (auto _ : state) {
        rs->setFilter(QStringLiteral("Keyword='KEYWORD %1'").arg((i++ * 37) % kKeywords, 6, 10, QLatin1Char('0')));
        if (rs->RecordCount() != 1) {
            state.SkipWithError("keyword not found");
            break;
        }
    }
}
BENCHMARK(KeywordFilter)->Unit(benchmark::kMicrosecond);

// One imported row: filter "" -> Requery -> filter "Keyword='x'" -> RecordCount.
void RequeryFilterCycle(benchmark::State& state)
{
    RecordsetHandle rs = openKeywords();
    int i = 0;
    for (auto _ : state) {
        rs->setFilter(QString());
        rs->Requery();
        rs->setFilter(QStringLiteral("Keyword='%1'").arg(keywordText((i++ * 37) % kKeywords)));
        if (rs->RecordCount() != 1) {
            state.SkipWithError("keyword not found");
            break;
        }
    }
}
BENCHMARK(RequeryFilterCycle)->Unit(benchmark::kMicrosecond);

// What the cycle would cost if every requery re-read the table.
void FullRead(benchmark::State& state)
{
    RecordsetHandle rs = openKeywords();
    const QString keyword = QStringLiteral("Keyword");
    const QString description = QStringLiteral("Description");
    for (auto _ : state) {
        rs->Requery();
        if (rs->RecordCount() != kKeywords) {
            state.SkipWithError("wrong row count");
            break;
        }
        rs->MoveFirst();
        for (int i = 0; i < kKeywords; ++i) {
            benchmark::DoNotOptimize(rs->value(keyword));
            benchmark::DoNotOptimize(rs->value(description));
            rs->MoveNext();
        }
    }
}
BENCHMARK(FullRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
