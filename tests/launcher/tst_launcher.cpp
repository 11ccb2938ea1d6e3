// The launcher's start-up, layout, work-area states and handlers, driven through
// the platform seam.
#include "app/launcher.h"
#include "app/programs.h"
#include "app/startup.h"
#include "data/store.h"
#include "dictionary/keylist.h"
#include "dictionary/searchpanel.h"
#include "journal/journalwindow.h"
#include "shell/programwindow.h"
#include "shell/reminder.h"
#include "shell/shell.h"
#include "support/fakeplatform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

using namespace lune;

namespace {
// Table order on purpose not alphabetical: the list must keep it.
const QStringList kKeys
    = {QStringLiteral("Snake"), QStringLiteral("Flying"), QStringLiteral("apple"),
       QStringLiteral("Flowers"), QStringLiteral("Snake")};

// The rows' texts, as a user reads them.
QStringList listed(QAbstractItemView *list)
{
    // Reads column 0's display text row by row in model order, so duplicates come back as often as
    // the model holds them and an empty model gives an empty list.
    QStringList out;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        out << list->model()->index(i, 0).data().toString();
    return out;
}
} // namespace

// Each test gets a launcher from startUp over a newly installed FakePlatform, with the program
// folder pointing at the stores built once in initTestCase. cleanup closes the program windows
// before the launcher goes.
class TestLauncher : public QObject
{
    Q_OBJECT
private:
    // Holds dream.tsv and the two stores lunestore builds from it. It lives for the whole test
    // case, so every test reads the same dictionary.
    QTemporaryDir stores;
    // Never gets a file, so pointing the program folder at it leaves the dictionary store missing.
    QTemporaryDir empty;
    // Not owned here: init replaces it with each install. Tests read the messages shown, queued
    // answers, settings and opened addresses from it.
    FakePlatform *fake = nullptr;
    // Reset in cleanup, and early in the second-instance test before a new start-up.
    std::unique_ptr<Launcher> launcher;

    // Checks visibility relative to the launcher, so a child counts as shown even while the
    // launcher itself is not on screen.
    bool visibleIn(QWidget *w) const { return w->isVisibleTo(launcher.get()); }

private slots:
    // Runs once before all tests and builds the dictionary and journal stores. Any tool failure
    // fails the whole case.
    void initTestCase()
    {
        QVERIFY(stores.isValid());
        // The source table keeps kKeys' order and its duplicate, so the list can be checked
        // against kKeys as is.
        QFile src(stores.filePath(QStringLiteral("dream.tsv")));
        QVERIFY(src.open(QIODevice::WriteOnly));
        // Each key gives one line: the key, a tab, then a fixed address prefix followed by the key
        // in lower case. The two "Snake" entries give two identical lines.
        for (const QString &k : kKeys)
            src.write(
                (k + QStringLiteral("\thttps://example.org/") + k.toLower() + QStringLiteral("\n"))
                    .toUtf8());
        src.close();
        // One QProcess is reused. The second start() is made only after the first run has finished
        // and been checked.
        QProcess tool;
        // The dictionary store dream.dll is built from the table; LUNESTORE_PATH is a compile-time
        // path to the tool.
        tool.start(QStringLiteral(LUNESTORE_PATH),
                   {QStringLiteral("dictionary"), src.fileName(),
                    stores.filePath(QStringLiteral("dream.dll"))});
        // A run that does not finish within 60000 ms fails here, before any test depends on the
        // stores.
        QVERIFY(tool.waitForFinished(60000));
        // On a nonzero exit code, the tool's standard error becomes the failure message.
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // The journal store Dreams.dll is made from no source file, so the journal starts empty.
        tool.start(QStringLiteral(LUNESTORE_PATH),
                   {QStringLiteral("journal"), stores.filePath(QStringLiteral("Dreams.dll"))});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    }

    // The order matters: startUp runs against whatever platform is installed and reads stores from
    // the program folder, so both are set first.
    void init()
    {
        fake = FakePlatform::install();
        data::setProgramFolder(stores.path());
        launcher = startUp();
        QVERIFY(launcher);
    }

    // Program windows are closed while the launcher still exists. qWait(0) then processes pending
    // events, including deferred deletions, before the next init.
    void cleanup()
    {
        if (launcher)
            launcher->CloseProgramWindows();
        launcher.reset();
        QTest::qWait(0);
    }

    // With previousInstance set, startUp must report the running instance and return no launcher.
    void secondInstanceIsToldAndShowsNoLauncher()
    {
        // The launcher from init is dropped and a new FakePlatform installed, so the shown list
        // starts empty and holds only this start-up's messages.
        launcher.reset();
        fake = FakePlatform::install();
        fake->previousInstance = true;
        auto second = startUp();
        QVERIFY(!second);
        // Exactly one message: informational, with an OK button only.
        QCOMPARE(fake->shown.size(), 1);
        QCOMPARE(fake->shown[0].text, QStringLiteral("Application is already running"));
        QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
        QCOMPARE(fake->shown[0].buttons, MsgButtons::Ok);
        // The reminder did not run either.
        QVERIFY(!fake->settings.contains(kReminderSettingKey));
    }

    // Checks the state right after init: window name and title, welcome panel, search panel,
    // captions, buttons, and no program windows.
    void startUpShowsTheWelcomeState()
    {
        QCOMPARE(launcher->objectName(), QStringLiteral("frmMDI"));
        QCOMPARE(launcher->windowTitle(), QStringLiteral("Lune Dream v1.25"));
        QVERIFY(launcher->isVisible());
        QVERIFY(fake->settings.contains(kReminderSettingKey)); // the reminder ran first
        QVERIFY(visibleIn(launcher->picMain));
        QVERIFY(visibleIn(launcher->picLeft));
        // Exact search is the selected mode before any dictionary use.
        QVERIFY(launcher->findChild<QRadioButton *>(QStringLiteral("optExact"))->isChecked());
        // Keys are loaded only when the dictionary is opened, so the list starts empty.
        QCOMPARE(launcher->lstKeys->model()->rowCount(), 0);
        QVERIFY(launcher->workArea()->subWindowList().isEmpty());

        // Captions by index: 0 is the title, 1 the welcome text, 2 the list heading, and 3 to 5
        // the three program names.
        const QStringList captions
            = {QStringLiteral("Welcome to Lune Dream"),
               QStringLiteral(
                   "Welcome to the fabulous world of Dreams? Who wouldn't want to understand the "
                   "meanings of their dreams? Then worry no more. Help is at your finger tips with "
                   "Lune Dream software. Understand your dreams better and live a better life."),
               QStringLiteral("Lune Dream includes the following programs"),
               QStringLiteral("Dream Dictionary"),
               QStringLiteral("Dream Interpretation"),
               QStringLiteral("Inner Dreams Number")};
        // Each caption is looked up by its object name lblCaption_N and must exist, match its text
        // and be shown within the launcher.
        for (int i = 0; i < 6; ++i) {
            auto *label = launcher->findChild<QLabel *>(QStringLiteral("lblCaption_%1").arg(i));
            QVERIFY(label);
            QCOMPARE(label->text(), captions[i]);
            QVERIFY(visibleIn(label));
        }
        // Looks up the program buttons by object name, numbered as in the programs list rather
        // than by position on screen.
        auto button = [&](int i) {
            return launcher->findChild<QPushButton *>(QStringLiteral("cmdSelectOption_%1").arg(i));
        };
        QCOMPARE(button(0)->text(), QStringLiteral("Dream Dictionary"));
        QCOMPARE(button(1)->text(), QStringLiteral("Dream Interpretation"));
        QCOMPARE(button(2)->text(), QStringLiteral("Inner Dreams Number"));
        // Left to right: Interpretation, Dictionary, Inner Dreams Number.
        QVERIFY(button(1)->x() < button(0)->x());
        QVERIFY(button(0)->x() < button(2)->x());
        // The ampersand is the mnemonic marker, so the button reads Exit with the E as its
        // shortcut key.
        QCOMPARE(launcher->findChild<QPushButton *>(QStringLiteral("cmdMdiExit"))->text(),
                 QStringLiteral("&Exit"));
    }

    // Every text the launcher shows at start is in one of two fonts: each further
    // font is one more to load and shape before the window can show.
    void startUpShowsTwoFonts()
    {
        // Each entry is one font, keyed by family, point size, weight and style. Underline is left
        // out of the key.
        QSet<QString> fonts;
        // findChildren searches recursively, so widgets nested in the panels are included.
        const auto widgets = launcher->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            // Only widget kinds that draw text count, and only those visible within the launcher.
            // A hidden widget's font costs nothing at start.
            const bool showsText = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
                || qobject_cast<QLineEdit *>(w) || qobject_cast<QMenuBar *>(w)
                || qobject_cast<QHeaderView *>(w);
            if (!showsText || !w->isVisibleTo(launcher.get()))
                continue;
            const QFont f = w->font();
            // Underlining is drawn over the same font.
            fonts.insert(QStringLiteral("%1/%2/%3/%4")
                             .arg(f.family())
                             .arg(f.pointSizeF())
                             .arg(f.weight())
                             .arg(f.style()));
        }
        // For example, the title and program names share one key, and the welcome text and buttons
        // share the other.
        QCOMPARE(fonts.size(), 2);
        // The title shares the program names' font.
        auto caption = [&](int i) {
            return launcher->findChild<QLabel *>(QStringLiteral("lblCaption_%1").arg(i));
        };
        // The title uses a larger point size than the welcome text, which proves the two fonts
        // differ in size.
        QCOMPARE(caption(0)->font(), caption(3)->font());
        QVERIFY(caption(0)->font().pointSizeF() > caption(1)->font().pointSizeF());
    }

    // The banner stretches with the window; the emblem at its left end keeps
    // its shape: what is light in its first 40 pixels is the same at any width.
    void bannerEmblemKeepsItsShape()
    {
        // The banner is looked up by its object name, Picture6.
        auto *banner = launcher->findChild<QWidget *>(QStringLiteral("Picture6"));
        QVERIFY(banner);
        // Resizes the banner, grabs it, and thresholds the first 40 columns into a one-bit mask.
        // It also returns how many of those pixels are light.
        auto lightMask = [&](int width) {
            banner->resize(width, banner->height());
            const QImage image = banner->grab().toImage();
            QImage mask(40, image.height(), QImage::Format_Mono);
            int light = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < 40; ++x) {
                    // A pixel counts as light when its grey level is above 160 out of 255.
                    const bool on = qGray(image.pixel(x, y)) > 160;
                    mask.setPixel(x, y, on ? 1 : 0);
                    light += on;
                }
            }
            return std::make_pair(mask, light);
        };
        // Both masks come from the same banner at widths 700 and 1900; only the width changes, so
        // the masks are the same size.
        const auto narrow = lightMask(700);
        const auto wide = lightMask(1900);
        QVERIFY(narrow.second > 50); // the emblem is there
        // QImage equality compares every pixel, so any shift or stretch of the emblem between the
        // two widths fails here.
        QCOMPARE(wide.first, narrow.first);
    }

    // The window icon is the picture, drawn when the program was built.
    void windowIconIsThePicture()
    {
        // The window icon is read from the application after configureApplication has set it.
        configureApplication();
        const QIcon icon = QGuiApplication::windowIcon();
        // Sorted by width, because availableSizes gives no order to compare against.
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        // Exactly four square sizes, from 16 to 64 pixels.
        QCOMPARE(sizes, (QList<QSize> {{16, 16}, {32, 32}, {48, 48}, {64, 64}}));

        for (const QSize &size : sizes) {
            // For each size, the expected image is the SVG rendered onto a transparent canvas of
            // that size.
            QImage expected(size, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            // render() with no target rectangle fills the whole painter device, so the picture is
            // scaled to each size.
            QSvgRenderer(QStringLiteral(":/images/lunedream.svg")).render(&painter);
            painter.end();
            // Converted to the expected image's format so that pixel() values compare channel for
            // channel.
            const QImage actual
                = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(actual.size(), size);
            // Holds the largest difference of any channel over all pixels at this size.
            int worst = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                    worst = std::max(
                        {worst, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                         std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
                }
            }
            // A difference of up to 2 of 255 in any channel passes. The message names the size and
            // the worst difference.
            QVERIFY2(
                worst <= 2,
                qPrintable(
                    QStringLiteral("%1 px: a channel is off by %2").arg(size.width()).arg(worst)));
        }
        // Opaque in the middle, clear in the corner: the picture, not a blank.
        const QImage big = icon.pixmap(QSize(64, 64)).toImage();
        // (32, 32) is the centre pixel of the 64-pixel image.
        QCOMPARE(qAlpha(big.pixel(32, 32)), 255);
        QCOMPARE(qAlpha(big.pixel(0, 0)), 0);
    }

    // Checks the menu titles, item texts and separators in order, then what each Help item does.
    void menus()
    {
        QCOMPARE(launcher->mnuFile->title(), QStringLiteral("&File"));
        QCOMPARE(launcher->mnuHelp->title(), QStringLiteral("&Help"));
        QStringList file, help;
        // Separators are listed as "-" so their places in the menu can be compared.
        for (QAction *a : launcher->mnuFile->actions())
            file << (a->isSeparator() ? QStringLiteral("-") : a->text());
        for (QAction *a : launcher->mnuHelp->actions())
            help << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(file, QStringList {QStringLiteral("E&xit")});
        QCOMPARE(help,
                 (QStringList {QStringLiteral("&Online Help"), QStringLiteral("&Visit Us Online"),
                               QStringLiteral("-"), QStringLiteral("Check for Software &Update"),
                               QStringLiteral("-"), QStringLiteral("&About Software")}));

        // The order of triggering must match the order of the expected opened addresses.
        launcher->mnuOnline->trigger();
        launcher->mnuVisit->trigger();
        launcher->mnuUpdate->trigger();
        QCOMPARE(fake->opened,
                 (QStringList {HelpPageAddress(), HomePageAddress(), DownloadPageAddress()}));

        // The About box is modal and trigger() blocks until it closes. A 10 ms timer finds the
        // box, records that it was shown as a modal frmAbout, and closes it.
        bool aboutShown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frmAbout") && w->isVisible()
                    && w->isModal()) {
                    aboutShown = true;
                    w->close();
                }
            }
        });
        poll.start(10);
        launcher->mnuAbout->trigger(); // returns once the modal box is closed
        QVERIFY(aboutShown);
    }

    // Opening the dictionary a second time must not add keys again: the list still equals kKeys,
    // duplicate included.
    void dictionaryTwiceListsEachKeyOnceInTableOrder()
    {
        launcher->findChild<QPushButton *>(QStringLiteral("cmdSelectOption_0"))->click();
        launcher->findChild<QPushButton *>(QStringLiteral("cmdSelectOption_0"))->click();
        QCOMPARE(listed(launcher->lstKeys), kKeys);
        QVERIFY(!visibleIn(launcher->picMain));
        QVERIFY(visibleIn(launcher->picLeft));
        // Neither opening raised a message box.
        QVERIFY(fake->shown.isEmpty());
    }

    // One row per program button: whether the search panel shows and which main window, if any,
    // must be loaded.
    void programStates_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("searchPanel");
        QTest::addColumn<QString>("window");
        QTest::newRow("dictionary") << 0 << true << QString();
        QTest::newRow("interpretation")
            << 1 << false << QStringLiteral("frmDreamInterpretationMain");
        QTest::newRow("numerology") << 2 << false << QStringLiteral("frmInnerDreamsNumberMain");
    }
    void programStates()
    {
        QFETCH(int, index);
        QFETCH(bool, searchPanel);
        QFETCH(QString, window);
        // From another program's state: everything is closed first.
        launcher->cmdSelectOption_Click(2);
        // Precondition: the numerology window is loaded before switching, so the test proves that
        // switching closes it.
        QVERIFY(ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")));
        launcher->cmdSelectOption_Click(index);
        QVERIFY(!visibleIn(launcher->picMain));
        // Only the dictionary row shows the search panel.
        QCOMPARE(visibleIn(launcher->picLeft), searchPanel);
        // At most one main window stays loaded: the one this row names. The dictionary row names
        // none.
        QCOMPARE(ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")),
                 window == QLatin1String("frmInnerDreamsNumberMain"));
        QCOMPARE(ProgramWindows::isLoaded(QStringLiteral("frmDreamInterpretationMain")),
                 window == QLatin1String("frmDreamInterpretationMain"));
        if (!window.isEmpty())
            QVERIFY(ProgramWindows::find(window)->isShown());
        QVERIFY(fake->shown.isEmpty());
    }

    // Checks the window lists that closing walks through, and how button and caption indices map
    // to programs.
    void programWindowsCloseInTheirOrder()
    {
        // Every program window, in the order CloseProgramWindows unloads them;
        // the numerology result window goes twice.
        QStringList order;
        // Concatenates each program's windows in program order.
        for (const Program &program : programs())
            order += program.windows;
        QCOMPARE(order,
                 (QStringList {QStringLiteral("frmDreamDictionaryMain"),
                               QStringLiteral("frmDreamDictionaryPB"),
                               QStringLiteral("frmDreamInterpretationKeyUpdate"),
                               QStringLiteral("frmDreamInterpretationKeywords"),
                               QStringLiteral("frmDreamInterpretationMain"),
                               QStringLiteral("frmInnerDrmOrPerNoDisplay"),
                               QStringLiteral("frmInnerDreamsNumberMain"),
                               QStringLiteral("frmInnerDrmOrPerNoDisplay")}));
        // Buttons 0 to 2 and captions 3 to 5 open the same three programs.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(programForButton(i), programForCaption(i + 3));
        // Indices outside the three programs map to no program: button 3 and caption 2 are both
        // out of range.
        QVERIFY(!programForButton(3));
        QVERIFY(!programForCaption(2));
    }

    // Only captions 3 to 5 open programs; captions 0 to 2 only close program windows.
    void captionsOpenProgramsOnlyFromIndex3()
    {
        // Caption 5 opens the third program, as button 2 does.
        launcher->lblCaption_Click(5);
        QVERIFY(ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")));
        QVERIFY(!visibleIn(launcher->picMain));
        QVERIFY(!visibleIn(launcher->picLeft));

        // Closing a program window by its own controls returns to the welcome state.
        ProgramWindows::unload(QStringLiteral("frmInnerDreamsNumberMain"));
        // Unloading the last program window brings the welcome panel back.
        QVERIFY(visibleIn(launcher->picMain));

        // Captions 0 to 2 open nothing, so the welcome panel stays shown after each.
        for (int i = 0; i < 3; ++i) {
            launcher->lblCaption_Click(i);
            QVERIFY(visibleIn(launcher->picMain));
        }
        // Caption 3 opens the dictionary, as button 0 does, and fills the key list.
        launcher->lblCaption_Click(3);
        QCOMPARE(listed(launcher->lstKeys), kKeys);
        QVERIFY(visibleIn(launcher->picLeft));
        // Index 0 to 2 closes program windows and changes nothing else.
        launcher->cmdSelectOption_Click(2);
        // Caption 1 with numerology open unloads its window but opens no program.
        launcher->lblCaption_Click(1);
        QVERIFY(!ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")));
        QVERIFY(visibleIn(launcher->picMain)); // shown again by the unloaded window
    }

    // Hovering underlines a caption only if it opens a program, and moving onto the welcome panel
    // clears every underline.
    void hoverUnderlinesOnlyClickableCaptions()
    {
        for (int i = 0; i < 6; ++i) {
            // Index 0 to 2 are never underlined; 3 to 5 are.
            launcher->lblCaption_MouseMove(i);
            QCOMPARE(launcher->lblCaption[size_t(i)]->font().underline(), i >= 3);
        }
        // The handler for the welcome panel clears all six underlines, including the one set by
        // the last loop.
        launcher->picMain_MouseMove();
        for (int i = 0; i < 6; ++i)
            QVERIFY(!launcher->lblCaption[size_t(i)]->font().underline());

        // The same through pointer-move events on the widgets.
        auto move = [](QWidget *w, QPoint at) {
            // A synthesized move with no buttons held, delivered straight to the widget, so the
            // launcher's own event handling runs.
            QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        QLabel *dictionary = launcher->lblCaption[3];
        move(dictionary, dictionary->rect().center());
        QVERIFY(dictionary->font().underline());
        // Caption 0 stays plain even with the pointer on it.
        move(launcher->lblCaption[0], QPoint(1, 1));
        QVERIFY(!launcher->lblCaption[0]->font().underline());
        move(launcher->picMain, QPoint(2, 2));
        QVERIFY(!dictionary->font().underline());
    }

    // A missing store gives one critical message, creates no file and leaves the list empty; a
    // later choice with the store present still works.
    void missingDictionaryIsReportedAndTheProgramGoesOn()
    {
        QVERIFY(empty.isValid());
        // The empty folder has no dream.dll, so opening the dictionary must fail.
        data::setProgramFolder(empty.path());
        launcher->findChild<QPushButton *>(QStringLiteral("cmdSelectOption_0"))->click();
        // Exactly one message, with the program's caption and the critical icon.
        QCOMPARE(fake->shown.size(), 1);
        QCOMPARE(fake->shown[0].caption, QStringLiteral("Lune Dream"));
        QCOMPARE(fake->shown[0].icon, MsgIcon::Critical);
        // Only a fragment of the text is checked; the full text is printed on failure.
        QVERIFY2(fake->shown[0].text.contains(QStringLiteral("unable to open")),
                 qPrintable(fake->shown[0].text));
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("dream.dll")))); // nothing created
        QCOMPARE(launcher->lstKeys->model()->rowCount(), 0);

        // Still running: the next choice works.
        data::setProgramFolder(stores.path());
        // The same launcher, with the folder restored, loads the keys normally.
        launcher->cmdSelectOption_Click(0);
        QCOMPARE(listed(launcher->lstKeys), kKeys);
    }

    // Six rows: for each way of leaving (button, caption, exit), Cancel keeps the journal open and
    // No lets it close.
    void unsavedJournalEntryIsAskedAbout_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("leaves");
        // addRow takes a printf-style format, so %s puts the way into the row name.
        for (const char *way : {"button", "caption", "exit"}) {
            QTest::addRow("%s, Cancel stays", way)
                << QString::fromLatin1(way) << int(MsgAnswer::Cancel) << false;
            QTest::addRow("%s, No leaves", way)
                << QString::fromLatin1(way) << int(MsgAnswer::No) << true;
        }
    }
    void unsavedJournalEntryIsAskedAbout()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(bool, leaves);
        // Shown so that, in the exit rows, isVisible tells whether close() went through or Cancel
        // kept the launcher open.
        launcher->show();
        launcher->cmdSelectOption_Click(1);
        auto *journal = qobject_cast<JournalWindow *>(
            ProgramWindows::find(QStringLiteral("frmDreamInterpretationMain")));
        QVERIFY(journal);
        // A new entry with a typed name gives the journal unsaved changes.
        journal->findChild<QPushButton *>(QStringLiteral("cmdNewJournal"))->click();
        journal->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))
            ->setText(QStringLiteral("Falling"));
        QVERIFY(journal->hasUnsavedChanges());

        // The queued answer is the one the platform returns to the next question.
        fake->answers.push_back(MsgAnswer(answer));
        if (way == QLatin1String("button"))
            launcher->cmdSelectOption_Click(2);
        else if (way == QLatin1String("caption"))
            launcher->lblCaption_Click(5);
        else
            launcher->close();
        // The question was asked exactly once, with Yes, No and Cancel.
        QCOMPARE(fake->shown.size(), 1);
        QCOMPARE(fake->shown[0].buttons, MsgButtons::YesNoCancel);
        // Runs pending events so that closings after the answer take effect before the checks.
        QTest::qWait(0);
        // No unloads the journal window; Cancel keeps it.
        QCOMPARE(ProgramWindows::isLoaded(QStringLiteral("frmDreamInterpretationMain")), !leaves);
        // Exit rows check the launcher itself; button and caption rows check whether the
        // numerology program opened.
        if (way == QLatin1String("exit"))
            QCOMPARE(launcher->isVisible(), !leaves);
        else
            QCOMPARE(ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")), leaves);
        // After Cancel, the typed name is still in the journal.
        if (!leaves)
            QCOMPARE(journal->findChild<QLineEdit *>(QStringLiteral("txtJournalName"))->text(),
                     QStringLiteral("Falling"));
    }

    // Exiting with a program open closes its window and asks nothing.
    void exitClosesTheLauncherAndItsWindows()
    {
        launcher->cmdSelectOption_Click(2);
        launcher->findChild<QPushButton *>(QStringLiteral("cmdMdiExit"))->click();
        QVERIFY(!launcher->isVisible());
        QVERIFY(!ProgramWindows::isLoaded(QStringLiteral("frmInnerDreamsNumberMain")));
        QVERIFY(fake->shown.isEmpty()); // nothing asked at exit
    }

    // Available screen areas, some shrunk by a panel. The side-panel row is offset and narrower
    // than the design width plus frame.
    void restoredSizeFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720);
        QTest::newRow("1366x768 with a panel") << QRect(0, 0, 1366, 740);
        QTest::newRow("1024x600 with a side panel") << QRect(48, 0, 976, 600);
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080);
    }
    void restoredSizeFitsTheScreen()
    {
        QFETCH(QRect, available);
        // restoredSize is static and depends only on the given area.
        const QSize restored = Launcher::restoredSize(available);
        // Frame included, the window stays inside the work area ...
        QVERIFY(restored.width() + 16 <= available.width());
        // 40 pixels are allowed for the frame's height.
        QVERIFY(restored.height() + 40 <= available.height());
        // ... and keeps its design size where there is room for it.
        if (available.width() >= 1024 + 16)
            QCOMPARE(restored.width(), 1024);
        if (available.height() >= 740 + 40)
            QCOMPARE(restored.height(), 740);
        // The launcher can take that size: nothing in it asks for more.
        QVERIFY(launcher->minimumSizeHint().boundedTo(restored) == launcher->minimumSizeHint());
    }

    // Window sizes from small screens up to a tall one, plus the computed restored size and the
    // design size.
    void nothingIsCutOffOnASmallScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("maximised on 1280x720") << QSize(1280, 720);
        // This row is computed by restoredSize when the data is built, so it follows any change
        // there.
        QTest::newRow("restored on 1280x720") << Launcher::restoredSize(QRect(0, 0, 1280, 720));
        QTest::newRow("maximised on 1366x768 with a panel") << QSize(1366, 740);
        QTest::newRow("maximised on 1024x600") << QSize(1024, 600);
        QTest::newRow("design size") << QSize(1024, 740);
        QTest::newRow("tall") << QSize(1280, 1024);
    }
    // At each size, the Exit button, key list and Display button lie inside the window, with
    // Display below the list and the list at least four lines high.
    void nothingIsCutOffOnASmallScreen()
    {
        QFETCH(QSize, size);
        // Leaves the maximised state the launcher starts in, so that resize sets the size checked
        // just below.
        launcher->showNormal();
        launcher->resize(size);
        // Runs pending events so that layouts settle at the new size before the geometry is read.
        QTest::qWait(0);
        QCOMPARE(launcher->size(), size);

        // Maps the widget's origin into launcher coordinates and checks that its whole rectangle
        // lies within the launcher.
        auto inside = [&](QWidget *w) {
            const QRect r(w->mapTo(launcher.get(), QPoint(0, 0)), w->size());
            return launcher->rect().contains(r);
        };
        QVERIFY(inside(launcher->cmdMdiExit));
        QVERIFY(inside(launcher->lstKeys));
        QVERIFY(inside(launcher->picLeft->cmdDisplay));
        // The key list gives way, Display stays under it, both inside the panel.
        QVERIFY(launcher->lstKeys->geometry().bottom()
                < launcher->picLeft->cmdDisplay->geometry().top());
        QVERIFY(launcher->picLeft->rect().contains(launcher->picLeft->cmdDisplay->geometry()));
        // The list may shrink on a small screen, but never below four lines of its font.
        QVERIFY(launcher->lstKeys->height() >= launcher->lstKeys->fontMetrics().height() * 4);
    }

    // The launcher starts maximised. The QTRY forms wait, since the window system may apply this
    // later.
    void maximisedFillsTheScreenWorkArea()
    {
        QTRY_VERIFY(launcher->isMaximized());
        const QRect available = launcher->screen()->availableGeometry();
        // frameGeometry includes the window frame, so a maximised window's frame matches the
        // screen's available area.
        QTRY_COMPARE(launcher->frameGeometry().size(), available.size());
        const QRect exit(launcher->cmdMdiExit->mapTo(launcher.get(), QPoint(0, 0)),
                         launcher->cmdMdiExit->size());
        QVERIFY(launcher->rect().contains(exit));
    }

    // File, then Exit, hides the launcher just as the Exit button does.
    void fileExitClosesTheLauncher()
    {
        launcher->mnuExit->trigger();
        QVERIFY(!launcher->isVisible());
    }
};

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
