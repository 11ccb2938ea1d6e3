#include "startup.h"

#include "launcher.h"
#include "shell/shell.h"

#include "platform/application.h"
#include "platform/guard.h"
#include "platform/platform.h"

namespace lune {

std::unique_ptr<Launcher> startUp()
{
    if (platform().previousInstanceRunning()) {
        showInfo(nullptr, QStringLiteral("Application is already running"));
        QuitApplication();
        return nullptr;
    }
    ignoringErrors([] { RemindOfUpdate(); });
    auto launcher = std::make_unique<Launcher>();
    launcher->showMaximized();
    return launcher;
}

void configureApplication()
{
    QCoreApplication::setApplicationName(kAppTitle);
    QCoreApplication::setOrganizationName(kAppTitle);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/lunedream.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("lunedream"));
}

int runLuneDream(int argc, char **argv)
{
    // The embedded browser shares the GL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    configureApplication();

    auto launcher = startUp();
    if (!launcher)
        return 0;
    return app.exec();
}

} // namespace lune
