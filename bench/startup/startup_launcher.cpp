// Starts the launcher exactly as the program does and quits once it is shown.
#include "app/startup.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    return lune::runLuneDream(argc, argv, [] { QCoreApplication::quit(); });
}
