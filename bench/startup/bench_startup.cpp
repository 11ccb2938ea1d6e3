// Wall time and peak memory of a whole process start, launcher against a bare
// Qt window. Each child gets fresh settings and runtime folders, so the update
// reminder never waits for an answer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long runOnce(const char *path)
{
    char config[] = "/tmp/lune-bench-XXXXXX";
    if (!mkdtemp(config))
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", config, 1);
        setenv("XDG_RUNTIME_DIR", config, 1);
        execl(path, path, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    std::system((std::string("rm -rf ") + config).c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss; // KiB
}

void startProgram(benchmark::State &state, const char *path)
{
    long peak = 0;
    for (auto _ : state) {
        const long rss = runOnce(path);
        if (rss < 0) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
        peak = std::max(peak, rss);
    }
    state.counters["peak_rss_KiB"] = double(peak);
}

} // namespace

BENCHMARK_CAPTURE(startProgram, bare_qt_window, BARE_PATH)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(startProgram, launcher, LAUNCHER_PATH)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
