/*
 * Shows a progress bar that a timer fills, and then unloads the window itself. onLoad sets 50
 * steps and a 100 ms interval. Each tick raises the counter by one, so the bar is full after 5 s.
 * The next tick, at 5.1 s, stops the timer and unloads.
 */
#include "loadingwindow.h"

#include "dictionarywindows.h"
#include "platform/twips.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lune {

DictionaryLoadingWindow::DictionaryLoadingWindow() : ProgramWindow(kDictionaryLoadingName)
{
    setWindowTitle(QStringLiteral("Lune Dream Dictionary"));
    Label1 = new QLabel(QStringLiteral("Please wait while Dictionary is Updating ...."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setMinimum(0);
    cmdPB = new QPushButton(QStringLiteral("Click"), this);
    cmdPB->setObjectName(QStringLiteral("cmdPB"));
    // cmdPB is given a text in onLoad, but it stays hidden and is not in the layout.
    cmdPB->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &DictionaryLoadingWindow::Timer1_Timer);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PB);
    setMinimumWidth(twipsToPx(4800));
}

void DictionaryLoadingWindow::onLoad()
{
    // The window is at least 5000 twips wide; its height stays as the frame has it.
    resizeOuter(qMax(frameWindow()->width(), twipsToPx(5000)), frameWindow()->height());
    placeCentredTop();
    cmdPB->setText(QStringLiteral("Show Progress"));
    m_steps = 50;
    PB->setMaximum(m_steps);
    PB->hide();
    // The timer is stopped before it starts again, so a repeated load does not leave two runs
    // going.
    Timer1->stop();
    Timer1->setInterval(100);
    PB->show();
    Timer1->start();
}

void DictionaryLoadingWindow::Timer1_Timer()
{
    if (m_counter == m_steps) {
        Timer1->stop();
        // The counter goes back to zero, so the next load fills the bar from empty again.
        m_counter = 0;
        PB->hide();
        unload();
        return;
    }
    ++m_counter;
    PB->setValue(m_counter);
}

} // namespace lune
