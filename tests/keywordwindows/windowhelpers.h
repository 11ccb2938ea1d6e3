#pragma once
// What the keyword window tests share: the journal window opened as the launcher
// opens it, and an answerer for a series of modal windows.

#include "journal/journalwindow.h"

#include "platform/twips.h"
#include "shell/programwindow.h"
#include "support/testhost.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace keywordwindows {

inline lune::JournalWindow *openJournal(lune::TestHost &host)
{
    using namespace lune;
    host.setWelcomeVisible(false);
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    w->resizeOuter(twipsToPx(kJournalWindowWidth), twipsToPx(kJournalWindowHeight));
    host.area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->frameWindow()));
    QApplication::setActiveWindow(&host.area);
    return w;
}

// Answers every modal window that opens while it lives, one after another, calling
// answer with each (answer must close it). Records the object names seen.
class ModalSeries
{
public:
    explicit ModalSeries(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == m_last)
                return;
            m_last = modal;
            seen << modal->objectName();
            m_answer(modal);
        });
        m_timer.start();
    }
    QStringList seen;

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace keywordwindows
