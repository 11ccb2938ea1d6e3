#pragma once
// Program windows: single program-wide instances addressed by name, created on
// first use and hosted as child windows in the launcher's work area.

#include <QPointer>
#include <QString>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace lune {

// What the launcher offers its program windows.
class ProgramHost
{
public:
    virtual ~ProgramHost() = default;
    virtual QMdiArea *workArea() = 0;
    // The welcome panel picMain.
    virtual void setWelcomeVisible(bool visible) = 0;
    virtual bool welcomeVisible() const = 0;
};

void setProgramHost(ProgramHost *host);
ProgramHost *programHost();
// Shows or hides the launcher's welcome panel picMain, when there is a launcher.
void setWelcomePanelVisible(bool visible);

class ProgramWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ProgramWindow(const QString &name, QWidget *parent = nullptr);
    ~ProgramWindow() override;

    // Shows the window modeless.
    void showWindow();
    void hideWindow();
    bool isShown() const;
    // Closes the window for good: its unload handler runs and the instance goes.
    void unload();
    // Left edge at (screen width - width) / 2, top edge at 0.
    void placeCentredTop();
    // Outer size (frame included), in pixels.
    void resizeOuter(int width, int height);
    QWidget *frameWindow() const;

    // Asked before the launcher closes the window for another program or at exit:
    // false keeps it open (the user chose to stay, e.g. with unsaved changes).
    virtual bool confirmLeave() { return true; }

protected:
    // The window's load step: runs once, when the window is loaded.
    virtual void onLoad() { }
    // The window's unload handler.
    virtual void onUnload() { }
    void closeEvent(QCloseEvent *event) override;

private:
    friend class ProgramWindows;
    QPointer<QMdiSubWindow> m_sub;
    bool m_unloaded = false;
};

class ProgramWindows
{
public:
    // The loaded instance named name, or nullptr.
    static ProgramWindow *find(const QString &name);
    static bool isLoaded(const QString &name) { return find(name) != nullptr; }

    // The instance named name, loaded (created and placed in the work area,
    // where it becomes visible) when it is not loaded yet.
    // A name already held by a window of another type is refused (std::logic_error):
    // the loaded window stays as it is.
    template<typename W> static W *instance(const QString &name)
    {
        if (ProgramWindow *loaded = find(name)) {
            if (auto *w = dynamic_cast<W *>(loaded))
                return w;
            refuseName(name, loaded);
        }
        auto *w = new W;
        w->setObjectName(name);
        load(w);
        return w;
    }

    // Unloading a window that is not loaded does nothing.
    static void unload(const QString &name);
    // Asks every loaded window whether it may close; false as soon as one refuses.
    static bool confirmLeaveAll();

private:
    friend class ProgramWindow;
    static void load(ProgramWindow *w);
    [[noreturn]] static void refuseName(const QString &name, const ProgramWindow *loaded);
    static void forget(ProgramWindow *w);
};

} // namespace lune
