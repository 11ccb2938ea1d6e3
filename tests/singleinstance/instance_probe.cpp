// Prints "first" or "running" as the program's start-up would decide; with
// "hold" it keeps its claim until standard input closes.
#include "platform/qtplatform.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    lune::QtPlatform platform;
    const bool running = platform.previousInstanceRunning();
    std::printf("%s\n", running ? "running" : "first");
    std::fflush(stdout);
    if (!running && argc > 1 && qstrcmp(argv[1], "hold") == 0) {
        char buf[64];
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
        }
    }
    return 0;
}
