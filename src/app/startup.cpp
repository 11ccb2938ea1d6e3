#include "startup.h"

#include "launcher.h"
#include "shell/shell.h"

#include "platform/application.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/qtplatform.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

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

// The program's icon at the sizes a desktop asks for, from one reading of the
// picture: an SVG icon would read it again for every size the window system
// takes, before the first window can show.
static QIcon programIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/images/lunedream.svg"));
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void configureApplication()
{
    QCoreApplication::setApplicationName(kAppTitle);
    QCoreApplication::setOrganizationName(kAppTitle);
    QGuiApplication::setWindowIcon(programIcon());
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
    // Reading the font configuration costs a few milliseconds before the first
    // text can be measured. It runs beside the connection to the display,
    // which mostly waits for the display server; nothing else runs meanwhile.
    std::thread fontSetUp;
    try {
        fontSetUp = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread: the first text reads it instead.
    }
    Application app(argc, argv);
    if (fontSetUp.joinable())
        fontSetUp.join();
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
