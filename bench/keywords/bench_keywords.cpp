// Keyword library costs:
// - analysis of a 20,000-word entry against a 5,000-keyword library: the one-pass
//   matcher against the per-keyword search it replaces, and the whole "Analyze This
//   Dream" click (library read, search, marks and list);
// - import of a 10,000-keyword update file (half new) into a 10,000-keyword library
//   under each option, through the update window, against inserting the same rows in
//   one transaction through the bare SQLCipher API;
// - opening the keyword editor on a 10,000-keyword library;
// - picking, in the keyword editor, a keyword whose description is one line without
//   spaces (up to 1 MB, as update files bring them): the boxes filled and the window
//   painted. The target is 100 ms for any text up to 1 MB.
//
// Medians: ./bench_keywords --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Run offscreen or under Xvfb (xvfb-run -a -s '-screen 0 1280x1024x24' ./bench_keywords).

#include "journal/journalwindow.h"
#include "keywords/keyupdatewindow.h"
#include "keywords/keywordeditor.h"
#include "keywords/keywordmatcher.h"
#include "keywords/keywordupdate.h"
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
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace lune;
using lune::storetool::SourceRow;

namespace {

constexpr int kEntryWords = 20000;
constexpr int kAnalysisKeywords = 5000;
constexpr int kLibraryKeywords = 10000;
constexpr int kUpdateKeywords = 10000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Made-up words of 3 to 9 letters, all different.
QStringList makeWords(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QStringList words;
    QSet<QString> seen;
    while (words.size() < count) {
        QString w;
        const int length = 3 + rng.bounded(7);
        for (int i = 0; i < length; ++i)
            w += QChar(u'a' + rng.bounded(26));
        if (!seen.contains(w)) {
            seen.insert(w);
            words << w;
        }
    }
    return words;
}

// 5,000 keywords (a tenth of them two-word phrases) and a 20,000-word entry in which
// about one word in six is a keyword, in varied case, with punctuation and line breaks.
struct AnalysisCase
{
    QStringList keywords;
    QString text;
};

const AnalysisCase &analysisCase()
{
    static const AnalysisCase c = [] {
        AnalysisCase out;
        const QStringList words = makeWords(kAnalysisKeywords + 3000, 7);
        QRandomGenerator rng(11);
        for (int i = 0; i < kAnalysisKeywords; ++i)
            out.keywords << (i % 10 == 0 ? words[i] + QLatin1Char(' ')
                                     + words[(i * 7 + 1) % kAnalysisKeywords]
                                         : words[i]);
        const char *stops[] = {" ", " ", " ", " ", ", ", ". ", "; ", "\n", " (", ") "};
        for (int i = 0; i < kEntryWords; ++i) {
            QString w = rng.bounded(6) == 0 ? words[rng.bounded(kAnalysisKeywords)]
                                            : words[kAnalysisKeywords + rng.bounded(3000)];
            if (rng.bounded(5) == 0)
                w[0] = w[0].toUpper();
            out.text += w + QLatin1String(stops[rng.bounded(10)]);
        }
        return out;
    }();
    return c;
}

void Matcher_OnePass(benchmark::State &state)
{
    const AnalysisCase &c = analysisCase();
    std::size_t found = 0;
    for (auto _ : state) {
        const keywords::KeywordMatcher matcher(c.keywords);
        const auto result = matcher.find(c.text);
        found = 0;
        for (const auto &r : result)
            found += r.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(Matcher_OnePass)->Unit(benchmark::kMillisecond);

// What the analysis did before: one whole-word search through the text per keyword.
void Matcher_PerKeyword(benchmark::State &state)
{
    const AnalysisCase &c = analysisCase();
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString &k : c.keywords)
            found += keywords::keywordOccurrences(c.text, k).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(Matcher_PerKeyword)->Unit(benchmark::kMillisecond);

QString keywordText(int i)
{
    return QStringLiteral("keyword %1").arg(i, 5, 10, QLatin1Char('0'));
}

// The pristine 10,000-keyword library, copied before each run that writes.
const QString &libraryTemplate()
{
    static const QString path = [] {
        std::vector<SourceRow> rows;
        for (int i = 0; i < kLibraryKeywords; ++i)
            rows.push_back({keywordText(i * 2),
                            QStringLiteral("Meaning number %1: a sentence of ordinary length that "
                                           "says what this dream picture may stand for.")
                                .arg(i),
                            i + 1});
        const QString out = folder().filePath(QStringLiteral("library-template.dll"));
        storetool::writeKeywordsStore(out, rows, storetool::Existing::Replace);
        return out;
    }();
    return path;
}

// 10,000 keywords: the even ones are in the library, the odd ones are new.
const std::vector<SourceRow> &updateRows()
{
    static const std::vector<SourceRow> rows = [] {
        std::vector<SourceRow> out;
        for (int i = 0; i < kUpdateKeywords; ++i)
            out.push_back({keywordText(i),
                           QStringLiteral("Updated meaning %1, from the keyword "
                                          "library's maintainers.")
                               .arg(i),
                           i + 1});
        return out;
    }();
    return rows;
}

const QString &updateFile()
{
    static const QString path = [] {
        const QString out = folder().filePath(QStringLiteral("update.udj"));
        storetool::writeUpdateFile(out, updateRows());
        return out;
    }();
    return path;
}

QString freshLibrary()
{
    const QString path = data::StorePath(data::kKeywordsFile);
    QFile::remove(path);
    QFile::copy(libraryTemplate(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    data::ResetProgramRecordsets();
    return path;
}

void Import_Window(benchmark::State &state)
{
    const int option = int(state.range(0));
    updateFile();
    for (auto _ : state) {
        state.PauseTiming();
        freshLibrary();
        auto *window = new KeywordUpdateWindow;
        window->setFileName(updateFile());
        if (!window->ProcessUpdateData()) {
            state.SkipWithError("update file refused");
            delete window;
            break;
        }
        window->findChild<QRadioButton *>(QStringLiteral("optOption_%1").arg(option))
            ->setChecked(true);
        window->findChild<QPushButton *>(QStringLiteral("cmdCkeckAll"))->click();
        data::KeywordRecordset()->RecordCount(); // the library open, as in the program
        state.ResumeTiming();
        window->findChild<QPushButton *>(QStringLiteral("cmdImport"))->click();
        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(Import_Window)->Arg(0)->Arg(1)->Arg(2)->ArgName("option")->Unit(benchmark::kMillisecond);

// The same 10,000 rows inserted in one transaction, one prepared statement.
void Import_BareApi(benchmark::State &state)
{
    const QByteArray pragma
        = "PRAGMA key = \"x'" + data::storeKey(data::kStorePassword).toHex() + "'\";";
    std::vector<QByteArray> keywords;
    std::vector<QByteArray> descriptions;
    for (const SourceRow &r : updateRows()) {
        keywords.push_back(r.first.toUtf8());
        descriptions.push_back(r.second.toUtf8());
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = freshLibrary().toUtf8();
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tblKeywords (Keyword, Description) VALUES (?1, ?2)", -1,
                           &insert, nullptr);
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            sqlite3_bind_text(insert, 1, keywords[i].constData(), int(keywords[i].size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, descriptions[i].constData(), int(descriptions[i].size()),
                              SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            state.SkipWithError("commit failed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(Import_BareApi)->Unit(benchmark::kMillisecond);

void KeywordEditor_Open(benchmark::State &state)
{
    freshLibrary();
    for (auto _ : state) {
        KeywordEditorWindow editor;
        editor.load();
        editor.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(
            editor.findChild<QTreeWidget *>(QStringLiteral("lvKeywords"))->topLevelItemCount());
    }
}
BENCHMARK(KeywordEditor_Open)->Unit(benchmark::kMillisecond);

// One line of length letters, without a space or any other break.
QString unbrokenLine(int length)
{
    QString line(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        line[i] = QChar(u'a' + (i * 7) % 26);
    return line;
}

void KeywordEditor_PickLongDescription(benchmark::State &state)
{
    const int length = int(state.range(0));
    const QString description = unbrokenLine(length);
    QFile::remove(data::StorePath(data::kKeywordsFile));
    storetool::writeKeywordsStore(data::StorePath(data::kKeywordsFile),
                                  {{QStringLiteral("apple"), QStringLiteral("Health."), 1},
                                   {QStringLiteral("long"), description, 2},
                                   {QStringLiteral("zebra"), QStringLiteral("Stripes."), 3}},
                                  storetool::Existing::Replace);
    data::ResetProgramRecordsets();
    KeywordEditorWindow editor;
    editor.load();
    editor.show();
    QCoreApplication::processEvents();
    auto *list = editor.findChild<QTreeWidget *>(QStringLiteral("lvKeywords"));
    auto *box = editor.findChild<QPlainTextEdit *>(QStringLiteral("txtKeywordDesc"));
    QTreeWidgetItem *shortRow = list->topLevelItem(0);
    QTreeWidgetItem *longRow = list->topLevelItem(1);
    for (auto _ : state) {
        state.PauseTiming();
        list->setCurrentItem(shortRow);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        list->setCurrentItem(longRow); // picked as a click picks it
        QCoreApplication::processEvents(); // painted
    }
    if (box->document()->characterCount() < length)
        state.SkipWithError("the description is not shown whole");
}
BENCHMARK(KeywordEditor_PickLongDescription)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// The whole click: library requeried and read, one pass, marks in one edit, the list.
void Analyze_Click(benchmark::State &state)
{
    const AnalysisCase &c = analysisCase();
    {
        std::vector<SourceRow> rows;
        for (int i = 0; i < c.keywords.size(); ++i)
            rows.push_back(
                {c.keywords[i], QStringLiteral("Meaning of %1.").arg(c.keywords[i]), i + 1});
        QFile::remove(data::StorePath(data::kKeywordsFile));
        storetool::writeKeywordsStore(data::StorePath(data::kKeywordsFile), rows,
                                      storetool::Existing::Replace);
        QFile::remove(data::StorePath(data::kJournalFile));
        storetool::writeJournalStore(data::StorePath(data::kJournalFile),
                                     storetool::Existing::Replace);
        data::ResetProgramRecordsets();
    }
    TestHost host;
    host.area.resize(1200, 900);
    host.area.show();
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    w->findChild<QPushButton *>(QStringLiteral("cmdNewJournal"))->click();
    auto *text = w->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    text->setPlainText(c.text);
    auto *analyze = w->findChild<QPushButton *>(QStringLiteral("cmdAnalyze"));
    auto *list = w->findChild<QTreeWidget *>(QStringLiteral("lvKeywords"));
    for (auto _ : state) {
        analyze->click();
        QCoreApplication::processEvents(); // painted
        benchmark::DoNotOptimize(list->topLevelItemCount());
    }
    state.counters["listed"] = list->topLevelItemCount();
    static_cast<FakePlatform &>(platform())
        .answers.push_back(MsgAnswer::No); // the unsaved entry goes
    w->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    data::ResetProgramRecordsets();
}
BENCHMARK(Analyze_Click)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // No dialogs; the reminder is up to date.
    FakePlatform *fake = FakePlatform::install();
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate));
    data::setProgramFolder(folder().path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    data::ResetProgramRecordsets();
    return 0;
}
