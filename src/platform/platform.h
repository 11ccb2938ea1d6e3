#pragma once
// The seam between the program and everything outside it: message boxes,
// dialogs, the browser, the network, the clock, the settings store and the
// single-instance test. The program talks only to platform(); the app wires
// the Qt implementation and tests wire a fake.

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>

class QWidget;

namespace lune {

inline const QString kAppTitle = QStringLiteral("Lune Dream");

enum class MsgIcon { Information, Exclamation, Question, Critical };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class Platform
{
public:
    virtual ~Platform() = default;

    // Modal message box; the program always passes kAppTitle as the caption.
    virtual MsgAnswer message(QWidget *parent, const QString &caption, const QString &text,
                              MsgIcon icon, MsgButtons buttons) = 0;
    // Opens an address in the desktop's default browser; never reports failure.
    virtual void openAddress(const QString &address) = 0;
    // The outside web-search component: searches the web for text, related to site.
    virtual void webSearch(const QString &text, const QString &site) = 0;
    virtual bool internetConnected() = 0;
    virtual QDate today() = 0;
    // Per-user settings, section "Settings" under the application's name.
    virtual QVariant setting(const QString &key) = 0;
    virtual void setSetting(const QString &key, const QVariant &value) = 0;
    // True when another instance of the program runs for this user.
    virtual bool previousInstanceRunning() = 0;
    // Empty text when the user cancels.
    virtual QString openFileName(QWidget *parent, const QString &caption,
                                 const QString &filter) = 0;
};

Platform &platform();
// Installs p as the platform; returns the previous one.
std::unique_ptr<Platform> setPlatform(std::unique_ptr<Platform> p);

// Shorthands for the message box styles of the program, captioned kAppTitle.
void showInfo(QWidget *parent, const QString &text);
void showExclamation(QWidget *parent, const QString &text);
bool askYesNo(QWidget *parent, const QString &text, MsgIcon icon = MsgIcon::Question);
// Yes, No or Cancel (Cancel also when the box is dismissed), question icon.
MsgAnswer askYesNoCancel(QWidget *parent, const QString &text);

} // namespace lune
