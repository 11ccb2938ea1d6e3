// Journal costs on a generated journal of 10,000 entries over 30 years: the tree
// rebuild against its three statements on the bare SQLCipher API, opening the
// window from the click to the painted tree, showing an entry, saving a new entry
// (tree rebuild included), and a 1 MB entry shown and saved.
//
// Run offscreen and under Xvfb:
//   QT_QPA_PLATFORM=offscreen ./bench_journal
//   xvfb-run -a -s '-screen 0 1280x1024x24' ./bench_journal

#include "journal/journaltree.h"
#include "journal/journalwindow.h"
#include "support/benchwindow.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include "data/keying.h"
#include "data/store.h"
#include "platform/platform.h"
#include "platform/twips.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"
#include "storebuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

using namespace lune;

namespace {

constexpr int kEntries = 10000;
constexpr int kFirstYear = 1996;
constexpr int kYears = 30;

// No dialogs (every question gets the fake's default answer); the reminder is up to date.
FakePlatform *installPlatform()
{
    FakePlatform *fake = FakePlatform::install();
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate));
    return fake;
}

QString dreamText(int i, int length)
{
    static const QString words[]
        = {QStringLiteral("sea"),    QStringLiteral("door"),  QStringLiteral("flying"),
           QStringLiteral("mother"), QStringLiteral("house"), QStringLiteral("snake"),
           QStringLiteral("night"),  QStringLiteral("light"), QStringLiteral("running"),
           QStringLiteral("garden"), QStringLiteral("water"), QStringLiteral("bridge")};
    QString text;
    for (int w = 0; text.size() < length; ++w) {
        text += words[(i * 7 + w * 3) % 12];
        text += (w % 17 == 16) ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text;
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The journal, made once per process in a temporary folder, or kept in
// LUNE_BENCH_JOURNAL_DIR (made there when it is not there yet).
const QString &journalFolder()
{
    static const QString path = [] {
        QString dir = qEnvironmentVariable("LUNE_BENCH_JOURNAL_DIR");
        if (dir.isEmpty())
            dir = folder().path();
        const QString file = dir + QLatin1Char('/') + data::kJournalFile;
        if (QFile::exists(file))
            return dir;
        QDir().mkpath(dir);
        storetool::writeJournalStore(file, storetool::Existing::Replace);
        data::ConnectionHandle connection;
        data::ConnectDictionary(connection, file);
        data::RecordsetHandle rs;
        data::QueryDictionary(rs, connection, data::kSelectJournal);
        connection->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < kEntries; ++i) {
            // Not in date order: a journal written over the years, with old dreams added late.
            const int n = int((qint64(i) * 7919) % kEntries);
            rs->AddNew();
            rs->setValue(QStringLiteral("Year"), kFirstYear + n % kYears);
            rs->setValue(QStringLiteral("Month"), 1 + (n / kYears) % 12);
            rs->setValue(QStringLiteral("Day"), 1 + (n / 360) % 28);
            rs->setValue(
                QStringLiteral("JournalName"),
                QStringLiteral("Dream of the %1 %2").arg(dreamText(n, 1).trimmed()).arg(n));
            rs->setValue(QStringLiteral("JournalText"), dreamText(n, 300 + n % 900));
            rs->Update();
        }
        // One entry of 1 MB.
        rs->AddNew();
        rs->setValue(QStringLiteral("Id"), 1000000);
        rs->setValue(QStringLiteral("Year"), 2020);
        rs->setValue(QStringLiteral("Month"), 6);
        rs->setValue(QStringLiteral("Day"), 6);
        rs->setValue(QStringLiteral("JournalName"), QStringLiteral("The long dream"));
        rs->setValue(QStringLiteral("JournalText"), dreamText(1, 1024 * 1024));
        rs->Update();
        connection->exec(QStringLiteral("COMMIT"));
        return dir;
    }();
    return path;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The launcher's "Dream Interpretation" sequence, then the event loop until the tree
// has painted. Returns the window.
JournalWindow *openAndPaint()
{
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    QWidget *frame = w->frameWindow();
    frame->move((screenWidthPx() - frame->width()) / 2, 0);
    w->resizeOuter(twipsToPx(kJournalWindowWidth), twipsToPx(kJournalWindowHeight));
    bench::PaintSpy spy;
    auto *tree = w->findChild<QTreeView *>(QStringLiteral("tvDreams"));
    tree->viewport()->installEventFilter(&spy);
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tree->viewport()->removeEventFilter(&spy);
    return w;
}

JournalWindow *openWindow()
{
    data::setProgramFolder(journalFolder());
    bench::benchHost();
    if (auto *w = qobject_cast<JournalWindow *>(ProgramWindows::find(kJournalWindowName)))
        return w;
    return openAndPaint();
}

void closeWindow()
{
    ProgramWindows::unload(kJournalWindowName);
    flushDeletes();
}

// ---------------------------------------------------------------------------

void LoadJournalTree_Window(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    for (auto _ : state)
        w->LoadJournalTree(true);
    state.counters["years"] = double(w->findChild<QTreeView *>(QStringLiteral("tvDreams"))
                                         ->model()
                                         ->rowCount(w->node(QStringLiteral("MyDreams"))));
}
BENCHMARK(LoadJournalTree_Window)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void LoadJournalTree_ByName(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    for (auto _ : state)
        w->LoadJournalTree(false);
}
BENCHMARK(LoadJournalTree_ByName)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same without widgets: the three statements read into the plain node list.
void ReadJournalTree_Core(benchmark::State &state)
{
    data::setProgramFolder(journalFolder());
    for (auto _ : state) {
        std::vector<journal::JournalNode> nodes;
        journal::readJournalTree(true, nodes);
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(ReadJournalTree_Core)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The tree's three statements, every row and field read, on a fresh keyed connection.
void ThreeStatements_BareApi(benchmark::State &state)
{
    const QByteArray path = (journalFolder() + QLatin1Char('/') + data::kJournalFile).toUtf8();
    const QByteArray pragma
        = "PRAGMA key = \"x'" + data::storeKey(data::kStorePassword).toHex() + "'\";";
    const QString &entries
        = state.range(0) ? data::kSelectJournalByDate : data::kSelectJournalByName;
    const QByteArray statements[] = {data::kSelectJournalYears.toUtf8(),
                                     data::kSelectJournalMonths.toUtf8(), entries.toUtf8()};
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("open failed");
            break;
        }
        int rows = 0;
        for (const QByteArray &sql : statements) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    else
                        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                }
                ++rows;
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
    }
}
// 1: entries by date (as the window loads), 0: by name.
BENCHMARK(ThreeStatements_BareApi)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// From the click to the tree painted, in this process (the key is derived already).
void OpenJournalWindow(benchmark::State &state)
{
    data::setProgramFolder(journalFolder());
    bench::benchHost();
    closeWindow();
    for (auto _ : state) {
        openAndPaint();
        state.PauseTiming();
        closeWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenJournalWindow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first open in a fresh process, once the work area is on screen: what a user sees
// after starting the program. It includes deriving the store key (once per process).
void OpenJournalWindow_FirstInProcess(benchmark::State &state)
{
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUNE_BENCH_JOURNAL_DIR"), journalFolder());
        p.setProcessEnvironment(env);
        p.start(self, {QStringLiteral("--open-once")});
        p.waitForFinished(60000);
        bool ok = false;
        const double ms = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("the child did not report");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(OpenJournalWindow_FirstInProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first entry shown after start-up also opens the program-wide recordset, which
// reads the whole journal once.
void ShowJournalEntry_First(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    for (auto _ : state) {
        state.PauseTiming();
        data::ResetProgramRecordsets();
        state.ResumeTiming();
        w->ShowJournalEntry(QStringLiteral("~1"));
    }
}
BENCHMARK(ShowJournalEntry_First)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void ShowJournalEntry(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    w->ShowJournalEntry(QStringLiteral("~1")); // the program-wide recordset opens on first use
    int i = 0;
    for (auto _ : state) {
        w->ShowJournalEntry(QStringLiteral("~%1").arg(1 + (i * 37) % kEntries));
        ++i;
    }
}
BENCHMARK(ShowJournalEntry)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// New, typing, Save: the row is added and the tree rebuilt with the new entry selected.
void SaveNewEntry(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    auto *newButton = w->findChild<QPushButton *>(QStringLiteral("cmdNewJournal"));
    auto *save = w->findChild<QPushButton *>(QStringLiteral("cmdSave"));
    auto *name = w->findChild<QLineEdit *>(QStringLiteral("txtJournalName"));
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    int i = 0;
    for (auto _ : state) {
        newButton->click();
        name->setText(QStringLiteral("Benchmark dream %1").arg(i));
        text->setPlainText(dreamText(i, 600));
        save->click();
        ++i;
    }
    if (w->hasUnsavedChanges())
        state.SkipWithError("a save did not go through");
}
BENCHMARK(SaveNewEntry)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The 1 MB entry: shown, then one edit saved (update and tree rebuild).
void LongEntry_Show(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    for (auto _ : state) {
        w->ShowJournalEntry(QStringLiteral("~1000000"));
        QCoreApplication::processEvents(); // layout and paint of the text
    }
}
BENCHMARK(LongEntry_Show)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void LongEntry_EditAndSave(benchmark::State &state)
{
    JournalWindow *w = openWindow();
    auto *tree = w->findChild<QTreeView *>(QStringLiteral("tvDreams"));
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    auto *save = w->findChild<QPushButton *>(QStringLiteral("cmdSave"));
    // Shown the way a click shows it, so Save updates it.
    w->LoadJournalTree(true);
    const QModelIndex item = w->node(QStringLiteral("~1000000"));
    tree->scrollTo(item);
    emit tree->clicked(item);
    for (auto _ : state) {
        QTextCursor c = text->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("x"));
        text->setTextCursor(c);
        QCoreApplication::processEvents();
        save->click();
    }
    if (w->hasUnsavedChanges())
        state.SkipWithError("a save did not go through");
}
BENCHMARK(LongEntry_EditAndSave)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int openOnce()
{
    installPlatform();
    data::setProgramFolder(journalFolder());
    // As in the program: the launcher is on screen before the user can click.
    bench::PaintSpy shown;
    bench::benchHost().area.viewport()->installEventFilter(&shown);
    while (!shown.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    bench::benchHost().area.viewport()->removeEventFilter(&shown);
    QElapsedTimer clock;
    clock.start();
    openAndPaint();
    std::printf("%.3f\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--open-once") == 0)
        return openOnce();
    installPlatform();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    closeWindow();
    benchmark::Shutdown();
    return 0;
}
