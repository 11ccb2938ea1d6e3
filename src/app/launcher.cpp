/*
 * Builds the launcher main window: a banner, a strip with three program buttons, a search panel, a
 * welcome panel of captions that alternates with the work area holding program windows, and an
 * exit button. Buttons and program captions both look their program up in the programs table and,
 * once unsaved work is confirmed and every program's windows are unloaded, call its open method.
 * The launcher registers itself as the program host on construction. Closing asks about unsaved
 * work first, closes the work area's sub-windows and quits the application.
 */
#include "launcher.h"
#include "programs.h"

#include "shell/shell.h"

#include "dictionary/meaningviewer.h"
#include "dictionary/searchpanel.h"
#include "journal/journalwindow.h"
#include "numerology/numerologywindows.h"
#include "platform/guard.h"
#include "platform/twips.h"

#include "dictionary/keylist.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <memory>

namespace lune {

// A strip that paints an SVG stretched to its whole area, and optionally a
// second one over its left end at the strip's height with its own proportions
// (a name and emblem, which stretching would distort on wide screens). The
// pictures are read on the first paint and kept as a pixmap of the strip's
// size, so that a repaint only copies it.
class PictureStrip : public QWidget
{
public:
    PictureStrip(const QString &image, QWidget *parent, const QString &leftImage = {})
        : QWidget(parent), m_image(image), m_leftImage(leftImage)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The pixmap is rebuilt only when the pixel size changes, through a resize or a new ratio:
        // an 800 x 40 strip at ratio 1.5 needs 1200 x 60 pixels.
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (m_pixmap.size() != pixels) {
            m_pixmap = QPixmap(pixels);
            m_pixmap.fill(Qt::transparent);
            QPainter p(&m_pixmap);
            QSvgRenderer(m_image).render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
            if (!m_leftImage.isEmpty()) {
                QSvgRenderer left(m_leftImage);
                // The left picture keeps its proportions: a 300 x 50 view box on a 60-pixel strip
                // scales by 1.2 and fills 360 x 60 at the left end; a zero-height box draws
                // nothing, avoiding a division by zero.
                const QSizeF box = left.viewBoxF().size();
                if (box.height() > 0) {
                    const qreal scale = pixels.height() / box.height();
                    left.render(&p, QRectF(0, 0, box.width() * scale, pixels.height()));
                }
            }
            p.end();
            // Drawn in raw pixels first, then tagged with the ratio, so drawPixmap at the origin
            // covers exactly the strip's logical size.
            m_pixmap.setDevicePixelRatio(dpr);
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_pixmap);
    }

private:
    QString m_image;
    QString m_leftImage;
    QPixmap m_pixmap;
};

// A welcome caption; reports clicks and pointer moves to the launcher.
class CaptionLabel : public QLabel
{
public:
    CaptionLabel(Launcher *launcher, int index, const QString &text, QWidget *parent)
        : QLabel(text, parent), m_launcher(launcher), m_index(index)
    {
        setObjectName(QStringLiteral("lblCaption_%1").arg(index));
        setMouseTracking(true);
        // Only program captions (indices 3 to 5) show the hand cursor.
        if (programForCaption(index))
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release outside the label, after dragging away, does not count as a click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            guarded(window(), [this] { m_launcher->lblCaption_Click(m_index); });
    }
    // Mouse tracking is on, so this fires on plain hovering too.
    void mouseMoveEvent(QMouseEvent *) override { m_launcher->lblCaption_MouseMove(m_index); }

private:
    Launcher *m_launcher;
    int m_index;
};

// The captions before the programs' own (indices 0 to 2).
static const char *const kWelcomeCaptions[3] = {
    "Welcome to Lune Dream",
    "Welcome to the fabulous world of Dreams? Who wouldn't want to understand the meanings of "
    "their dreams? Then worry no more. Help is at your finger tips with Lune Dream software. "
    "Understand your dreams better and live a better life.",
    "Lune Dream includes the following programs",
};

static QString captionText(int index)
{
    // Indices 3 to 5 take their program's title; any other index must be 0 to 2, the fixed welcome
    // texts.
    if (const Program *program = programForCaption(index))
        return program->title;
    return QString::fromLatin1(kWelcomeCaptions[index]);
}

Launcher::Launcher(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(kSuiteTitle);
    buildMenus();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("launcherClient"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Picture6 = new PictureStrip(QStringLiteral(":/images/banner.svg"), central,
                                QStringLiteral(":/images/banner-title.svg"));
    Picture6->setObjectName(QStringLiteral("Picture6"));
    Picture6->setFixedHeight(twipsToPx(560));
    column->addWidget(Picture6);

    Picture1 = new PictureStrip(QStringLiteral(":/images/strip.svg"), central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(twipsToPx(900));
    // No layout places this container inside Picture1; only Picture1's resize events do.
    picButtonContainer = new QFrame(Picture1);
    picButtonContainer->setObjectName(QStringLiteral("picButtonContainer"));
    picButtonContainer->setAttribute(Qt::WA_TranslucentBackground);
    auto *buttons = new QHBoxLayout(picButtonContainer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(twipsToPx(120));
    auto *decoLeft = new PictureStrip(QStringLiteral(":/images/deco-left.svg"), picButtonContainer);
    decoLeft->setFixedSize(twipsToPx(810), twipsToPx(540));
    buttons->addWidget(decoLeft);
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(programForButton(i)->title, picButtonContainer);
        b->setObjectName(QStringLiteral("cmdSelectOption_%1").arg(i));
        b->setMinimumSize(twipsToPx(2400), twipsToPx(540));
        // Each button's lambda keeps its own i, the index that programForButton resolves.
        connect(b, &QPushButton::clicked, this,
                [this, i] { guarded(this, [this, i] { cmdSelectOption_Click(i); }); });
        cmdSelectOption[size_t(i)] = b;
    }
    // Left to right: Dream Interpretation, Dream Dictionary, Inner Dreams Number.
    buttons->addWidget(cmdSelectOption[1]);
    buttons->addWidget(cmdSelectOption[0]);
    buttons->addWidget(cmdSelectOption[2]);
    auto *decoRight
        = new PictureStrip(QStringLiteral(":/images/deco-right.svg"), picButtonContainer);
    decoRight->setFixedSize(twipsToPx(810), twipsToPx(540));
    buttons->addWidget(decoRight);
    Picture1->installEventFilter(this); // sizes and centres the buttons
    column->addWidget(Picture1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    picLeft = new SearchPanel(central);
    // Aliases of the search panel's own widgets, not new ones.
    txtKey = picLeft->txtKey;
    lstKeys = picLeft->lstKeys;
    body->addWidget(picLeft);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    picMain = new QWidget(central);
    picMain->setObjectName(QStringLiteral("picMain"));
    picMain->setMouseTracking(true);
    picMain->installEventFilter(this);
    picMain->setAutoFillBackground(true);
    buildWelcome();
    right->addWidget(picMain, 1);
    frmWorkArea = new QMdiArea(central);
    frmWorkArea->setObjectName(QStringLiteral("frmWorkArea"));
    frmWorkArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frmWorkArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frmWorkArea->setBackground(QColor(0x2b, 0x28, 0x4a));
    // Hidden at first so the welcome panel shows; setWelcomeVisible always shows exactly one of
    // the two.
    frmWorkArea->hide();
    right->addWidget(frmWorkArea, 1);
    body->addLayout(right, 1);
    column->addLayout(body, 1);

    auto *bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("picBottom"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(twipsToPx(60), twipsToPx(45), twipsToPx(120), twipsToPx(45));
    bottomRow->addStretch(1);
    cmdMdiExit = new QPushButton(QStringLiteral("&Exit"), bottom);
    cmdMdiExit->setObjectName(QStringLiteral("cmdMdiExit"));
    cmdMdiExit->setMinimumWidth(twipsToPx(1215));
    connect(cmdMdiExit, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { close(); }); });
    bottomRow->addWidget(cmdMdiExit);
    column->addWidget(bottom);

    setCentralWidget(central);
    // Registered as the program host; the destructor unregisters only if it is still the one
    // registered.
    setProgramHost(this);
    // Without a screen the design size is used unbounded.
    if (QScreen *s = screen())
        resize(restoredSize(s->availableGeometry()));
    else
        resize(kDesignSize);
}

QSize Launcher::restoredSize(const QRect &available)
{
    // Room for a window manager's borders and title bar around the window.
    const QSize frame(16, 40);
    // For a 1366 x 728 work area: 1366 x 728 less 16 x 40 is 1350 x 688, and bounded by 1024 x 740
    // that gives 1024 x 688.
    return kDesignSize.boundedTo(available.size() - frame);
}

Launcher::~Launcher()
{
    // Another host may have been registered since; that one is left in place.
    if (programHost() == this)
        setProgramHost(nullptr);
}

void Launcher::buildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, [this] { ignoringErrors([this] { close(); }); });

    const HelpMenu help
        = addHelpMenu(menuBar(), this, QStringLiteral("Check for Software &Update"));
    mnuHelp = help.mnuHelp;
    mnuOnline = help.mnuOnline;
    mnuVisit = help.mnuVisit;
    mnuUpdate = help.mnuUpdate;
    mnuAbout = help.mnuAbout;
}

void Launcher::buildWelcome()
{
    QPalette pal = picMain->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x1c, 0x3a));
    pal.setColor(QPalette::WindowText, QColor(0xe8, 0xe6, 0xf5));
    picMain->setPalette(pal);
    // Two fonts: the interface's own, and one larger size that the title and
    // the program names share, told apart by colour. Every further face or
    // size is one more font to load and shape before the launcher shows.
    for (int i = 0; i < 6; ++i) {
        // Captions 0 to 2 are fixed texts and 3 to 5 program titles; each gets a copy of the panel
        // palette, so only its text colour differs.
        auto *label = new CaptionLabel(this, i, captionText(i), picMain);
        QFont f = label->font();
        QPalette colours = pal;
        switch (i) {
        case 0:
            f.setPointSizeF(f.pointSizeF() * 1.5);
            colours.setColor(QPalette::WindowText, QColor(0xff, 0xff, 0xff));
            break;
        case 1:
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignHCenter);
            // The long text wraps at a fixed width, giving centreCaptions a known width to centre.
            label->setFixedWidth(twipsToPx(8400));
            break;
        case 2: colours.setColor(QPalette::WindowText, QColor(0xb9, 0xb4, 0xe0)); break;
        default:
            f.setPointSizeF(f.pointSizeF() * 1.5);
            colours.setColor(QPalette::WindowText, QColor(0xf3, 0xd2, 0x7a));
            break;
        }
        label->setPalette(colours);
        label->setFont(f); // measured when the panel is first laid out
        lblCaption[size_t(i)] = label;
    }
}

void Launcher::centreCaptions()
{
    // Centred across the panel, stacked from the top.
    int top = twipsToPx(600);
    for (int i = 0; i < 6; ++i) {
        QLabel *label = lblCaption[size_t(i)];
        // Each label is sized to its text first; captions are then spaced 300 twips apart, except
        // 360 twips after caption 2, before the program titles.
        label->adjustSize();
        label->move((picMain->width() - label->width()) / 2, top);
        top += label->height() + twipsToPx(i == 2 ? 360 : 300);
    }
}

bool Launcher::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse moves over the panel's own background clear the underlines; resizes recentre the
    // captions horizontally.
    if (watched == picMain) {
        if (event->type() == QEvent::MouseMove)
            picMain_MouseMove();
        else if (event->type() == QEvent::Resize)
            centreCaptions();
    } else if (watched == Picture1 && event->type() == QEvent::Resize) {
        picButtonContainer->adjustSize();
        picButtonContainer->move((Picture1->width() - picButtonContainer->width()) / 2,
                                 (Picture1->height() - picButtonContainer->height()) / 2);
    }
    // Falls through to the base, so filtered events still reach their widgets.
    return QMainWindow::eventFilter(watched, event);
}

void Launcher::setWelcomeVisible(bool visible)
{
    picMain->setVisible(visible);
    frmWorkArea->setVisible(!visible);
}

bool Launcher::welcomeVisible() const
{
    // isHidden reads the widget's own flag, so this holds even before the launcher is shown, when
    // isVisible would be false.
    return !picMain->isHidden();
}

void Launcher::CloseProgramWindows()
{
    // Programs in table order, and each one's windows in its listed order.
    for (const Program &program : programs())
        for (const QString &name : program.windows)
            ProgramWindows::unload(name);
}

void Launcher::OpenDreamDictionary()
{
    setWelcomeVisible(false);
    showViewer();
    meaningViewer()->placeBesidePanel();
    picLeft->show();
    lstKeys->clear();
    FillAllKeys(lstKeys);
    // The column is set after filling, leaving 200 twips of the list's width free.
    lstKeys->setColumnWidth(0, lstKeys->width() - twipsToPx(200));
}

void Launcher::OpenDreamInterpretation()
{
    setWelcomeVisible(false);
    auto *w = ProgramWindows::instance<JournalWindow>(kJournalWindowName);
    w->showWindow();
    w->placeCentredTop();
    picLeft->hide();
}

void Launcher::OpenInnerDreamsNumber()
{
    setWelcomeVisible(false);
    auto *w = ProgramWindows::instance<InnerDreamsNumberWindow>(kInnerDreamsInputName);
    w->showWindow();
    w->placeCentredTop();
    picLeft->hide();
}

void Launcher::cmdSelectOption_Click(int index)
{
    // Unsaved work is asked about first; staying leaves everything as it is.
    if (!ProgramWindows::confirmLeaveAll())
        return;
    // The previous program's windows are unloaded before the chosen one opens.
    CloseProgramWindows();
    setWelcomeVisible(false);
    // An index with no program only closes windows and hides the welcome panel.
    if (const Program *program = programForButton(index))
        (this->*program->open)();
}

void Launcher::lblCaption_Click(int index)
{
    if (!ProgramWindows::confirmLeaveAll())
        return;
    CloseProgramWindows();
    // Captions 0 to 2 have no program, so a click on them still asks and closes windows but opens
    // nothing.
    if (const Program *program = programForCaption(index))
        (this->*program->open)();
}

void Launcher::lblCaption_MouseMove(int index)
{
    // Non-program captions are never underlined.
    if (!programForCaption(index))
        return;
    // The underline stays until a mouse move over the panel background clears every caption in
    // picMain_MouseMove.
    QFont f = lblCaption[size_t(index)]->font();
    f.setUnderline(true);
    lblCaption[size_t(index)]->setFont(f);
}

void Launcher::picMain_MouseMove()
{
    for (QLabel *label : lblCaption) {
        QFont f = label->font();
        f.setUnderline(false);
        label->setFont(f);
    }
}

void Launcher::closeEvent(QCloseEvent *event)
{
    // Unsaved work is asked about first; staying cancels the exit.
    bool leave = true;
    ignoringErrors([&leave] { leave = ProgramWindows::confirmLeaveAll(); });
    if (!leave) {
        event->ignore();
        return;
    }
    // Shut-down: child windows go with the launcher, then everything else.
    ignoringErrors([this] {
        // Sub-windows are closed before the launcher accepts its own close, so each gets its close
        // event; they are iterated over a list taken beforehand, since closing may change the
        // area's list.
        const auto subs = frmWorkArea->subWindowList();
        for (auto *sub : subs)
            sub->close();
    });
    picLeft->hide();
    event->accept();
    QuitApplication();
}

} // namespace lune
