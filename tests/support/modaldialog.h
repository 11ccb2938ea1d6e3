#pragma once
// Answers a modal dialog that the code under test opens and waits on.

#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace lune {

// From the moment it is made, watches the event loop for a modal dialog and
// calls answer once with it (answer must close it). Stops watching when it goes.
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer);
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool seen() const { return m_seen; }
    // Object name and class of the dialog seen.
    QString objectName() const { return m_objectName; }
    QString className() const { return m_className; }

private:
    std::function<void(QWidget *)> m_answer;
    QPointer<QTimer> m_timer;
    bool m_seen = false;
    QString m_objectName;
    QString m_className;
};

} // namespace lune
