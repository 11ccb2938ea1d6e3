#pragma once
// What a journal window test stands in: English dates, a fake platform whose
// update reminder stays quiet, a work area, and a temporary program folder for
// the stores. Going away, it closes the journal without questions and resets the
// program-wide recordsets.

#include "data/store.h"
#include "journal/journalwindow.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"
#include "support/fakeplatform.h"
#include "support/testhost.h"

#include "platform/twips.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace journalsession {

// The child of w named name; says so when there is none (the test then fails on it).
template<typename T> T *namedChild(const QObject *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class JournalSession
{
public:
    explicit JournalSession(const QDate &today)
        : dir(std::make_unique<QTemporaryDir>()), host(std::make_unique<lune::TestHost>())
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        fake = lune::FakePlatform::install();
        fake->todayDate = today;
        fake->settings.insert(lune::kReminderSettingKey, lune::reminderValue(today));
        host->area.resize(1100, 800);
        host->area.show();
        lune::data::setProgramFolder(dir->path());
        lune::data::ResetProgramRecordsets();
    }
    ~JournalSession()
    {
        if (auto *w = lune::ProgramWindows::find(lune::kJournalWindowName)) {
            // Unsaved changes left by a test go without a question.
            fake->answers.clear();
            fake->answers.push_back(lune::MsgAnswer::No);
            w->unload();
        }
        flushDeletes();
        host.reset();
        flushDeletes();
        lune::data::ResetProgramRecordsets();
        lune::data::setProgramFolder(QString());
        dir.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    JournalSession(const JournalSession &) = delete;
    JournalSession &operator=(const JournalSession &) = delete;

    bool isValid() const { return dir->isValid(); }
    QString path(const QString &file) const { return dir->filePath(file); }

    lune::FakePlatform *fake = nullptr;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<lune::TestHost> host;
};

// The launcher's "Dream Interpretation" sequence in host's work area: the window
// shown at its size and made the active one.
inline lune::JournalWindow *openJournalWindow(lune::TestHost &host)
{
    host.setWelcomeVisible(false);
    auto *w = lune::ProgramWindows::instance<lune::JournalWindow>(lune::kJournalWindowName);
    w->showWindow();
    w->resizeOuter(lune::twipsToPx(lune::kJournalWindowWidth),
                   lune::twipsToPx(lune::kJournalWindowHeight));
    host.area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->frameWindow()));
    QApplication::setActiveWindow(&host.area);
    return w;
}

// A mouse click on the tree node with key, scrolled into view first.
inline void clickNode(lune::JournalWindow *window, const QString &key)
{
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
    const QModelIndex index = window->node(key);
    QVERIFY2(index.isValid(), qPrintable(key));
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

} // namespace journalsession
