#include "startup.h"

#include "launcher.h"
#include "shell/shell.h"

#include "platform/application.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/qtplatform.h"

#include <QFontDatabase>
#include <QIcon>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <future>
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

namespace {

// A standard icon read from the style when it is first drawn or measured.
class DeferredStandardIcon : public QIconEngine
{
public:
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which)
        : m_style(style), m_which(which)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new DeferredStandardIcon(m_style, m_which); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }

private:
    const QIcon &icon()
    {
        if (!m_loaded && m_style) {
            m_icon = m_style->standardIcon(m_which);
            m_loaded = true;
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_loaded = false;
};

// The desktop's style, except that the menu bar's overflow button gets its
// icon only when it is drawn: reading it when the menu bar is made loads every
// image-format plugin before the launcher shows, and with two menus the button
// hardly ever appears.
class ProgramStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// Before the first text can be measured, the font configuration must be read
// and the installed fonts listed: several milliseconds that need nothing else.
// A helper thread reads the configuration while the application connects to
// the display (which mostly waits for the display server), and lists the fonts
// while the launcher's widgets are made; the first measurement waits for the
// list if it is not done yet.
class FontSetUp
{
public:
    FontSetUp()
    {
        try {
            m_thread = std::thread([ready = m_ready.get_future()]() mutable {
                FcInit();
                if (ready.get())
                    QFontDatabase::families();
            });
        } catch (const std::system_error &) {
            // No thread: the first text does it all.
        }
    }
    FontSetUp(const FontSetUp &) = delete;
    FontSetUp &operator=(const FontSetUp &) = delete;
    ~FontSetUp() { finish(); }

    // The font list needs the application object.
    void applicationReady() { release(true); }

    // Waits for the helper; the application must still exist.
    void finish()
    {
        release(false);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void release(bool listFonts)
    {
        if (!m_released) {
            m_released = true;
            m_ready.set_value(listFonts);
        }
    }

    std::promise<bool> m_ready;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace

// The program's icon at the sizes a desktop asks for, from one reading of the
// picture: an SVG icon would read it again for every size the window system
// takes, before the first window can show.
static QIcon programIcon()
{
    QSvgRenderer renderer(QStringLiteral(":/images/lunedream.svg"));
    QIcon icon;
    for (int side : {16, 32, 48, 64}) {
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
    // viewer makes that share context itself, on its first request for a web
    // view, before it loads the web-view module (dictionary/webpaneloader.cpp).

    FontSetUp fonts;
    Application app(argc, argv);
    fonts.applicationReady();
    // Declared after the application, so it is done before the application goes.
    const struct FinishFonts {
        FontSetUp &fonts;
        ~FinishFonts() { fonts.finish(); }
    } finishFonts{fonts};
    QApplication::setStyle(new ProgramStyle);
    setPlatform(std::make_unique<QtPlatform>());
    configureApplication();

    auto launcher = startUp();
    fonts.finish();
    if (!launcher)
        return 0;
    if (whenShown)
        QTimer::singleShot(0, &app, whenShown);
    return app.exec();
}

} // namespace lune
