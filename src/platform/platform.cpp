/*
 * Keeps the one installed Platform and supplies its default answers and the program's message-box
 * shorthands. setPlatform() swaps the instance that platform() hands out. platform() ends the
 * process when none is installed, so setPlatform() must run before anything reaches it. The
 * defaults act as a cancelled dialog, and their progress window shows nothing and never reports a
 * cancel.
 */
#include "platform.h"

#include <QtGlobal>

namespace lune {

namespace {
// A function-local static, built on the first call, so its use never depends on the order in which
// static objects are initialised.
std::unique_ptr<Platform> &current()
{
    static std::unique_ptr<Platform> p;
    return p;
}
} // namespace

Platform &platform()
{
    auto &p = current();
    // A program or test that forgot to install one would otherwise reach the
    // real desktop (message boxes, settings, the instance lock) unnoticed.
    if (!p)
        qFatal("lune::platform(): no platform installed; call lune::setPlatform() first "
               "(the program installs QtPlatform, tests a FakePlatform)");
    return *p;
}

std::unique_ptr<Platform> setPlatform(std::unique_ptr<Platform> p)
{
    // The previous platform is returned to the caller, who may reinstall it later, for example to
    // restore it after a test.
    auto old = std::move(current());
    current() = std::move(p);
    return old;
}

QStringList Platform::openFileNames(QWidget *, const QString &, const QString &)
{
    return {};
}

QString Platform::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return QString();
}

bool Platform::printerDialog(QWidget *, PrinterDialog &)
{
    return false;
}

namespace {

class SilentProgress : public ProgressWindow
{
public:
    bool advance(int, int) override { return true; }
};

} // namespace

std::unique_ptr<ProgressWindow> Platform::progressWindow(QWidget *, const QString &)
{
    return std::make_unique<SilentProgress>();
}

void showInfo(QWidget *parent, const QString &text)
{
    platform().message(parent, kAppTitle, text, MsgIcon::Information, MsgButtons::Ok);
}

void showExclamation(QWidget *parent, const QString &text)
{
    platform().message(parent, kAppTitle, text, MsgIcon::Exclamation, MsgButtons::Ok);
}

bool askYesNo(QWidget *parent, const QString &text, MsgIcon icon)
{
    return platform().message(parent, kAppTitle, text, icon, MsgButtons::YesNo) == MsgAnswer::Yes;
}

MsgAnswer askYesNoCancel(QWidget *parent, const QString &text)
{
    return platform().message(parent, kAppTitle, text, MsgIcon::Question, MsgButtons::YesNoCancel);
}

} // namespace lune
