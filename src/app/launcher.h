#pragma once
#include "shell/programwindow.h"

#include <QMainWindow>
#include <array>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QLineEdit;

namespace lune {

class SearchPanel;
class KeyList;
class CaptionLabel;

// frmMDI: the launcher. Hosts the program windows in its work area.
class Launcher : public QMainWindow, public ProgramHost
{
    Q_OBJECT
public:
    explicit Launcher(QWidget *parent = nullptr);
    ~Launcher() override;

    // The size the launcher takes when it is not maximised: its design size,
    // within a screen's work area (available geometry).
    static constexpr QSize kDesignSize {1024, 740};
    static QSize restoredSize(const QRect &available);

    // ProgramHost
    QMdiArea *workArea() override { return frmWorkArea; }
    void setWelcomeVisible(bool visible) override;
    bool welcomeVisible() const override;

    void CloseProgramWindows();
    void OpenDreamDictionary();
    void OpenDreamInterpretation();
    void OpenInnerDreamsNumber();

    // Click handlers, also reachable from tests.
    void cmdSelectOption_Click(int index);
    void lblCaption_Click(int index);
    void lblCaption_MouseMove(int index);
    void picMain_MouseMove();

    QWidget *Picture6;
    QWidget *Picture1;
    QWidget *picButtonContainer;
    std::array<QPushButton *, 3> cmdSelectOption {};
    QWidget *picMain;
    std::array<QLabel *, 6> lblCaption {};
    SearchPanel *picLeft;
    QLineEdit *txtKey;
    KeyList *lstKeys;
    QPushButton *cmdMdiExit;
    QMdiArea *frmWorkArea;

    QMenu *mnuFile;
    QAction *mnuExit;
    QMenu *mnuHelp;
    QAction *mnuOnline;
    QAction *mnuVisit;
    QAction *mnuUpdate;
    QAction *mnuAbout;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildWelcome();
    void centreCaptions();
};

} // namespace lune
