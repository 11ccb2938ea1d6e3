#include "startup.h"

#include "launcher.h"
#include "shell/shell.h"

#include "platform/application.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/qtplatform.h"

#include <QTimer>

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

int runLuneDream(int argc, char **argv, const std::function<void()> &whenShown)
{
    // No OpenGL at start: Qt::AA_ShareOpenGLContexts (or linking WebEngine into
    // the executable) makes Qt create a global GL context before the first
    // window, loading Mesa at a cost of about 50 ms and 60 MiB. The meaning
    // viewer, on its first request for a web view and before it loads the
    // web-view module, creates that share context itself: a QOpenGLContext
    // with QSurfaceFormat::defaultFormat(), create(), then
    // qt_gl_set_global_share_context(), released in a qAddPostRoutine.
    Application app(argc, argv);
    setPlatform(std::make_unique<QtPlatform>());
    configureApplication();

    auto launcher = startUp();
    if (!launcher)
        return 0;
    if (whenShown)
        QTimer::singleShot(0, &app, whenShown);
    return app.exec();
}

} // namespace lune
