#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;

namespace lune {

// frmAbout: the About box, shown modally.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    QLabel *Picture1;
    QLabel *Label2;
    QLabel *Label1;
    QFrame *Line1;
    QLabel *lblHomePage;
    QPushButton *cmdOK;
};

} // namespace lune
