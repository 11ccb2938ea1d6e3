#pragma once
// Operations shared by the launcher and the program windows: the three web
// pages, the update reminder, the About box and the end of the program.

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lune {

inline const QString kSuiteTitle = QStringLiteral("Lune Dream v1.25");

QString HomePageAddress();
QString HelpPageAddress();
QString DownloadPageAddress();

void OpenHelpPage();
void OpenHomePage();
void OpenDownloadPage();

void RemindOfUpdate(QWidget *parent = nullptr);
void ShowAboutBox(QWidget *parent = nullptr);

// The Help menu the launcher and the program windows share; each window names
// its update item itself.
struct HelpMenu
{
    QMenu *mnuHelp;
    QAction *mnuOnline;
    QAction *mnuVisit;
    QAction *mnuUpdate;
    QAction *mnuAbout;
};
HelpMenu addHelpMenu(QMenuBar *bar, QWidget *owner, const QString &updateCaption);

// Closes every top-level window, ignoring errors, and ends the event loop.
// The caller that never started a loop simply returns.
void QuitApplication();

} // namespace lune
