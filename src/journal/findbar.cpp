/*
 * Builds the find bar's box, close button and count label, and turns the user's actions into
 * signals. Typing emits textEdited unless setBoxQuietly is setting the text. The close button and
 * Esc emit closeRequested. Down, Return and Enter emit treeRequested, caught by an event filter on
 * the box. markTimer is only created here and is left for the journal window to connect and start.
 */
#include "findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lune {

QString findCountText(int shown, int total)
{
    // Zero or less gives kFindNoMatch whatever the total. Otherwise only the total picks the noun:
    // (1, 1) gives "1 of 1 entry", and (3, 120) gives "3 of 120 entries".
    if (shown <= 0)
        return kFindNoMatch;
    const QLocale locale;
    return (total == 1 ? QStringLiteral("%1 of %2 entry") : QStringLiteral("%1 of %2 entries"))
        .arg(locale.toString(shown), locale.toString(total));
}

QString symbolCountText(const QString &keyword, int count)
{
    return QStringLiteral("Entries holding “%1”: %2").arg(keyword, QLocale().toString(count));
}

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(kFindPlaceholder);
    txtFind->setAccessibleName(kFindPlaceholder);
    // No clear button of its own: beside the close button it would look like one.
    txtFind->installEventFilter(this);
    connect(txtFind, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_quiet)
            emit textEdited(text);
    });

    cmdFindClose = new QToolButton(this);
    cmdFindClose->setObjectName(QStringLiteral("cmdFindClose"));
    cmdFindClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    cmdFindClose->setToolTip(kFindCloseTip);
    cmdFindClose->setAccessibleName(QStringLiteral("Close search"));
    cmdFindClose->setAutoRaise(true);
    connect(cmdFindClose, &QToolButton::clicked, this, &FindBar::closeRequested);

    lblFindCount = new QLabel(this);
    lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
    lblFindCount->setTextFormat(Qt::PlainText);

    markTimer = new QTimer(this);
    markTimer->setSingleShot(true);
    // With a zero interval, one start() fires once, after the events already queued are handled.
    markTimer->setInterval(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(txtFind, 1);
    row->addWidget(cmdFindClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(row);
    layout->addWidget(lblFindCount);
    setTabOrder(txtFind, cmdFindClose);
}

void FindBar::open()
{
    setVisible(true);
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

void FindBar::setBoxQuietly(const QString &text)
{
    // setText emits textChanged before it returns, so the flag is still set when the lambda above
    // runs, and that lambda skips textEdited.
    m_quiet = true;
    txtFind->setText(text);
    m_quiet = false;
}

void FindBar::setCount(const QString &text)
{
    lblFindCount->setText(text);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtFind && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        // Returning true consumes the key, so the box itself never sees Esc, Down, Return or
        // Enter. Other keys and other watched objects go to the base class.
        case Qt::Key_Escape: emit closeRequested(); return true;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter: emit treeRequested(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lune
