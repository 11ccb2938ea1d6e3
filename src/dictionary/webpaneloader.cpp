#include "webpaneloader.h"

#include "webpane.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <stdexcept>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Exported by QtGui; Qt WebEngine shares its textures through this context.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace lune {

namespace {

QString g_moduleFolder;

// Qt WebEngine needs a global OpenGL share context made before it starts.
// Linking it into the program (or Qt::AA_ShareOpenGLContexts) would make Qt
// create one inside the QApplication constructor and every start would pay
// for Mesa; loading the module with no context crashes inside WebEngine 6.4.
// So the context is made here, on the first request for a web view, just
// before the module loads. Offscreen no OpenGL loads (create() fails) and
// WebEngine renders in software by itself. Recheck on a Qt upgrade (the hook is semi-private).
void ensureShareContext()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QOpenGLContext::globalShareContext())
        return;
    static QOpenGLContext *context = nullptr;
    context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Offscreen create() fails; WebEngine still reads the context's format.
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        delete context;
        context = nullptr;
    });
}

LuneCreateWebPane resolveFactory()
{
    static LuneCreateWebPane factory = nullptr;
    if (factory)
        return factory;
    QStringList tried;
    for (const QString &path : webPaneModuleCandidates()) {
        if (!QFile::exists(path))
            continue;
        ensureShareContext();
        // Chromium's sandbox cannot run as root (CI runs everything as root).
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Kept loaded for the life of the process: WebEngine cannot restart.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            tried << library.errorString();
            continue;
        }
        factory = reinterpret_cast<LuneCreateWebPane>(library.resolve(LUNE_CREATE_WEB_PANE));
        if (factory)
            return factory;
        tried << library.errorString();
    }
    if (tried.isEmpty())
        tried << QStringLiteral("The web browser component (%1) is not installed.")
                     .arg(QStringLiteral(LUNE_WEB_PANE_MODULE));
    throw std::runtime_error(tried.join(QLatin1Char('\n')).toStdString());
}

} // namespace

QStringList webPaneModuleCandidates()
{
    const QString file = QStringLiteral(LUNE_WEB_PANE_MODULE);
    const QDir exe(QCoreApplication::applicationDirPath());
    QStringList paths;
    if (!g_moduleFolder.isEmpty())
        paths << QDir(g_moduleFolder).filePath(file);
    paths << exe.filePath(file) << exe.filePath(QStringLiteral("../lib/") + file)
          << exe.filePath(QStringLiteral("../") + QStringLiteral(LUNE_INSTALL_LIBDIR)
                          + QStringLiteral("/lunedream/") + file)
          // Programs run from the build tree (tests, benchmarks).
          << QDir(QStringLiteral(LUNE_BUILD_RUNTIME_DIR)).filePath(file);
    for (QString &p : paths)
        p = QDir::cleanPath(p);
    return paths;
}

void setWebPaneModuleFolder(const QString &folder)
{
    g_moduleFolder = folder;
}

WebPane *createWebPane(QWidget *parent)
{
    return resolveFactory()(parent);
}

} // namespace lune
