// Dictionary costs on a generated 50,000-key dream.dll: filling the key list
// and searching it, each in turns with reading the same rows through the bare
// SQLCipher API (raw key derived once); the ratio medians are the figures to
// watch (target: within 2x). Also the first display of a meaning page from a
// loopback server, click to load finished.
#include "data/keying.h"
#include "data/store.h"
#include "dictionary/dictionary.h"
#include "dictionary/dictionarywindows.h"
#include "dictionary/keylist.h"
#include "dictionary/meaningviewer.h"
#include "dictionary/searchpanel.h"
#include "dictionary/webpane.h"
#include "storebuilder.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <unistd.h>

using namespace lune;

namespace {

// Every row count in this file is checked against this figure: the bare read must return exactly
// this many rows, and the filled key list must hold this many items.
constexpr int kKeys = 50000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString storePath()
{
    // The store is built once per process, and only on the first call. Key i is a stem picked by i
    // % 8 followed by i, so i = 9 gives "dream 9" with URL .../meaning/9 and third value 10.
    static const QString path = [] {
        const QString p = folder().filePath(data::kDictionaryFile);
        std::vector<storetool::SourceRow> rows;
        rows.reserve(kKeys);
        const char *stems[]
            = {"snake", "dream", "flying", "water", "moon", "house", "teeth", "fall"};
        for (int i = 0; i < kKeys; ++i) {
            const QString key = QStringLiteral("%1 %2").arg(QLatin1String(stems[i % 8])).arg(i);
            rows.push_back({key, QStringLiteral("https://example.org/meaning/%1").arg(i), i + 1});
        }
        storetool::writeDictionaryStore(p, rows);
        // This points the dictionary code at the generated store. DisplayMeaningPage switches the
        // folder to its own store and sets it back here when it ends.
        data::setProgramFolder(folder().path());
        return p;
    }();
    return path;
}

// The bare read: every row's Key into a text, through the C API.
long bareKeys(const QByteArray &path, const QByteArray &pragma)
{
    sqlite3 *db = nullptr;
    long rows = -1;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "Select * from dreams", -1, &stmt, nullptr) == SQLITE_OK) {
            rows = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                // Only column 0 is converted into a QString. DoNotOptimize keeps that conversion
                // from being dropped, so the bare side pays for the text copy too.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                QString key = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
                benchmark::DoNotOptimize(key);
                ++rows;
            }
        }
        // These calls run on every path, including the failure paths; SQLite accepts a null
        // statement or connection here.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

QByteArray keyPragma()
{
    return "PRAGMA key = \"x'" + data::storeKey(data::kStorePassword).toHex() + "'\";";
}

double median(std::vector<double> v)
{
    // The vector is a copy, so sorting leaves the caller's samples untouched. An even count takes
    // the upper middle (4 values give index 2), and 15 values give index 7. An empty vector gives
    // 0.
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs bare and ours in turns; reports ours' median time and the ratio median.
template<typename Ours> void paired(benchmark::State &state, Ours &&ours)
{
    const QByteArray path = storePath().toLocal8Bit();
    const QByteArray pragma = keyPragma();
    std::vector<double> ratios, bareMs, oursMs;
    for (auto _ : state) {
        // Bare and ours run back to back in each iteration, so both see similar cache and system
        // load. The per-iteration ratio is o / b; for example, 30 ms against 20 ms gives 1.5.
        const auto t0 = std::chrono::steady_clock::now();
        if (bareKeys(path, pragma) != kKeys) {
            state.SkipWithError("bare read failed");
            // Returning here leaves all three counters unset for this benchmark.
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        ours();
        const auto t2 = std::chrono::steady_clock::now();
        const double b = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double o = std::chrono::duration<double, std::milli>(t2 - t1).count();
        bareMs.push_back(b);
        oursMs.push_back(o);
        ratios.push_back(o / b);
        // SetIterationTime takes seconds, and o is in milliseconds. With UseManualTime, the
        // reported time is therefore ours alone, and the bare time shows only in the counters.
        state.SetIterationTime(o / 1000);
    }
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ours_ms"] = median(oursMs);
    state.counters["ratio"] = median(ratios);
}

void FillKeyList(benchmark::State &state)
{
    SearchPanel panel;
    storePath();
    paired(state, [&] {
        // The list is cleared first so each iteration fills it from empty, and the count check
        // means something.
        panel.lstKeys->clear();
        FillAllKeys(panel.lstKeys);
        if (panel.lstKeys->count() != kKeys)
            state.SkipWithError("wrong count");
    });
}

void SearchKeysExact(benchmark::State &state)
{
    storePath();
    paired(state, [&] {
        benchmark::DoNotOptimize(
            dictionary::SearchKeys(dictionary::SearchMode::Exact, QStringLiteral("sna")));
    });
}

void SearchKeysWildcard(benchmark::State &state)
{
    storePath();
    paired(state, [&] {
        benchmark::DoNotOptimize(
            dictionary::SearchKeys(dictionary::SearchMode::Wildcard, QStringLiteral("*ea*")));
    });
}

// Search results shown in the panel: SearchKeys and the list refill.
void SearchClickExact(benchmark::State &state)
{
    SearchPanel panel;
    storePath();
    // The text is read back from the field on each iteration, as a click would read it.
    panel.txtKey->setText(QStringLiteral("sna"));
    paired(state, [&] {
        panel.lstKeys->setKeys(
            dictionary::SearchKeys(dictionary::SearchMode::Exact, panel.txtKey->text()));
    });
}

// One page server on loopback for the display benchmark.
class PageServer : public QObject
{
public:
    PageServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several pending sockets, so the loop drains
            // them all.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    // The reply waits until the blank line ending the request header has arrived
                    // in the first 64 KiB. Until then it returns and leaves the bytes buffered for
                    // the next readyRead.
                    if (!s->peek(1 << 16).contains("\r\n\r\n"))
                        return;
                    s->readAll();
                    const QByteArray body
                        = "<html><body><h1>Snake</h1><p>meaning</p></body></html>";
                    // Content-Length together with Connection: close tells the client where the
                    // body ends. disconnectFromHost closes only after the written bytes are sent.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                             "Content-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
        // The system picks the port, and url() reads it back through serverPort.
        server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QTcpServer server;
};

// Display click to load finished; the first iteration loads the web module.
void DisplayMeaningPage(benchmark::State &state)
{
    QTemporaryDir dir;
    PageServer pages;
    // This builds a one-row store whose URL points at the loopback server.
    storetool::writeDictionaryStore(dir.filePath(data::kDictionaryFile),
                                    {{QStringLiteral("Snake"), pages.url("/snake.html"), 1}});
    data::setProgramFolder(dir.path());
    FakePlatform::install();
    TestHost host;
    host.area.resize(1000, 700);
    host.area.show();
    SearchPanel panel;
    panel.txtKey->setText(QStringLiteral("Snake"));
    FillAllKeys(panel.lstKeys);
    std::vector<double> ms;
    for (auto _ : state) {
        // The viewer is unloaded before each click, so every iteration creates it anew. The event
        // pass lets that deletion complete.
        ProgramWindows::unload(kDictionaryViewerName);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        panel.cmdDisplay->click();
        auto *viewer = qobject_cast<MeaningViewer *>(ProgramWindows::find(kDictionaryViewerName));
        if (!viewer || !viewer->WB) {
            state.SkipWithError("no viewer");
            break;
        }
        bool finished = false;
        viewer->WB->setLoadFinished([&](bool) { finished = true; });
        // The loop polls in 5 ms waits and gives up after 10 s. When it gives up, the iteration is
        // still recorded and then marked as an error.
        while (!finished && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The measured time runs from the click to load finished, including the wait. Only the
        // first sample goes into first_ms.
        const double t = clock.nsecsElapsed() / 1e6;
        ms.push_back(t);
        state.SetIterationTime(t / 1000);
        if (!finished)
            state.SkipWithError("page did not finish");
    }
    if (!ms.empty()) {
        state.counters["first_ms"] = ms.front();
        state.counters["median_ms"] = median(ms);
    }
    ProgramWindows::unload(kDictionaryViewerName);
    // This restores the 50,000-key store's folder for any benchmark that runs later.
    data::setProgramFolder(folder().path());
}

} // namespace

// The iteration count is fixed at 15 so each ratio median comes from the same number of pairs.
BENCHMARK(FillKeyList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(SearchKeysExact)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(SearchKeysWildcard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(SearchClickExact)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(DisplayMeaningPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // The offscreen platform is the default; a value the user has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
