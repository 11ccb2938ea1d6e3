/*
 * Keeps a program-wide registry of named program windows and manages their life. load registers a
 * window and, when a host with a work area is set, hosts it as a subwindow there; it then runs the
 * window's load step and shows it. Closing, by unload or by the user, goes through closeEvent,
 * which marks the window unloaded, drops it from the registry and runs its unload handler once.
 * The registry holds guarded pointers, so deleted windows turn null and are pruned by find and
 * forget. An event filter on the launcher's menu bars hands Alt mnemonics to the active program
 * window's own menu bar.
 */
#include "programwindow.h"

#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcutEvent>

#include <stdexcept>

namespace lune {

namespace {
// Stays null until setProgramHost; without a host, loaded windows stay top-level widgets.
ProgramHost *g_host = nullptr;

QHash<QString, QPointer<ProgramWindow>> &loaded()
{
    static QHash<QString, QPointer<ProgramWindow>> windows;
    return windows;
}
// A program window's own menu bar lives inside the launcher's window, so Qt sees
// two owners for Alt+F and Alt+H and hands the keys to the launcher. While a
// program window is the active one, its own menus win.
class MnemonicRouter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut || !g_host || !g_host->workArea())
            return false;
        QMdiSubWindow *sub = g_host->workArea()->activeSubWindow();
        auto *w = sub ? qobject_cast<ProgramWindow *>(sub->widget()) : nullptr;
        if (!w || !w->isShown())
            return false;
        QWidget *focus = QApplication::focusWidget();
        // When focus sits in another window, the launcher keeps the key.
        if (focus && !sub->isAncestorOf(focus))
            return false;
        QMenuBar *own = w->findChild<QMenuBar *>();
        if (!own || own == watched)
            return false;
        const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
        const auto actions = own->actions();
        for (QAction *a : actions) {
            // A menu titled "&File" has mnemonic Alt+F; the first visible, enabled match is opened
            // and the event consumed.
            if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == key) {
                own->setActiveAction(a);
                return true;
            }
        }
        return false;
    }
};

MnemonicRouter *mnemonicRouter()
{
    // One filter for the whole run, owned by the application object.
    static MnemonicRouter *router = new MnemonicRouter(qApp);
    return router;
}
} // namespace

void setProgramHost(ProgramHost *host)
{
    g_host = host;
}

ProgramHost *programHost()
{
    return g_host;
}

void setWelcomePanelVisible(bool visible)
{
    if (g_host)
        g_host->setWelcomeVisible(visible);
}

ProgramWindow::ProgramWindow(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
}

ProgramWindow::~ProgramWindow()
{
    ProgramWindows::forget(this);
}

QWidget *ProgramWindow::frameWindow() const
{
    if (m_sub)
        return m_sub;
    return const_cast<ProgramWindow *>(this);
}

void ProgramWindow::showWindow()
{
    if (m_sub) {
        m_sub->show();
        m_sub->raise();
    } else {
        show();
    }
}

void ProgramWindow::hideWindow()
{
    frameWindow()->hide();
}

bool ProgramWindow::isShown() const
{
    return !frameWindow()->isHidden();
}

void ProgramWindow::unload()
{
    if (m_unloaded)
        return;
    // Closing the subwindow makes it close its hosted widget, so closeEvent runs in both branches.
    if (m_sub)
        m_sub->close();
    else
        close();
}

void ProgramWindow::placeCentredTop()
{
    QWidget *f = frameWindow();
    // With a 1920-pixel screen and an 800-pixel frame, x is 560.
    f->move((screenWidthPx() - f->width()) / 2, 0);
}

void ProgramWindow::resizeOuter(int width, int height)
{
    QWidget *f = frameWindow();
    f->resize(width, height);
}

void ProgramWindow::closeEvent(QCloseEvent *event)
{
    // A repeated close is accepted without running the unload handler again.
    if (m_unloaded) {
        event->accept();
        return;
    }
    m_unloaded = true;
    ProgramWindows::forget(this);
    onUnload();
    event->accept();
    // A hosted window is deleted with its subwindow, which has WA_DeleteOnClose; a top-level one
    // deletes itself later.
    if (!m_sub)
        deleteLater();
}

ProgramWindow *ProgramWindows::find(const QString &name)
{
    auto it = loaded().find(name);
    if (it == loaded().end())
        return nullptr;
    // A null pointer means the window was deleted; its stale entry is removed.
    if (!*it) {
        loaded().erase(it);
        return nullptr;
    }
    return it->data();
}

void ProgramWindows::unload(const QString &name)
{
    if (ProgramWindow *w = find(name))
        w->unload();
}

void ProgramWindows::load(ProgramWindow *w)
{
    loaded().insert(w->objectName(), w);
    if (ProgramHost *host = programHost(); host && host->workArea()) {
        QMdiSubWindow *sub = host->workArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        sub->setWindowIcon(w->windowIcon());
        w->m_sub = sub;
        // The filter goes on every menu bar in the launcher's window at each load, so bars added
        // since an earlier load get it too.
        const auto bars = host->workArea()->window()->findChildren<QMenuBar *>();
        for (QMenuBar *bar : bars)
            bar->installEventFilter(mnemonicRouter());
    }
    // A child window becomes visible the moment it is loaded, also when its
    // load step fails (the error still reaches the caller).
    try {
        w->onLoad();
    } catch (...) {
        // The window is shown even when its load step throws, and the error is rethrown with the
        // window still registered.
        w->showWindow();
        throw;
    }
    w->showWindow();
}

bool ProgramWindows::confirmLeaveAll()
{
    const auto windows = loaded().values();
    for (const QPointer<ProgramWindow> &w : windows) {
        if (w && !w->confirmLeave())
            return false;
    }
    return true;
}

void ProgramWindows::refuseName(const QString &name, const ProgramWindow *loaded)
{
    throw std::logic_error(QStringLiteral("The window name %1 is already used by a %2.")
                               .arg(name, QString::fromLatin1(loaded->metaObject()->className()))
                               .toStdString());
}

void ProgramWindows::forget(ProgramWindow *w)
{
    auto &map = loaded();
    for (auto it = map.begin(); it != map.end();) {
        if (it->isNull() || it->data() == w)
            it = map.erase(it);
        else
            ++it;
    }
}

} // namespace lune
