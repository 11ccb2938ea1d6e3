// One measured read of a store in a fresh process, for the benchmarks' peak
// memory: "store_walk bare|layer STORE" prints "rows wall_ns cpu_ns peak_kib"
// (CPU time: the walk's share of the processor, whatever else runs).

#include "storewalk.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>

namespace {

long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

long long cpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || (std::strcmp(argv[1], "bare") != 0 && std::strcmp(argv[1], "layer") != 0)) {
        std::fprintf(stderr, "usage: store_walk bare|layer STORE\n");
        return 2;
    }
    const bool bare = std::strcmp(argv[1], "bare") == 0;
    // Derived before the clock starts, as the program derives it once.
    const QByteArray pragma = storewalk::keyPragma();
    const auto start = std::chrono::steady_clock::now();
    const long long cpuStart = cpuNs();
    long rows = -1;
    try {
        rows = bare ? storewalk::bare(QByteArray(argv[2]), pragma)
                    : storewalk::layer(QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store_walk: %s\n", e.what());
        return 1;
    }
    const long long cpu = cpuNs() - cpuStart;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::printf("%ld %lld %lld %ld\n", rows, static_cast<long long>(ns), cpu, peakKiB());
    return rows < 0 ? 1 : 0;
}
