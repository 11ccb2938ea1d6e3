/*
 * Keeps one shown test host for every window benchmark, and runs the benchmarks inside a
 * QApplication whose fake platform already holds an up-to-date update reminder. After the run it
 * unloads the journal window and delivers its pending deletions before the benchmark library shuts
 * down.
 */
#include "benchwindow.h"

#include "journal/journalwindow.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace lune::bench {

TestHost &benchHost()
{
    static TestHost *host = [] {
        auto *made = new TestHost;
        made->area.resize(1280, 900);
        made->area.show();
        return made;
    }();
    return *host;
}

int runWindowBenchmarks(int argc, char **argv)
{
    QApplication app(argc, argv);
    FakePlatform *fake = FakePlatform::install();
    fake->settings.insert(kReminderSettingKey, reminderValue(fake->todayDate));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    ProgramWindows::unload(kJournalWindowName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    benchmark::Shutdown();
    return 0;
}

} // namespace lune::bench
