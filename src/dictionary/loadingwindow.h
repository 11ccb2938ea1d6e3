#pragma once
// frmDreamDictionaryPB: a timed progress window that closes itself.

#include "shell/programwindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lune {

class DictionaryLoadingWindow : public ProgramWindow
{
    Q_OBJECT
public:
    DictionaryLoadingWindow();

    // One tick of Timer1 (the timer calls it every 100 ms).
    void Timer1_Timer();

    QLabel *Label1;
    QProgressBar *PB;
    QPushButton *cmdPB;
    QTimer *Timer1;
    int steps() const { return m_steps; }

protected:
    void onLoad() override;

private:
    int m_steps = 0;
    int m_counter = 0;
};

} // namespace lune
