#include "startup.h"

#include "launcher.h"
#include "programiconpixels.h"
#include "shell/shell.h"

#include "platform/application.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/qtplatform.h"

#include <QFontDatabase>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>
#include <thread>

#include <sched.h>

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
    { }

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
        if (which == SP_ToolBarHorizontalExtensionButton
            || which == SP_ToolBarVerticalExtensionButton)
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
            m_configured = m_configuredPromise.get_future();
            m_thread = std::thread([this, ready = m_ready.get_future()]() mutable {
                // Batch work: it does not preempt the interface thread or the
                // display server (which answers the application while it
                // connects) when they wake, yet keeps its fair share, so that
                // the first text never waits on a starved helper.
                sched_param param {};
                sched_setscheduler(0, SCHED_BATCH, &param);
                FcInit();
                m_configuredPromise.set_value();
                if (ready.get())
                    QFontDatabase::families();
            });
        } catch (const std::system_error &) {
            // No thread: the first text does it all.
            m_configured = {};
        }
    }
    FontSetUp(const FontSetUp &) = delete;
    FontSetUp &operator=(const FontSetUp &) = delete;
    ~FontSetUp() { finish(); }

    // The font list needs the application object.
    void applicationReady() { release(true); }

    // To be called before the first text is measured. A measurement made while
    // the helper still reads the configuration would not wait for it: the font
    // library would read the whole configuration a second time, in parallel.
    void waitUntilConfigured()
    {
        if (m_configured.valid())
            m_configured.wait();
    }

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
    std::promise<void> m_configuredPromise;
    std::future<void> m_configured;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace

// The program's icon at the sizes a desktop asks for. Its pixels were drawn from
// the picture when the program was built: the window system takes every size
// before the first window shows, and drawing the picture then cost more than
// the rest of the launcher's set-up.
static QIcon programIcon()
{
    QIcon icon;
    for (int i = 0; i < kProgramIconImageCount; ++i) {
        const ProgramIconImage &image = kProgramIconImages[i];
        icon.addPixmap(
            QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(image.pixels), image.side,
                                      image.side, QImage::Format_ARGB32_Premultiplied)));
    }
    return icon;
}

void configureApplication()
{
    QCoreApplication::setApplicationName(kAppTitle);
    QCoreApplication::setOrganizationName(kAppTitle);
    // Menus stay in their windows on every desktop: each program window keeps
    // its own menu bar inside the launcher, and a global menu would take only
    // the launcher's. It also spares a session-bus query before the first window.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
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
    const struct FinishFonts
    {
        FontSetUp &fonts;
        ~FinishFonts() { fonts.finish(); }
    } finishFonts {fonts};
    QApplication::setStyle(new ProgramStyle);
    setPlatform(std::make_unique<QtPlatform>());
    configureApplication();

    fonts.waitUntilConfigured();
    auto launcher = startUp();
    fonts.finish();
    if (!launcher)
        return 0;
    if (whenShown)
        QTimer::singleShot(0, &app, whenShown);
    return app.exec();
}

} // namespace lune
