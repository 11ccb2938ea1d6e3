// Prints "first" or "running" as the program's start-up would decide, after a
// line "notice: <text>" for each message the platform would have shown; with
// "hold" it keeps its claim until standard input closes. LUNE_PROBE_STORES names
// the folder that holds its stores.
#include "data/store.h"
#include "platform/qtplatform.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The real platform, with its message boxes written to standard output.
class ProbePlatform : public lune::QtPlatform
{
public:
    lune::MsgAnswer message(QWidget *, const QString &, const QString &text, lune::MsgIcon,
                            lune::MsgButtons) override
    {
        std::printf("notice: %s\n", qPrintable(text));
        return lune::MsgAnswer::Ok;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    lune::data::setProgramFolder(qEnvironmentVariable("LUNE_PROBE_STORES"));
    ProbePlatform platform;
    const bool running = platform.previousInstanceRunning();
    std::printf("%s\n", running ? "running" : "first");
    std::fflush(stdout);
    if (!running && argc > 1 && qstrcmp(argv[1], "hold") == 0) {
        char buf[64];
        while (std::fread(buf, 1, sizeof buf, stdin) > 0) { }
    }
    return 0;
}
