// Find in Journal on the shared generated journal (10,000 entries of about 2 KB over
// 30 years): the index built from the store, one search through the whole index, and
// in the journal window the time from a key typed in the find box to the narrowed
// tree shown (search, tree model rebuilt, tree expanded and painted), for queries typed
// letter by letter.
//
//   QT_QPA_PLATFORM=offscreen ./bench_search --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true

#include "support/benchjournal.h"
#include "support/benchwindow.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include "data/store.h"
#include "journal/findbar.h"
#include "journal/journalsearch.h"
#include "journal/journaltree.h"
#include "journal/journaltreemodel.h"
#include "journal/journalwindow.h"
#include "platform/twips.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace lune;

namespace {

QString journalPath()
{
    return bench::benchStoreFolder() + QLatin1Char('/') + data::kJournalFile;
}

const journal::SearchIndex &sharedIndex()
{
    static const journal::SearchIndex index = journal::SearchIndex::read(journalPath());
    return index;
}

// Queries typed in the benchmarks: one library keyword, two keywords, and a word whose
// first letters match much of the journal and whose last ones match nothing.
QString oneWord()
{
    return bench::benchKeywords().at(321);
}

QString twoWords()
{
    const QStringList k = bench::benchKeywords();
    return k.at(17) + QLatin1Char(' ') + k.at(642);
}

QString noMatch()
{
    return bench::benchKeywords().at(5) + QStringLiteral("qx");
}

// ---------------------------------------------------------------------------

void IndexBuild_FromStore(benchmark::State &state)
{
    const QString path = journalPath();
    int size = 0;
    for (auto _ : state) {
        const journal::SearchIndex index = journal::SearchIndex::read(path);
        size = index.size();
    }
    state.counters["entries"] = size;
}
BENCHMARK(IndexBuild_FromStore)->Unit(benchmark::kMillisecond);

// The store read alone, and the folding alone.
void IndexBuild_ReadEntries(benchmark::State &state)
{
    const QString path = journalPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(journal::readJournalEntries(path).size());
}
BENCHMARK(IndexBuild_ReadEntries)->Unit(benchmark::kMillisecond);

void IndexBuild_Fold(benchmark::State &state)
{
    const auto entries = journal::readJournalEntries(journalPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(journal::SearchIndex(entries).size());
}
BENCHMARK(IndexBuild_Fold)->Unit(benchmark::kMillisecond);

// One query through every entry, nothing remembered: 0 one keyword, 1 two keywords,
// 2 a word found nowhere, 3 one letter.
void Search_WholeIndex(benchmark::State &state)
{
    const QString queries[] = {oneWord(), twoWords(), noMatch(), QStringLiteral("e")};
    const QStringList words = journal::searchWords(queries[state.range(0)]);
    const journal::SearchIndex &index = sharedIndex();
    std::size_t found = 0;
    for (auto _ : state)
        found = index.find(words).size();
    state.counters["found"] = double(found);
}
BENCHMARK(Search_WholeIndex)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// In the window.

struct Window
{
    JournalWindow *window = nullptr;
    FindBar *bar = nullptr;
    QLineEdit *box = nullptr;
    QTreeView *tree = nullptr;
};

Window &openWindow()
{
    static Window w = [] {
        data::setProgramFolder(bench::benchStoreFolder());
        bench::benchHost();
        Window made;
        made.window = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
        made.window->showWindow();
        made.window->resizeOuter(twipsToPx(kJournalWindowWidth), twipsToPx(kJournalWindowHeight));
        made.bar = made.window->findChild<FindBar *>();
        made.box = made.window->findChild<QLineEdit *>(QStringLiteral("txtFind"));
        made.tree = made.window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
        // The index is read when the bar opens, as Ctrl+Shift+F does; keys are timed
        // once it is read.
        made.window->findChild<QAction *>(QStringLiteral("mnuFind"))->trigger();
        while (made.bar->search->reading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return made;
    }();
    return w;
}

// From the key to the narrowed tree painted: the search off the UI thread, the result
// back, the model rebuilt, the tree expanded and painted.
double typeKey(Window &w, char key)
{
    const QString expected = w.box->text() + QLatin1Char(key);
    bool shown = false;
    const auto connection
        = QObject::connect(w.bar, &FindBar::resultShown, w.bar, [&](const QString &query) {
              if (query == expected)
                  shown = true;
          });
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(w.box, key);
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w.tree->viewport()->repaint();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(connection);
    return seconds;
}

// An empty box, and nothing remembered from the queries typed before.
void clearBox(Window &w)
{
    w.box->clear();
    w.bar->search->setIndex(journal::SearchIndex(w.bar->search->index()));
    QCoreApplication::processEvents();
}

// Each iteration is one key of the query; the query is typed again and again. The
// slowest key of all is reported beside the mean.
void Keystroke_Window(benchmark::State &state)
{
    const QString queries[] = {oneWord(), twoWords(), noMatch()};
    const QByteArray query = queries[state.range(0)].toLatin1();
    Window &w = openWindow();
    clearBox(w);
    int at = 0;
    double slowest = 0;
    for (auto _ : state) {
        if (at == query.size()) {
            clearBox(w);
            at = 0;
        }
        const double seconds = typeKey(w, query[at++]);
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    clearBox(w);
    state.counters["slowest_ms"] = slowest * 1000;
    state.SetLabel(query.toStdString());
}
// 0: one keyword, 1: two keywords, 2: a word found nowhere.
BENCHMARK(Keystroke_Window)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The first key, one letter: nearly every entry is found and shown.
void FirstKey_Window(benchmark::State &state)
{
    Window &w = openWindow();
    double slowest = 0;
    for (auto _ : state) {
        clearBox(w);
        const double seconds = typeKey(w, 'e');
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    clearBox(w);
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(FirstKey_Window)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The tree model's share of a key: narrowed to every entry (as a first letter typed
// often finds), from the whole tree.
void NarrowModel_AllEntries(benchmark::State &state)
{
    Window &w = openWindow();
    clearBox(w);
    auto *model = qobject_cast<JournalTreeModel *>(w.tree->model());
    QSet<qint64> ids;
    for (qint64 id = 1; id <= bench::kBenchEntries; ++id)
        ids.insert(id);
    for (auto _ : state) {
        state.PauseTiming();
        model->widen();
        state.ResumeTiming();
        model->narrow(ids);
    }
    state.counters["shown"] = model->shownEntryCount();
    model->widen();
}
BENCHMARK(NarrowModel_AllEntries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
