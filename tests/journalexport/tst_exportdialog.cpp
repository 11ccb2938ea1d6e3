// Export Journal through the journal window: the dialog's choices, the save dialog's
// suggestion and filter, the file written and the message that says where, a date
// range, an empty journal or range, a cancelled dialog or save dialog, the note about
// unsaved changes, and a file that cannot be written.

#include "journal/exportdialog.h"
#include "journal/journalexport.h"
#include "journal/journalwindow.h"

#include "data/store.h"
#include "exportfixture.h"
#include "journalfixture.h"
#include "journalsession.h"
#include "keywordfixture.h"
#include "platform/twips.h"
#include "support/fakeplatform.h"
#include "support/modaldialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace lune;
using journal::ExportFormat;

namespace {

// The day the session runs on; the save dialog's suggested name in exportsThroughTheWindow carries
// this day in year-month-day form, so the two must change together.
const QDate kToday(2026, 12, 12);

// Three entries over two years whose first and last dates are the range dialogOffersTheChoices
// expects; "sea" in the first text and "Moon" in the second match words in the keyword library
// made in init, so exports with symbols have meanings to show.
std::vector<journalfixture::Entry> threeEntries()
{
    return {{1, 2011, 3, 7, QStringLiteral("Flying"), QStringLiteral("I flew over the sea.")},
            {2, 2011, 3, 20, QStringLiteral("Falling <down> & \"out\""),
             QStringLiteral("I fell.\n\tThen the Moon.")},
            {3, 2012, 8, 1, QStringLiteral("Sea 🌙"), QStringLiteral("Waves.")}};
}

// An unreadable or missing file reads as empty, so tests that expect no file check QFile::exists
// or filesIn rather than this result.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the user chooses in the dialog.
struct Choice
{
    int format = 0; // index in the format list
    // When set, exportWith clicks the date range option and then sets from and to; when clear,
    // from and to are not touched and the dialog's own dates stay.
    bool range = false;
    QDate from;
    QDate to;
    bool symbols = false;
    // Picks cmdOK or cmdCancel; a default Choice therefore means the first format in the list
    // (Markdown), all entries, no symbols and OK.
    bool ok = true;
};

using journalsession::namedChild;

} // namespace

// Each test starts from a fresh session made in init and dropped in cleanup: it writes the journal
// store, opens the window, queues save names and message answers on fake, and then drives Export
// Journal through exportWith, checking what fake recorded and what landed in m_out.
class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogOffersTheChoices();
    void exportsThroughTheWindow_data();
    void exportsThroughTheWindow();
    void dateRangeThroughTheDialog();
    void emptyJournalSaysSo();
    void rangeWithoutEntriesSaysSo();
    void cancelledDialogsWriteNothing_data();
    void cancelledDialogsWriteNothing();
    void reversedRangeIsRefused();
    void unsavedChangesAreNamed();
    void suffixAddedWhenTypedWithout();
    void writeFailureShowsTheReason();
    void storesAreNeverExportTargets_data();
    void storesAreNeverExportTargets();

private:
    // Keeps the window in m_window, which exportWith and the checks read, so each test calls open
    // after writing its journal and before exporting.
    JournalWindow *open();
    // Triggers Export Journal and answers its dialog with choice; what the dialog
    // showed is kept in m_seen.
    bool exportWith(const Choice &choice);
    // Hidden files are listed too, so a temporary file left beside an export would show up in the
    // comparisons.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<journalsession::JournalSession> session;
    FakePlatform *fake = nullptr;
    // The "out" folder inside the session's path, where every export is aimed; tests expect it to
    // hold only the file they asked for, or nothing.
    QString m_out;
    JournalWindow *m_window = nullptr;
    // Defaults such as rangeEnabled and symbolsChecked being true and modal being false are the
    // opposites of what dialogOffersTheChoices expects, so if the dialog never opened those checks
    // fail instead of passing on defaults.
    struct Seen
    {
        QString objectName;
        QString title;
        QStringList formats;
        bool allEntries = false;
        QDate from;
        QDate to;
        bool rangeEnabled = true;
        QString symbolsText;
        bool symbolsChecked = true;
        QString savedNote;
        bool modal = false;
    } m_seen;
};

// Runs before every test: a new session dated kToday, the awkward keyword library, an empty out
// folder, and m_seen reset because one test object runs all the tests.
void TestExportDialog::init()
{
    session = std::make_unique<journalsession::JournalSession>(kToday);
    QVERIFY(session->isValid());
    fake = session->fake;
    // Only the library is written here; each test writes its own journal, since emptyJournalSaysSo
    // needs one without entries.
    keywordfixture::makeLibrary(session->path(data::kKeywordsFile),
                                exportfixture::awkwardLibrary());
    m_out = session->path(QStringLiteral("out"));
    // Exports into m_out must succeed, so the folder has to exist; writeFailureShowsTheReason aims
    // at a subfolder of it that is never made.
    QVERIFY(QDir().mkpath(m_out));
    m_seen = Seen();
}

void TestExportDialog::cleanup()
{
    // Drops the session after each test, so the next init builds a new one.
    session.reset();
}

JournalWindow *TestExportDialog::open()
{
    m_window = journalsession::openJournalWindow(*session->host);
    return m_window;
}

// The answer is registered before the action is triggered, because the modal dialog it answers
// opens inside the trigger call; the value returned is answer.seen(), which the tests expect false
// only when no dialog opened (emptyJournalSaysSo).
bool TestExportDialog::exportWith(const Choice &choice)
{
    ModalAnswer answer([this, choice](QWidget *modal) {
        // Everything is read before the choice is applied, so m_seen holds the state the dialog
        // opened with.
        m_seen.objectName = modal->objectName();
        m_seen.title = modal->windowTitle();
        m_seen.modal = modal->isModal();
        auto *format = namedChild<QComboBox>(modal, "cboFormat");
        for (int i = 0; i < format->count(); ++i)
            m_seen.formats << format->itemText(i);
        m_seen.allEntries = namedChild<QRadioButton>(modal, "optAllEntries")->isChecked();
        auto *from = namedChild<QDateEdit>(modal, "dtpFrom");
        auto *to = namedChild<QDateEdit>(modal, "dtpTo");
        m_seen.from = from->date();
        m_seen.to = to->date();
        // True if either date edit is enabled, so the check in dialogOffersTheChoices requires
        // both to be off.
        m_seen.rangeEnabled = from->isEnabled() || to->isEnabled();
        auto *symbols = namedChild<QCheckBox>(modal, "chkSymbols");
        m_seen.symbolsText = symbols->text();
        m_seen.symbolsChecked = symbols->isChecked();
        m_seen.savedNote = namedChild<QLabel>(modal, "lblSaved")->text();

        format->setCurrentIndex(choice.format);
        if (choice.range) {
            // Clicked as a user would, and before the dates are set, since the date edits start
            // disabled while all entries is chosen.
            namedChild<QRadioButton>(modal, "optDateRange")->click();
            from->setDate(choice.from);
            to->setDate(choice.to);
        }
        symbols->setChecked(choice.symbols);
        QTest::mouseClick(namedChild<QPushButton>(modal, choice.ok ? "cmdOK" : "cmdCancel"),
                          Qt::LeftButton);
        // A refused choice keeps the dialog open: the user gives up then.
        if (modal->isVisible())
            namedChild<QPushButton>(modal, "cmdCancel")->click();
    });
    // Found by object name and triggered directly, so the whole export, including the save dialog
    // and the closing message, runs inside this call.
    m_window->findChild<QAction *>(QStringLiteral("mnuExport"))->trigger();
    return answer.seen();
}

// Opens the dialog and cancels it, so only the dialog's starting state and the absence of any save
// dialog or message are checked here.
void TestExportDialog::dialogOffersTheChoices()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    QAction *action = m_window->findChild<QAction *>(QStringLiteral("mnuExport"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));

    Choice cancel;
    cancel.ok = false;
    QVERIFY(exportWith(cancel));
    QCOMPARE(m_seen.objectName, kExportDialogName);
    QCOMPARE(m_seen.title, QStringLiteral("Export Journal"));
    QVERIFY(m_seen.modal);
    QCOMPARE(
        m_seen.formats,
        (QStringList {"Markdown (*.md)", "HTML (*.html)", "PDF (*.pdf)", "Plain text (*.txt)"}));
    QVERIFY(m_seen.allEntries);
    // The range offered: the journal's first and last dates, off until chosen.
    QCOMPARE(m_seen.from, QDate(2011, 3, 7));
    QCOMPARE(m_seen.to, QDate(2012, 8, 1));
    QVERIFY(!m_seen.rangeEnabled);
    // The "&" marks the checkbox's keyboard mnemonic, so it is part of the expected text.
    QCOMPARE(m_seen.symbolsText, QStringLiteral("Include the &symbols found and their meanings"));
    QVERIFY(!m_seen.symbolsChecked);
    // No edits were made, so the note says the entries are taken as last saved;
    // unsavedChangesAreNamed checks the other note.
    QCOMPARE(m_seen.savedNote, QStringLiteral("Entries as last saved."));
    // Cancelled: no save dialog, nothing said.
    QVERIFY(fake->saveSuggestions.isEmpty());
    QVERIFY(fake->shown.isEmpty());
}

void TestExportDialog::exportsThroughTheWindow_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("starts");

    QTest::newRow("markdown") << 0 << false << "md"
                              << "Markdown (*.md)" << QByteArray("# Dream Journal\n");
    QTest::newRow("html, symbols") << 1 << true << "html"
                                   << "HTML (*.html)" << QByteArray("<!DOCTYPE html>\n");
    // Only the header is checked for PDF, since its body is not readable text; the content checks
    // below skip it.
    QTest::newRow("pdf") << 2 << false << "pdf"
                         << "PDF (*.pdf)" << QByteArray("%PDF-");
    QTest::newRow("text, symbols") << 3 << true << "txt"
                                   << "Plain text (*.txt)" << QByteArray("Dream Journal\n");
}

void TestExportDialog::exportsThroughTheWindow()
{
    QFETCH(int, format);
    QFETCH(bool, symbols);
    QFETCH(QString, suffix);
    QFETCH(QString, filter);
    QFETCH(QByteArray, starts);

    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    const QString target = QDir(m_out).filePath(QStringLiteral("journal.") + suffix);
    // Queued before the export: fake answers the save dialog with this path; with nothing queued
    // the save dialog counts as cancelled (see cancelledDialogsWriteNothing).
    fake->saveNames.push_back(target);
    Choice choice;
    choice.format = format;
    choice.symbols = symbols;
    QVERIFY(exportWith(choice));

    // The suggestion is the Documents folder plus "Dream Journal", the session's day and the
    // chosen suffix, and the filter is the combo item's text.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(fake->saveSuggestions,
             QStringList {
                 QDir(documents).filePath(QStringLiteral("Dream Journal 2026-12-12.") + suffix)});
    QCOMPARE(fake->saveFilters, QStringList {filter});

    QCOMPARE(fake->shown.size(), 1);
    // Three entries give the plural wording; dateRangeThroughTheDialog checks the singular form
    // for one.
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("3 entries were exported to ") + target + QLatin1Char('.'));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
    QCOMPARE(fake->shown[0].caption, kAppTitle);

    const QByteArray bytes = readFile(target);
    QVERIFY2(bytes.startsWith(starts), bytes.left(40).constData());
    // Only the target is in the folder, so nothing temporary was left beside it.
    QCOMPARE(filesIn(m_out), QStringList {QFileInfo(target).fileName()});
    if (suffix != QLatin1String("pdf")) {
        const QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QStringLiteral("Sea 🌙")));
        QVERIFY(text.contains(QStringLiteral("Sunday, March 20, 2011")));
        // The symbols heading and a library meaning appear exactly when the checkbox was ticked.
        QCOMPARE(text.contains(QStringLiteral("Symbols found")), symbols);
        // "sea" in the first entry, "Moon" in the second, from the store's library.
        QCOMPARE(text.contains(QStringLiteral("Intuition and cycles.")), symbols);
    }
}

// From 10 March 2011 to 1 August 2012 drops the first entry (7 March 2011) and keeps the third,
// whose date is the range's last day, so 2 entries are written.
void TestExportDialog::dateRangeThroughTheDialog()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    const QString target = QDir(m_out).filePath(QStringLiteral("range.txt"));
    fake->saveNames.push_back(target);
    Choice choice;
    choice.format = 3;
    choice.range = true;
    choice.from = QDate(2011, 3, 10);
    choice.to = QDate(2012, 8, 1);
    QVERIFY(exportWith(choice));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("2 entries were exported to ") + target + QLatin1Char('.'));
    const QString text = QString::fromUtf8(readFile(target));
    QVERIFY(!text.contains(QStringLiteral("Flying")));
    // Entries appear in date order, and the plain text keeps the tab and line break of the second
    // entry's text.
    QVERIFY(text.indexOf(QStringLiteral("Falling")) < text.indexOf(QStringLiteral("Sea 🌙")));
    QVERIFY(text.contains(QStringLiteral("I fell.\n\tThen the Moon.")));

    // One day alone.
    fake->shown.clear();
    const QString one = QDir(m_out).filePath(QStringLiteral("one.md"));
    fake->saveNames.push_back(one);
    choice.format = 0;
    // A range of one day holds only the third entry, which gives the singular wording "1 entry
    // was".
    choice.from = choice.to = QDate(2012, 8, 1);
    QVERIFY(exportWith(choice));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("1 entry was exported to ") + one + QLatin1Char('.'));
}

void TestExportDialog::emptyJournalSaysSo()
{
    // The journal store is made without entries; the export stops before its dialog, so exportWith
    // returns false, and an information message is shown with no save dialog.
    journalfixture::makeJournal(session->path(data::kJournalFile));
    open();
    QVERIFY(!exportWith(Choice()));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text, kExportEmptyJournal);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
    QVERIFY(fake->saveSuggestions.isEmpty());
}

void TestExportDialog::rangeWithoutEntriesSaysSo()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    Choice choice;
    choice.range = true;
    // The range lies between the second entry (20 March 2011) and the third (1 August 2012), so
    // nothing matches; the message names both ends in the long date form and no save dialog is
    // asked, leaving the queued name unused.
    choice.from = QDate(2011, 4, 1);
    choice.to = QDate(2012, 7, 31);
    fake->saveNames.push_back(QDir(m_out).filePath(QStringLiteral("never.md")));
    QVERIFY(exportWith(choice));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral(
                 "No journal entries are dated from Friday, April 1, 2011 to Tuesday, July 31, "
                 "2012. Nothing was exported."));
    QVERIFY(fake->saveSuggestions.isEmpty());
    QVERIFY(filesIn(m_out).isEmpty());
}

void TestExportDialog::cancelledDialogsWriteNothing_data()
{
    // false cancels the export dialog itself; true passes it with OK but queues no save name, so
    // the save dialog is what gets cancelled.
    QTest::addColumn<bool>("dialogOk");
    QTest::newRow("export dialog cancelled") << false;
    QTest::newRow("save dialog cancelled") << true;
}

void TestExportDialog::cancelledDialogsWriteNothing()
{
    QFETCH(bool, dialogOk);
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    // The session folder's files before the export, to show that neither the stores nor anything
    // else there changed.
    const QStringList before = filesIn(session->dir->path());
    Choice choice;
    choice.ok = dialogOk;
    QVERIFY(exportWith(choice)); // no save name queued: the save dialog is cancelled
    // The save dialog is asked once only when the export dialog was accepted.
    QCOMPARE(fake->saveSuggestions.size(), dialogOk ? 1 : 0);
    QVERIFY(fake->shown.isEmpty());
    QCOMPARE(filesIn(session->dir->path()), before);
    QVERIFY(filesIn(m_out).isEmpty());
}

void TestExportDialog::reversedRangeIsRefused()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    Choice choice;
    choice.range = true;
    // From after to: the dialog refuses OK with an exclamation message and stays open, so
    // exportWith's answer cancels it; no save dialog was asked and nothing was written.
    choice.from = QDate(2012, 1, 1);
    choice.to = QDate(2011, 1, 1);
    fake->saveNames.push_back(QDir(m_out).filePath(QStringLiteral("never.md")));
    QVERIFY(exportWith(choice));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             QStringLiteral("The first date of the range comes after the last."));
    QCOMPARE(fake->shown[0].icon, MsgIcon::Exclamation);
    QVERIFY(fake->saveSuggestions.isEmpty());
    QVERIFY(filesIn(m_out).isEmpty());
}

void TestExportDialog::unsavedChangesAreNamed()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    auto *tree = m_window->findChild<QTreeView *>(QStringLiteral("tvDreams"));
    // The tree node named "~1" is scrolled into view and clicked at the centre of its row, so it
    // becomes the entry shown in the editor.
    const QModelIndex index = m_window->node(QStringLiteral("~1"));
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    auto *text = m_window->findChild<QPlainTextEdit *>(QStringLiteral("rtbJournalText"));
    text->selectAll();
    // Replacing the editor text gives the window unsaved changes before the export starts.
    text->insertPlainText(QStringLiteral("Not saved yet."));
    QVERIFY(m_window->hasUnsavedChanges());

    const QString target = QDir(m_out).filePath(QStringLiteral("saved.txt"));
    fake->saveNames.push_back(target);
    Choice choice;
    choice.format = 3;
    QVERIFY(exportWith(choice));
    // With unsaved changes, the dialog shows this note instead of the one about entries as last
    // saved.
    QCOMPARE(m_seen.savedNote, kExportUnsavedNote);
    // The store's text went out; the editor keeps its change, and nothing was asked.
    const QString written = QString::fromUtf8(readFile(target));
    QVERIFY(written.contains(QStringLiteral("I flew over the sea.")));
    QVERIFY(!written.contains(QStringLiteral("Not saved yet.")));
    QCOMPARE(text->toPlainText(), QStringLiteral("Not saved yet."));
    QVERIFY(m_window->hasUnsavedChanges());
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].icon, MsgIcon::Information);
}

void TestExportDialog::suffixAddedWhenTypedWithout()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    // A name typed without a suffix gets the chosen format's suffix, here ".html" for index 1.
    fake->saveNames.push_back(QDir(m_out).filePath(QStringLiteral("my dreams")));
    Choice choice;
    choice.format = 1;
    QVERIFY(exportWith(choice));
    QCOMPARE(filesIn(m_out), QStringList {QStringLiteral("my dreams.html")});

    // A file of that name is there already: asked first; No leaves it.
    fake->shown.clear();
    const QString existing = QDir(m_out).filePath(QStringLiteral("my dreams.html"));
    const QByteArray before = readFile(existing);
    // Cut to 10 bytes so the file differs from a fresh export: No must leave these 10 bytes, and
    // Yes must bring back the full export.
    QFile(existing).resize(10);
    const QByteArray cut = readFile(existing);
    fake->saveNames.push_back(QDir(m_out).filePath(QStringLiteral("my dreams")));
    // fake answers the replace question with this, in queue order.
    fake->answers.push_back(MsgAnswer::No);
    QVERIFY(exportWith(choice));
    QCOMPARE(fake->shown.size(), 1);
    QCOMPARE(fake->shown[0].text,
             existing + QStringLiteral(" already exists.\rDo you want to replace it?"));
    QCOMPARE(readFile(existing), cut);

    // Yes replaces it.
    fake->saveNames.push_back(QDir(m_out).filePath(QStringLiteral("my dreams")));
    fake->answers.push_back(MsgAnswer::Yes);
    QVERIFY(exportWith(choice));
    // Same journal and options as the first export, so the replaced file has the same bytes as
    // before the cut.
    QCOMPARE(readFile(existing), before);
}

void TestExportDialog::writeFailureShowsTheReason()
{
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    open();
    // The "missing" subfolder is never made, so opening the target fails; the message names the
    // path and then a reason after ": ".
    const QString target = QDir(m_out).filePath(QStringLiteral("missing/journal.md"));
    fake->saveNames.push_back(target);
    QVERIFY(exportWith(Choice()));
    QCOMPARE(fake->shown.size(), 1);
    QVERIFY2(fake->shown[0].text.startsWith(QStringLiteral("Cannot write ") + target
                                            + QStringLiteral(": ")),
             qPrintable(fake->shown[0].text));
    QCOMPARE(fake->shown[0].caption, kAppTitle);
    QVERIFY(!QFile::exists(target));
    // Nothing was made in out: neither the subfolder, the file nor a temporary.
    QVERIFY(filesIn(m_out).isEmpty());
    // The window goes on.
    QVERIFY(m_window->isVisible());
}

void TestExportDialog::storesAreNeverExportTargets_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("throughLink");
    // The third row aims at a link in out that points to the journal store, so the check has to
    // see through the link.
    QTest::newRow("journal") << data::kJournalFile << false;
    QTest::newRow("keyword library") << data::kKeywordsFile << false;
    QTest::newRow("journal through a link") << data::kJournalFile << true;
}

// Chosen by mistake in the save dialog (All Files, the program's folder), a store
// would be replaced by the export and every entry lost.
void TestExportDialog::storesAreNeverExportTargets()
{
    QFETCH(QString, store);
    QFETCH(bool, throughLink);
    // The journal is written before reading the store, so both stores are non-empty; the library
    // comes from init.
    journalfixture::makeJournal(session->path(data::kJournalFile), threeEntries());
    const QString storePath = session->path(store);
    const QByteArray before = readFile(storePath);
    QVERIFY(!before.isEmpty());
    QString target = storePath;
    if (throughLink) {
        target = QDir(m_out).filePath(QStringLiteral("journal.md"));
        // The link itself is the save dialog's answer, not the store's path.
        QVERIFY(QFile::link(storePath, target));
    }
    open();
    fake->saveNames.push_back(target);
    QVERIFY(exportWith(Choice()));
    QCOMPARE(fake->shown.size(), 1);
    // One message refuses the target; the store's bytes are unchanged, the link still exists and
    // the journal still reads as three entries.
    QVERIFY2(fake->shown[0].text.contains(QStringLiteral("Lune Dream's own data")),
             qPrintable(fake->shown[0].text));
    QCOMPARE(readFile(storePath), before);
    QVERIFY(QFileInfo(target).exists());
    QCOMPARE(journal::readJournalEntries(session->path(data::kJournalFile)).size(), std::size_t(3));
}

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
