/*
 * Provides the shell operations. The home, help and download addresses come from build settings
 * and open through platform(), and the help page falls back to the guide in the content folder.
 * The update reminder reads the stored day, lets decideReminder choose, and writes today back when
 * storing or asking. addHelpMenu builds the shared Help menu, whose actions run these operations
 * with errors ignored. QuitApplication closes all top-level windows before ending the event loop.
 */
#include "shell.h"

#include "aboutbox.h"
#include "reminder.h"

#include "data/store.h"
#include "platform/guard.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QUrl>
#include <QWidget>

namespace lune {

QString HomePageAddress()
{
    return QStringLiteral(LUNE_HOME_PAGE);
}

QString HelpPageAddress()
{
    const QString configured = QStringLiteral(LUNE_HELP_PAGE);
    // An empty configured address selects the local guide.
    if (!configured.isEmpty())
        return configured;
    // The guide shipped with the program's content works offline: beside the
    // program in a build or portable copy, in share/lunedream when installed.
    return QUrl::fromLocalFile(QDir(data::CurrentStoreFolders().content)
                                   .filePath(QStringLiteral("help/index.html")))
        .toString();
}

QString DownloadPageAddress()
{
    return QStringLiteral(LUNE_DOWNLOAD_PAGE);
}

void OpenHelpPage()
{
    platform().openAddress(HelpPageAddress());
}

void OpenHomePage()
{
    platform().openAddress(HomePageAddress());
}

void OpenDownloadPage()
{
    platform().openAddress(DownloadPageAddress());
}

void RemindOfUpdate(QWidget *parent)
{
    Platform &p = platform();
    const QDate today = p.today();
    const auto stored = readReminderDate(p.setting(kReminderSettingKey));
    switch (decideReminder(stored, today)) {
    case ReminderDecision::Nothing: return;
    case ReminderDecision::StoreToday:
        p.setSetting(kReminderSettingKey, reminderValue(today));
        return;
    case ReminderDecision::Ask: {
        const bool yes
            = askYesNo(parent,
                       QStringLiteral("There maybe an update to this software available\r"
                                      "Do you want to check for an update?"),
                       MsgIcon::Information);
        // Today is stored before any page opens, so an error while opening still leaves today
        // stored.
        p.setSetting(kReminderSettingKey, reminderValue(today));
        if (yes)
            OpenDownloadPage();
        return;
    }
    }
}

void ShowAboutBox(QWidget *parent)
{
    // exec blocks until the box closes; the box lives on the stack and goes with the call.
    AboutBox box(parent);
    box.exec();
}

HelpMenu addHelpMenu(QMenuBar *bar, QWidget *owner, const QString &updateCaption)
{
    // Errors in these handlers are ignored.
    HelpMenu m {};
    m.mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    m.mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m.mnuOnline = m.mnuHelp->addAction(QStringLiteral("&Online Help"));
    m.mnuOnline->setObjectName(QStringLiteral("mnuOnline"));
    // owner is the connection context, so the handler goes when owner is destroyed.
    QObject::connect(m.mnuOnline, &QAction::triggered, owner,
                     [] { ignoringErrors([] { OpenHelpPage(); }); });
    m.mnuVisit = m.mnuHelp->addAction(QStringLiteral("&Visit Us Online"));
    m.mnuVisit->setObjectName(QStringLiteral("mnuVisit"));
    QObject::connect(m.mnuVisit, &QAction::triggered, owner,
                     [] { ignoringErrors([] { OpenHomePage(); }); });
    m.mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
    // Only the caption differs per window; the action always opens the download page.
    m.mnuUpdate = m.mnuHelp->addAction(updateCaption);
    m.mnuUpdate->setObjectName(QStringLiteral("mnuUpdate"));
    QObject::connect(m.mnuUpdate, &QAction::triggered, owner,
                     [] { ignoringErrors([] { OpenDownloadPage(); }); });
    m.mnuHelp->addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
    m.mnuAbout = m.mnuHelp->addAction(QStringLiteral("&About Software"));
    m.mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    QObject::connect(m.mnuAbout, &QAction::triggered, owner,
                     [owner] { ignoringErrors([owner] { ShowAboutBox(owner); }); });
    return m;
}

void QuitApplication()
{
    const auto windows = QApplication::topLevelWidgets();
    // Each close is guarded on its own, so one failing window does not keep the rest open.
    for (QWidget *w : windows)
        ignoringErrors([w] { w->close(); });
    // Outside a running event loop (a second instance ending before it ever
    // started one) exit() would only make the next loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace lune
