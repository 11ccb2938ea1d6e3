// Dream Symbols on the shared generated stores (10,000 entries of about 2 KB over 30
// years, 1,000 keywords): the count alone on entries already read, the count with
// both stores read, and the window from its opening to the painted, filled list.
//
//   QT_QPA_PLATFORM=offscreen ./bench_symbols
//   xvfb-run -a -s '-screen 0 1280x1024x24' ./bench_symbols

#include "support/benchjournal.h"
#include "support/benchwindow.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include "data/schema.h"
#include "data/store.h"
#include "journal/dreamsymbols.h"
#include "journal/journalentries.h"
#include "journal/journalwindow.h"
#include "journal/symbolswindow.h"
#include "platform/twips.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

using namespace lune;

namespace {

QString storePath(const QString &file)
{
    return QDir(bench::benchStoreFolder()).filePath(file);
}

const std::vector<journal::JournalRecord> &entries()
{
    static const auto all = journal::readJournalEntries(storePath(data::kJournalFile));
    return all;
}

const QStringList &keywords()
{
    static const QStringList all = journal::readLibraryKeywords(storePath(data::kKeywordsFile));
    return all;
}

void CountSymbols_EntriesRead(benchmark::State &state)
{
    const auto &all = entries();
    const QStringList &words = keywords();
    std::atomic_bool cancel {false};
    std::size_t found = 0;
    for (auto _ : state) {
        const journal::SymbolTally tally
            = journal::countSymbols(all, words, &cancel, [](int, int) {});
        found = tally.symbols.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = double(all.size());
    state.counters["keywords"] = double(words.size());
    state.counters["symbols"] = double(found);
}
BENCHMARK(CountSymbols_EntriesRead)->Unit(benchmark::kMillisecond);

void CountSymbols_WithReading(benchmark::State &state)
{
    const QString journalPath = storePath(data::kJournalFile);
    const QString libraryPath = storePath(data::kKeywordsFile);
    std::size_t found = 0;
    for (auto _ : state) {
        const journal::SymbolTally tally
            = journal::countJournalSymbols(journalPath, libraryPath, {});
        found = tally.symbols.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["symbols"] = double(found);
}
BENCHMARK(CountSymbols_WithReading)->Unit(benchmark::kMillisecond);

// Reading alone, to tell the two apart.
void ReadEntries(benchmark::State &state)
{
    const QString journalPath = storePath(data::kJournalFile);
    for (auto _ : state)
        benchmark::DoNotOptimize(journal::readJournalEntries(journalPath).size());
}
BENCHMARK(ReadEntries)->Unit(benchmark::kMillisecond);

JournalWindow *journalWindow()
{
    data::setProgramFolder(bench::benchStoreFolder());
    bench::benchHost().setWelcomeVisible(false);
    if (auto *w = qobject_cast<JournalWindow *>(ProgramWindows::find(kJournalWindowName)))
        return w;
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    w->resizeOuter(twipsToPx(kJournalWindowWidth), twipsToPx(kJournalWindowHeight));
    QCoreApplication::processEvents();
    return w;
}

// A new symbols window over the journal window, from its making to the list painted
// with every symbol of the whole journal (the chart library loads in the first run).
void OpenSymbolsWindow_FilledList(benchmark::State &state)
{
    JournalWindow *journal = journalWindow();
    int rows = 0;
    for (auto _ : state) {
        auto *w = new SymbolsWindow(journal);
        w->show();
        auto *list = w->findChild<QTreeWidget *>(QStringLiteral("lvSymbols"));
        bench::PaintSpy painted;
        list->viewport()->installEventFilter(&painted);
        // Waits as the program does, in a blocking event loop: a spinning wait would
        // take a core from the counting thread.
        QEventLoop waiting;
        QObject::connect(w, &SymbolsWindow::countEnded, &waiting, &QEventLoop::quit);
        w->count();
        if (w->isCounting())
            waiting.exec();
        painted.painted = false;
        while (!painted.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        list->viewport()->removeEventFilter(&painted);
        rows = list->topLevelItemCount();
        state.PauseTiming();
        delete w;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    if (rows == 0)
        state.SkipWithError("the list stayed empty");
}
BENCHMARK(OpenSymbolsWindow_FilledList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
