/*
 * Entry point: returns runLuneDream's result, given argc and argv, as exit code.
 */
#include "app/startup.h"

int main(int argc, char **argv)
{
    return lune::runLuneDream(argc, argv);
}
