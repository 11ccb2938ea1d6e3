// The whole program as a user starts it; prints "shown" once the launcher is up
// and its event loop runs, then whether the store engine is in the process by then
// ("engine: mapped" or "engine: not mapped"), and keeps running until it is killed.
#include "app/startup.h"

#include <cstdio>
#include <cstring>

namespace {

bool engineMapped()
{
    std::FILE *maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return true; // cannot tell: say the worse
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, "liblunesqlite") || std::strstr(line, "libcrypto");
    std::fclose(maps);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    return lune::runLuneDream(argc, argv, [] {
        std::printf("shown\nengine: %s\n", engineMapped() ? "mapped" : "not mapped");
        std::fflush(stdout);
    });
}
