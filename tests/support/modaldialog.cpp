/*
 * Answers a modal dialog by polling every 5 ms from a timer that fires inside the dialog's own
 * exec() loop. The first visible modal widget stops the poll, is recorded, and is handed to the
 * answer.
 */
#include "modaldialog.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace lune {

ModalAnswer::ModalAnswer(std::function<void(QWidget *)> answer)
    : m_answer(std::move(answer)), m_timer(new QTimer)
{
    // Polled: the dialog's own exec() runs the loop that fires the timer.
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // A modal that is active but not yet shown is skipped until a later tick.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the callback, so the answer runs once even if it spins the event loop.
        m_timer->stop();
        m_seen = true;
        m_objectName = modal->objectName();
        m_className = QString::fromLatin1(modal->metaObject()->className());
        m_answer(modal);
    });
    m_timer->start();
}

ModalAnswer::~ModalAnswer()
{
    // Deleted through the QPointer: if the timer is already gone, data() is null and the delete
    // does nothing.
    delete m_timer.data();
}

} // namespace lune
