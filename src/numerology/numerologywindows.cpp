/*
 * Two program windows for the Inner Dreams Number. The input window gathers three names and a
 * birth date. Next, from the button or the menu, validates them, unloads any old result window,
 * hides the input window, makes and shows a result window, and inserts the report computed from
 * the names alone. Back in the result window unloads it and shows the input window again. The
 * result window empties the clipboard whenever its text changes or the mouse acts over it.
 */
#include "numerologywindows.h"

#include "innerdreams.h"

#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"
#include "shell/shell.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <limits>

namespace lune {

namespace {

const QString kWindowTitle = QStringLiteral("Lune Inner Dreams Number");
const QString kWindowIcon = QStringLiteral(":/images/lunedream.svg");

// Outer sizes, frame included, in twips.
constexpr int kInputWidth = 9000;
constexpr int kInputHeight = 4300;
// The result window matches the input window's width; sizeWindow treats all four values as lower
// bounds, not exact sizes.
constexpr int kResultWidth = 9000;
constexpr int kResultHeight = 6600;

// The outer size in twips, grown where the controls need more room (large
// fonts, another style).
void sizeWindow(ProgramWindow *w, int widthTwips, int heightTwips)
{
    // Grows the twip size per axis to the contents' minimum size hint, adding the frame's margins
    // when the frame is another widget. A width of 9000 twips stays unless the hint plus margins
    // is wider.
    QSize need = w->minimumSizeHint();
    if (QWidget *frame = w->frameWindow(); frame != w) {
        const QMargins m = frame->contentsMargins();
        need += QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    w->resizeOuter(qMax(twipsToPx(widthTwips), need.width()),
                   qMax(twipsToPx(heightTwips), need.height()));
}

void emptyClipboard()
{
    // The clipboard pointer is checked before use, so a missing clipboard makes this a no-op.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

QLineEdit *nameBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(twipsToPx(2300));
    // Names have no length limit: a pasted name counts whole, not cut at Qt's 32,767.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QLabel *nameLabel(const char *name, const char *text, QLineEdit *buddy, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // The buddy passes focus from the label to its box.
    label->setBuddy(buddy);
    return label;
}

QComboBox *pickList(const char *name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Not editable, so currentText is always one of the items, or empty while the list has none.
    list->setEditable(false);
    // Twelve rows show all the months at once; the day and year lists scroll.
    list->setMaxVisibleItems(12);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

} // namespace

// ---------------------------------------------------------------------------
// Input window

InnerDreamsNumberWindow::InnerDreamsNumberWindow(QWidget *parent)
    : ProgramWindow(kInnerDreamsInputName, parent)
{
    setWindowTitle(kWindowTitle);
    setWindowIcon(QIcon(kWindowIcon));
    // Menus come first: the layout below hands menuBar, which buildMenus creates, to setMenuBar.
    buildMenus();

    fraName = new QGroupBox(QStringLiteral("Please Fill In The Below Details:"), this);
    fraName->setObjectName(QStringLiteral("fraName"));
    txtFirstName = nameBox("txtFirstName", fraName);
    txtMiddleName = nameBox("txtMiddleName", fraName);
    txtLastName = nameBox("txtLastName", fraName);
    lblFirstName = nameLabel("lblFirstName", "First Name", txtFirstName, fraName);
    lblMiddleName = nameLabel("lblMiddleName", "Middle Name", txtMiddleName, fraName);
    lblLastName = nameLabel("lblLastName", "Last Name", txtLastName, fraName);
    auto *names = new QGridLayout(fraName);
    names->setContentsMargins(twipsToPx(180), twipsToPx(150), twipsToPx(180), twipsToPx(200));
    names->setHorizontalSpacing(twipsToPx(180));
    names->setVerticalSpacing(twipsToPx(45));
    names->addWidget(lblFirstName, 0, 0);
    names->addWidget(lblMiddleName, 0, 1);
    names->addWidget(lblLastName, 0, 2);
    names->addWidget(txtFirstName, 1, 0);
    names->addWidget(txtMiddleName, 1, 1);
    names->addWidget(txtLastName, 1, 2);
    // The filter lets eventFilter upper-case letters typed into any of the three boxes.
    for (QLineEdit *box : {txtFirstName, txtMiddleName, txtLastName})
        box->installEventFilter(this);

    fraBirthDay = new QGroupBox(QStringLiteral("Date Of Birth"), this);
    fraBirthDay->setObjectName(QStringLiteral("fraBirthDay"));
    cboMonth = pickList("cboMonth", fraBirthDay);
    cboDate = pickList("cboDate", fraBirthDay);
    cboYear = pickList("cboYear", fraBirthDay);
    auto *date = new QHBoxLayout(fraBirthDay);
    date->setContentsMargins(twipsToPx(180), twipsToPx(150), twipsToPx(180), twipsToPx(200));
    date->setSpacing(twipsToPx(120));
    date->addWidget(cboMonth);
    date->addWidget(cboDate);
    date->addWidget(cboYear);
    date->addStretch(1);

    cmdNext = new QPushButton(QStringLiteral("&Next"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setMinimumWidth(twipsToPx(1215));
    cmdNext->setAutoDefault(true);
    // The button and the File menu's Next both run cmdNext_Click through guarded.
    connect(cmdNext, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdNext_Click(); }); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(fraBirthDay);
    bottom->addStretch(1);
    bottom->addWidget(cmdNext, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(twipsToPx(240), twipsToPx(200), twipsToPx(240), twipsToPx(240));
    layout->setSpacing(twipsToPx(240));
    layout->addWidget(fraName);
    layout->addLayout(bottom);
    layout->addStretch(1);

    setTabOrder(txtFirstName, txtMiddleName);
    setTabOrder(txtMiddleName, txtLastName);
    setTabOrder(txtLastName, cboMonth);
    setTabOrder(cboMonth, cboDate);
    setTabOrder(cboDate, cboYear);
    setTabOrder(cboYear, cmdNext);
}

void InnerDreamsNumberWindow::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Part of this child window, never the desktop's global menu bar.
    menuBar->setNativeMenuBar(false);

    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNext = mnuFile->addAction(QStringLiteral("&Next"));
    mnuNext->setObjectName(QStringLiteral("mnuNext"));
    connect(mnuNext, &QAction::triggered, this,
            [this] { guarded(this, [this] { cmdNext_Click(); }); });
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this,
            [this] { ignoringErrors([this] { mnuExit_Click(); }); });

    // The Help menu's actions are kept in this window's own members.
    const HelpMenu help = addHelpMenu(menuBar, this, QStringLiteral("&Check for Software Update"));
    mnuHelp = help.mnuHelp;
    mnuOnline = help.mnuOnline;
    mnuVisit = help.mnuVisit;
    mnuUpdate = help.mnuUpdate;
    mnuAbout = help.mnuAbout;
}

void InnerDreamsNumberWindow::onLoad()
{
    sizeWindow(this, kInputWidth, kInputHeight);
    placeCentredTop();
    RemindOfUpdate(this);

    // Each list is cleared before it is filled, so loading the window again never doubles its
    // items.
    cboDate->clear();
    for (int day = 1; day <= 31; ++day)
        cboDate->addItem(QString::number(day));
    cboMonth->clear();
    cboMonth->addItems(BirthMonthNames());
    cboYear->clear();
    for (int year = kFirstBirthYear; year <= kLastBirthYear; ++year)
        cboYear->addItem(QString::number(year));

    // The defaults are January, day 1 and 1900, so every list has a current item from the start.
    cboMonth->setCurrentIndex(0);
    cboDate->setCurrentIndex(0);
    cboYear->setCurrentIndex(0);
}

void InnerDreamsNumberWindow::onUnload()
{
    setWelcomePanelVisible(true);
}

// Only plain a to z keys typed into a name box become capitals: 'j' inserts 'J'. Keys held with
// Control, Alt or Meta, Shift-typed capitals and all other keys pass on unchanged, and pasted text
// is not converted.
bool InnerDreamsNumberWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Names are entered in capitals: only upper-case letters count.
    if (event->type() == QEvent::KeyPress
        && (watched == txtFirstName || watched == txtMiddleName || watched == txtLastName)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool shortcut
            = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!shortcut && text.size() == 1 && text.at(0) >= u'a' && text.at(0) <= u'z') {
            static_cast<QLineEdit *>(watched)->insert(text.toUpper());
            // Returning true swallows the original key, so the lower-case letter is not inserted
            // as well.
            return true;
        }
    }
    return ProgramWindow::eventFilter(watched, event);
}

// Checks first name, last name, day, month and year in that order, focusing the first empty one;
// the middle name may stay empty. The three list checks fail only while a list has no current
// item.
bool InnerDreamsNumberWindow::ValidateInput()
{
    if (txtFirstName->text().isEmpty()) {
        showInfo(this, QStringLiteral("Please Enter Your First Name"));
        txtFirstName->setFocus();
        return false;
    }
    if (txtLastName->text().isEmpty()) {
        showInfo(this, QStringLiteral("Please Enter Your Last Name"));
        txtLastName->setFocus();
        return false;
    }
    if (cboDate->currentText().isEmpty()) {
        showInfo(this, QStringLiteral("Please Specify Your Birth Date"));
        cboDate->setFocus();
        return false;
    }
    if (cboMonth->currentText().isEmpty()) {
        showInfo(this, QStringLiteral("Please Specify Your Birth Month"));
        cboMonth->setFocus();
        return false;
    }
    if (cboYear->currentText().isEmpty()) {
        showInfo(this, QStringLiteral("Please Specify Your Birth Year"));
        cboYear->setFocus();
        return false;
    }

    // Day and year come from the list texts. A date BirthDateProblem rejects gets its message but
    // no change of focus.
    const QString problem = BirthDateProblem(
        cboMonth->currentText(), cboDate->currentText().toInt(), cboYear->currentText().toInt());
    if (!problem.isEmpty()) {
        showInfo(this, problem);
        return false;
    }
    return true;
}

void InnerDreamsNumberWindow::cmdNext_Click()
{
    if (!ValidateInput())
        return;

    // A fresh result window every time, so a report is never added to an old one.
    ProgramWindows::unload(kInnerDreamsResultName);
    hideWindow();
    auto *result = ProgramWindows::instance<InnerDreamsResultWindow>(kInnerDreamsResultName);
    result->showWindow();
    setWelcomePanelVisible(false);

    // The number is computed from the three names only; the validated birth date plays no part.
    const int n = ComputeInnerDreamsNumber(txtFirstName->text(), txtMiddleName->text(),
                                           txtLastName->text());
    result->insertReport(BuildInnerDreamsReport(n));
}

void InnerDreamsNumberWindow::mnuExit_Click()
{
    unload();
}

// ---------------------------------------------------------------------------
// Result window

InnerDreamsResultWindow::InnerDreamsResultWindow(QWidget *parent)
    : ProgramWindow(kInnerDreamsResultName, parent)
{
    setWindowTitle(kWindowTitle);
    setWindowIcon(QIcon(kWindowIcon));

    txtDisplay = new QPlainTextEdit(this);
    txtDisplay->setObjectName(QStringLiteral("txtDisplay"));
    // Read-only with wrapping at the widget's width, so the report needs only the vertical scroll
    // bar, which stays on.
    txtDisplay->setReadOnly(true);
    txtDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDisplay->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = txtDisplay->font();
    // A tenth larger than the default font: 10 points becomes 11.
    font.setPointSizeF(font.pointSizeF() * 1.1);
    txtDisplay->setFont(font);
    txtDisplay->document()->setDocumentMargin(twipsToPx(120));
    // The report is for reading here only: anything on the clipboard goes as
    // soon as the text changes or the pointer works over it.
    connect(txtDisplay, &QPlainTextEdit::textChanged, this, [] { emptyClipboard(); });
    // Tracking lets MouseMove reach eventFilter even with no button held, so hovering alone
    // empties the clipboard.
    txtDisplay->viewport()->setMouseTracking(true);
    txtDisplay->viewport()->installEventFilter(this);

    cmdback = new QPushButton(QStringLiteral("&Back"), this);
    cmdback->setObjectName(QStringLiteral("cmdback"));
    cmdback->setMinimumWidth(twipsToPx(1215));
    cmdback->setAutoDefault(true);
    // Back runs cmdback_Click directly; its steps guard themselves.
    connect(cmdback, &QPushButton::clicked, this, [this] { cmdback_Click(); });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdback);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPx(180), twipsToPx(180), twipsToPx(180), twipsToPx(180));
    layout->setSpacing(twipsToPx(150));
    layout->addWidget(txtDisplay, 1);
    layout->addLayout(bottom);

    setTabOrder(txtDisplay, cmdback);
}

void InnerDreamsResultWindow::onLoad()
{
    sizeWindow(this, kResultWidth, kResultHeight);
    placeCentredTop();
}

void InnerDreamsResultWindow::onUnload()
{
    setWelcomePanelVisible(true);
}

void InnerDreamsResultWindow::insertReport(const QString &text)
{
    QString shown = text;
    // The report's CR LF pairs become newlines, one per paragraph break in the plain text edit;
    // report() turns them back.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor cursor = txtDisplay->textCursor();
    // Inserting fires textChanged, which empties the clipboard.
    cursor.insertText(shown);
    // Cursor and scroll bar go back to the start, so the report is read from its top line.
    cursor.movePosition(QTextCursor::Start);
    txtDisplay->setTextCursor(cursor);
    txtDisplay->verticalScrollBar()->setValue(0);
}

QString InnerDreamsResultWindow::report() const
{
    QString text = txtDisplay->toPlainText();
    // Each newline becomes CR LF again, the form BuildInnerDreamsReport produces.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void InnerDreamsResultWindow::cmdback_Click()
{
    // Each step runs even when the one before it failed.
    ignoringErrors([this] { unload(); });
    // Shows the input window through ProgramWindows under kInnerDreamsInputName, after this one is
    // unloaded.
    ignoringErrors([] {
        ProgramWindows::instance<InnerDreamsNumberWindow>(kInnerDreamsInputName)->showWindow();
    });
    // This runs last, so the welcome panel ends hidden while the input window is up.
    ignoringErrors([] { setWelcomePanelVisible(false); });
}

bool InnerDreamsResultWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Any press, release, double click or move over the text empties the clipboard. The event is
    // then handed to ProgramWindow::eventFilter, not swallowed here.
    if (watched == txtDisplay->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: emptyClipboard(); break;
        default: break;
        }
    }
    return ProgramWindow::eventFilter(watched, event);
}

} // namespace lune
