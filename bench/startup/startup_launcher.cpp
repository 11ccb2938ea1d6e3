// Starts the launcher exactly as the program does and quits once it is shown.
#include "app/launcher.h"
#include "app/startup.h"
#include "platform/application.h"

#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    lune::Application app(argc, argv);
    lune::configureApplication();
    auto launcher = lune::startUp();
    if (!launcher)
        return 1;
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
