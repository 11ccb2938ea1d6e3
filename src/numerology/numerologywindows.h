#pragma once
// The Inner Dreams Number program: the input window frmInnerDreamsNumberMain
// and the result window frmInnerDrmOrPerNoDisplay, both hosted as child
// windows of the launcher.

#include "shell/programwindow.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace lune {

inline const QString kInnerDreamsInputName = QStringLiteral("frmInnerDreamsNumberMain");
inline const QString kInnerDreamsResultName = QStringLiteral("frmInnerDrmOrPerNoDisplay");

// frmInnerDreamsNumberMain: names and date of birth.
class InnerDreamsNumberWindow : public ProgramWindow
{
    Q_OBJECT
public:
    explicit InnerDreamsNumberWindow(QWidget *parent = nullptr);

    // True when the calculation may run; otherwise the first problem found has
    // been shown and the focus moved to its box where there is one.
    bool ValidateInput();

    // Handlers, also reachable from tests.
    void cmdNext_Click();
    void mnuExit_Click();

    QMenuBar *menuBar;
    QMenu *mnuFile;
    QAction *mnuNext;
    QAction *mnuExit;
    QMenu *mnuHelp;
    QAction *mnuOnline;
    QAction *mnuVisit;
    QAction *mnuUpdate;
    QAction *mnuAbout;

    QGroupBox *fraName;
    QLabel *lblFirstName;
    QLabel *lblMiddleName;
    QLabel *lblLastName;
    QLineEdit *txtFirstName;
    QLineEdit *txtMiddleName;
    QLineEdit *txtLastName;
    QGroupBox *fraBirthDay;
    QComboBox *cboMonth;
    QComboBox *cboDate;
    QComboBox *cboYear;
    QPushButton *cmdNext;

protected:
    void onLoad() override;
    void onUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
};

// frmInnerDrmOrPerNoDisplay: the report for the names entered.
class InnerDreamsResultWindow : public ProgramWindow
{
    Q_OBJECT
public:
    explicit InnerDreamsResultWindow(QWidget *parent = nullptr);

    // Inserts text at the caret of txtDisplay and shows the top of it.
    void insertReport(const QString &text);
    // The text of txtDisplay with its CR LF line ends.
    QString report() const;

    void cmdback_Click();

    QPlainTextEdit *txtDisplay;
    QPushButton *cmdback;

protected:
    void onLoad() override;
    void onUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lune
