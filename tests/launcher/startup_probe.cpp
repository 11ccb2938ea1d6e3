// The whole program as a user starts it; prints "shown" once the launcher is up
// and its event loop runs, then keeps running until it is killed.
#include "app/startup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return lune::runLuneDream(argc, argv, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
}
