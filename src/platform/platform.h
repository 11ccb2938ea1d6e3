#pragma once
// The seam between the program and everything outside it: message boxes,
// dialogs, the browser, the network, the clock, the settings store and the
// single-instance test. The program talks only to platform(); the app wires
// the Qt implementation and tests wire a fake.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QPrinter;
class QWidget;

namespace lune {

inline const QString kAppTitle = QStringLiteral("Lune Dream");

enum class MsgIcon { Information, Exclamation, Question, Critical };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// A printer dialog made by the print library, which is loaded only when printing is
// first used (the platform itself links no printing): the printer it sets up, the
// options the program asks for, and the real dialog.
class PrinterDialog
{
public:
    virtual ~PrinterDialog() = default;
    // Offer a page-number range / printing to a file.
    bool pageRange = false;
    bool printToFile = false;
    virtual QPrinter *printer() = 0;
    // Shows the real dialog, modal to parent; true when the user confirms.
    virtual bool execDialog(QWidget *parent) = 0;
};

// A long task's progress in a window of its own, shown once the task has taken a while,
// with a Cancel button; the window goes with this object.
class ProgressWindow
{
public:
    virtual ~ProgressWindow() = default;
    // done of total steps so far; false once the user has cancelled.
    virtual bool advance(int done, int total) = 0;
};

class Platform
{
public:
    virtual ~Platform() = default;

    // Modal message box; the program always passes kAppTitle as the caption.
    virtual MsgAnswer message(QWidget *parent, const QString &caption, const QString &text,
                              MsgIcon icon, MsgButtons buttons)
        = 0;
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
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter)
        = 0;
    // Existing files, several at once; empty when the user cancels (the default).
    virtual QStringList openFileNames(QWidget *parent, const QString &caption,
                                      const QString &filter);
    // Where to write a new file: the chosen path (the dialog asks before an existing
    // file is replaced), or empty text when the user cancels (the default). suggested
    // is the path offered at first.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter);
    // The printer dialog: true when the user confirms; dialog.printer() then holds the
    // choice. The default answers as a cancelled dialog.
    virtual bool printerDialog(QWidget *parent, PrinterDialog &dialog);
    // The progress of a task started from parent, text saying what it does. The default
    // shows nothing and is never cancelled.
    virtual std::unique_ptr<ProgressWindow> progressWindow(QWidget *parent, const QString &text);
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
