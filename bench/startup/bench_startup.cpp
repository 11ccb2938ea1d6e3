// Wall time and peak memory of a whole process start, launcher against a bare
// Qt window, in two modes:
//  - offscreen: QT_QPA_PLATFORM=offscreen, timed from exec to the child's exit
//    (it quits once its window is shown);
//  - Xvfb: a real X server (started here, or $DISPLAY when there is no Xvfb),
//    timed from exec to the MapNotify of the child's top-level window. Offscreen
//    no OpenGL context is ever made, so only this mode shows what a real display
//    pays.
// The paired runs start both programs in turn and report the median ratio of
// each pair, which a machine whose speed drifts during the run upsets least;
// they also pair the bare window with a window showing one label, the floor
// for any window with text. The "usual" pairs time a start after the first,
// in a home where the program has run once.
// Peak memory is the child's peak resident set (wait4). LUNE_BENCH_LAUNCHER and
// LUNE_BENCH_BARE, when set, name other programs to time (an older build, say). Each child gets
// fresh settings, cache and runtime folders, so the update reminder never waits for an answer and
// no instance lock is shared.
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample
{
    double seconds = 0;
    long peakKiB = 0;
};

// A fresh folder for settings and the runtime lock; removed with the object.
struct FreshHome
{
    std::string path;
    FreshHome()
    {
        char tmpl[] = "/tmp/lune-bench-XXXXXX";
        if (mkdtemp(tmpl))
            path = tmpl;
    }
    ~FreshHome()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

pid_t spawn(const char *path, const char *platform, const std::string &home,
            const std::string &display)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", platform, 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("TMPDIR", home.c_str(), 1);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        // Qt's chatter (the offscreen plugin's hints) would drown the table;
        // failures show in the exit status.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(path, path, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the child; its peak resident set in KiB, or -1 when it failed.
long reap(pid_t pid)
{
    int status = 0;
    struct rusage usage
    {
    };
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

std::optional<Sample> runOffscreenIn(const char *path, const FreshHome &home)
{
    if (home.path.empty())
        return std::nullopt;
    const auto t0 = Clock::now();
    const pid_t pid = spawn(path, "offscreen", home.path, {});
    if (pid < 0)
        return std::nullopt;
    const long peak = reap(pid);
    const auto t1 = Clock::now();
    if (peak < 0)
        return std::nullopt;
    return Sample {std::chrono::duration<double>(t1 - t0).count(), peak};
}

std::optional<Sample> runOffscreen(const char *path)
{
    return runOffscreenIn(path, FreshHome());
}

// ---- X side -------------------------------------------------------------

// An X server for the whole run: our own Xvfb when there is one, else $DISPLAY.
class XServer
{
public:
    static XServer &get()
    {
        static XServer server;
        return server;
    }

    bool usable() const { return m_conn != nullptr; }
    const std::string &why() const { return m_why; }
    const std::string &display() const { return m_display; }
    bool ownServer() const { return m_xvfb > 0; }
    xcb_connection_t *conn() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t wmPid() const { return m_wmPid; }

    ~XServer()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            int status = 0;
            waitpid(m_xvfb, &status, 0);
        }
    }

private:
    XServer()
    {
        if (!startXvfb()) {
            const char *env = std::getenv("DISPLAY");
            if (!env || !*env) {
                m_why = "skipped: no Xvfb to start and no $DISPLAY";
                return;
            }
            m_display = env;
        }
        int screenNumber = 0;
        m_conn = xcb_connect(m_display.c_str(), &screenNumber);
        if (xcb_connection_has_error(m_conn)) {
            xcb_disconnect(m_conn);
            m_conn = nullptr;
            m_why = "skipped: cannot connect to X display " + m_display;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto *reply = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, sizeof name - 1, name), nullptr);
        if (reply) {
            m_wmPid = reply->atom;
            std::free(reply);
        }
        xcb_flush(m_conn);
    }

    bool startXvfb()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const pid_t pid = fork();
        if (pid == 0) {
            // -displayfd picks a free display and writes its number to the pipe.
            dup2(fds[1], 3);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        struct pollfd p
        {
            fds[0], POLLIN, 0
        };
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            return false;
        }
        m_xvfb = pid;
        m_display = ":" + number;
        return true;
    }

    pid_t m_xvfb = -1;
    std::string m_display;
    std::string m_why;
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
};

// The process id a window claims through _NET_WM_PID, or -1.
long windowPid(XServer &x, xcb_window_t w)
{
    if (x.wmPid() == XCB_ATOM_NONE)
        return -1;
    auto *reply = xcb_get_property_reply(
        x.conn(), xcb_get_property(x.conn(), 0, w, x.wmPid(), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

// Waits until the child maps a top-level window. Windows created on the root
// are watched themselves too, so a window manager that reparents them does not
// hide their MapNotify.
bool waitForMap(XServer &x, pid_t child, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = xcb_get_file_descriptor(x.conn());
    auto isChilds = [&](xcb_window_t w) {
        const long pid = windowPid(x, w);
        return pid == child || (pid < 0 && x.ownServer());
    };
    for (;;) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(x.conn())) {
            const uint8_t type = e->response_type & 0x7f;
            bool mapped = false;
            if (type == XCB_CREATE_NOTIFY) {
                auto *ce = reinterpret_cast<xcb_create_notify_event_t *>(e);
                if (ce->parent == x.root() && !ce->override_redirect) {
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(x.conn(), ce->window, XCB_CW_EVENT_MASK, &mask);
                    xcb_flush(x.conn());
                }
            } else if (type == XCB_MAP_NOTIFY) {
                auto *me = reinterpret_cast<xcb_map_notify_event_t *>(e);
                mapped = !me->override_redirect && isChilds(me->window);
            }
            std::free(e);
            if (mapped)
                return true;
        }
        if (xcb_connection_has_error(x.conn()))
            return false;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                  .count();
        if (left <= 0)
            return false;
        struct pollfd p
        {
            fd, POLLIN, 0
        };
        poll(&p, 1, int(left));
    }
}

std::optional<Sample> runXvfbIn(const char *path, const FreshHome &home)
{
    XServer &x = XServer::get();
    if (home.path.empty())
        return std::nullopt;
    // Drop anything left from the previous child.
    while (xcb_generic_event_t *e = xcb_poll_for_event(x.conn()))
        std::free(e);
    const auto t0 = Clock::now();
    const pid_t pid = spawn(path, "xcb", home.path, x.display());
    if (pid < 0)
        return std::nullopt;
    const bool mapped = waitForMap(x, pid, 30000);
    const auto t1 = Clock::now();
    if (!mapped)
        kill(pid, SIGKILL);
    const long peak = reap(pid);
    if (!mapped || peak < 0)
        return std::nullopt;
    return Sample {std::chrono::duration<double>(t1 - t0).count(), peak};
}

std::optional<Sample> runXvfb(const char *path)
{
    return runXvfbIn(path, FreshHome());
}

// A usual start: the program ran once before in the same home, so this is not
// its first start (which stores the update reminder's first date on the way
// out, a disk sync that the offscreen figure, timed to the exit, would count).
template<typename RunIn> std::optional<Sample> usualStart(RunIn runIn, const char *path)
{
    FreshHome home;
    if (!runIn(path, home))
        return std::nullopt;
    return runIn(path, home);
}

std::optional<Sample> runOffscreenUsual(const char *path)
{
    return usualStart(runOffscreenIn, path);
}

std::optional<Sample> runXvfbUsual(const char *path)
{
    return usualStart(runXvfbIn, path);
}

// ---- benchmarks ---------------------------------------------------------

template<typename Run> void measure(benchmark::State &state, const char *path, Run run)
{
    std::vector<long> peaks;
    for (auto _ : state) {
        const auto sample = run(path);
        if (!sample) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(sample->seconds);
        peaks.push_back(sample->peakKiB);
    }
    std::sort(peaks.begin(), peaks.end());
    if (!peaks.empty())
        state.counters["peak_rss_KiB"] = double(peaks[peaks.size() / 2]);
}

const char *program(const char *path)
{
    const char *name = std::strcmp(path, LAUNCHER_PATH) == 0 ? "LUNE_BENCH_LAUNCHER"
        : std::strcmp(path, BARE_PATH) == 0                  ? "LUNE_BENCH_BARE"
                                                             : nullptr;
    const char *other = name ? std::getenv(name) : nullptr;
    return other && *other ? other : path;
}

void offscreen(benchmark::State &state, const char *path)
{
    measure(state, program(path), runOffscreen);
}

void xvfb(benchmark::State &state, const char *path)
{
    path = program(path);
    if (!XServer::get().usable()) {
        state.SkipWithError(XServer::get().why().c_str());
        return;
    }
    measure(state, path, runXvfb);
}

// The bare window and another program (the launcher, or the one-label window)
// started in turn, the order swapped every round, so that a machine that speeds
// up or slows down during the run (a shared virtual machine does) weighs on both
// alike. Reports the medians of both times and of the ratio of each round's
// pair; the iteration time is the other program's.
template<typename Run> void paired(benchmark::State &state, const char *path, Run run)
{
    const char *bare = program(BARE_PATH);
    const char *launcher = program(path);
    std::vector<double> bareTimes, programTimes, ratios;
    bool launcherFirst = false;
    for (auto _ : state) {
        std::optional<Sample> b, l;
        if (launcherFirst) {
            l = run(launcher);
            b = run(bare);
        } else {
            b = run(bare);
            l = run(launcher);
        }
        launcherFirst = !launcherFirst;
        if (!b || !l) {
            state.SkipWithError("a program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(l->seconds);
        bareTimes.push_back(b->seconds * 1e3);
        programTimes.push_back(l->seconds * 1e3);
        ratios.push_back(l->seconds / b->seconds);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["bare_ms"] = median(bareTimes);
    state.counters["program_ms"] = median(programTimes);
    state.counters["ratio"] = median(ratios);
}

void pairedOffscreen(benchmark::State &state, const char *path)
{
    paired(state, path, runOffscreen);
}

void pairedOffscreenUsual(benchmark::State &state, const char *path)
{
    paired(state, path, runOffscreenUsual);
}

void pairedXvfb(benchmark::State &state, const char *path)
{
    if (!XServer::get().usable()) {
        state.SkipWithError(XServer::get().why().c_str());
        return;
    }
    paired(state, path, runXvfb);
}

void pairedXvfbUsual(benchmark::State &state, const char *path)
{
    if (!XServer::get().usable()) {
        state.SkipWithError(XServer::get().why().c_str());
        return;
    }
    paired(state, path, runXvfbUsual);
}

} // namespace

// The fastest repetition beside the median: on a shared machine it shows what
// the program costs when nothing else competes for the processor.
static double fastest(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK_CAPTURE(offscreen, bare_qt_window, BARE_PATH)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(offscreen, launcher, LAUNCHER_PATH)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(xvfb, bare_qt_window, BARE_PATH)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(xvfb, launcher, LAUNCHER_PATH)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", fastest);

BENCHMARK_CAPTURE(pairedOffscreen, launcher, LAUNCHER_PATH)
    ->Name("offscreen/paired/launcher")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);
BENCHMARK_CAPTURE(pairedXvfb, launcher, LAUNCHER_PATH)
    ->Name("xvfb/paired/launcher")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);
// The same against a window with one label: how much of the launcher's ratio
// any text costs.
// Starts after the first: the way a user mostly meets the program.
BENCHMARK_CAPTURE(pairedOffscreenUsual, launcher, LAUNCHER_PATH)
    ->Name("offscreen/paired_usual/launcher")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);
BENCHMARK_CAPTURE(pairedXvfbUsual, launcher, LAUNCHER_PATH)
    ->Name("xvfb/paired_usual/launcher")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);
BENCHMARK_CAPTURE(pairedOffscreen, one_label, LABEL_PATH)
    ->Name("offscreen/paired/one_label")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);
BENCHMARK_CAPTURE(pairedXvfb, one_label, LABEL_PATH)
    ->Name("xvfb/paired/one_label")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(61);

BENCHMARK_MAIN();
