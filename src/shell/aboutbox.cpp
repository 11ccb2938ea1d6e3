/*
 * Builds the modal About dialog in its constructor. It holds an icon, the suite title in a larger
 * bold font, a word-wrapped description, a sunken rule, a home-page link and a default OK button.
 * The picture sits beside the text column above the rule, with the link and OK below it. The
 * dialog's height is computed from that layout at a fixed width of 520 pixels, and the size is
 * then locked.
 */
#include "aboutbox.h"

#include "shell.h"

#include "platform/guard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lune {

AboutBox::AboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(kSuiteTitle);
    setModal(true);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // The label is 4 pixels larger than the 120-pixel icon it shows.
    Picture1->setPixmap(QIcon(QStringLiteral(":/images/about.svg")).pixmap(120, 120));
    Picture1->setFixedSize(124, 124);

    Label2 = new QLabel(kSuiteTitle, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    Label2->setFont(big);

    Label1 = new QLabel(
        QStringLiteral(
            "Dreams are full of symbols and themes. Once you understand the meaning of "
            "symbols, you can accurately give a meaning to your dream. Lune Dream comprises "
            "of the Dream Interpretation software and the Dream Dictionary for your reference."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);

    // The address is HTML-escaped because the label renders rich text. The href is only a marker:
    // the link handler ignores it and opens the home page.
    lblHomePage
        = new QLabel(QStringLiteral("Click here to visit us online: <a href=\"home\">%1</a>")
                         .arg(HomePageAddress().toHtmlEscaped()),
                     this);
    lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    lblHomePage->setTextFormat(Qt::RichText);
    lblHomePage->setTextInteractionFlags(Qt::LinksAccessibleByMouse
                                         | Qt::LinksAccessibleByKeyboard);
    lblHomePage->setCursor(Qt::PointingHandCursor);
    // Any error from opening the page is ignored.
    connect(lblHomePage, &QLabel::linkActivated, this,
            [] { ignoringErrors([] { OpenHomePage(); }); });

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, [this] { ignoringErrors([this] { accept(); }); });

    auto *text = new QVBoxLayout;
    text->addWidget(Label2);
    text->addWidget(Label1);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(Picture1, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblHomePage, 1);
    bottom->addWidget(cmdOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Line1);
    layout->addLayout(bottom);
    // A fixed box: it cannot be stretched or maximised.
    constexpr int kWidth = 520;
    // The word-wrapped description lets the layout report a height for a given width, and that
    // height is taken at 520. Without it, the plain size hint is used.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kWidth)
                                                   : layout->totalSizeHint().height();
    setFixedSize(kWidth, height);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
}

} // namespace lune
