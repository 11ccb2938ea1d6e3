/*
 * Runs the journal export. exportJournalCommand reads every entry, opens ExportDialog with the
 * first and last entry dates, and drops records outside the chosen range. It then asks for a
 * target file, refuses any of the program's own stores, attaches symbols if asked, and writes
 * through journal::writeExport under a progress dialog that can cancel. The dialog only gathers
 * the format, the range and the symbols option; its accept refuses a reversed range.
 */
#include "exportdialog.h"

#include "journalentry.h"
#include "journaltree.h"

#include "data/store.h"
#include "platform/platform.h"
#include "shell/busypointer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace lune {

using journal::ExportFormat;

namespace {

// The order of the format list; each item stores int(format) as its data, which format() casts
// back.
constexpr ExportFormat kFormats[]
    = {ExportFormat::Markdown, ExportFormat::Html, ExportFormat::Pdf, ExportFormat::PlainText};

QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(journal::fullYearDateFormat(QLocale()));
    return edit;
}

// Falls back to the home folder when the platform names no documents folder.
QString documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

// The program's own stores, by their real files: an export written over one would
// replace it (a store reached through a link, too).
bool isProgramStore(const QString &target)
{
    // Each store gets two tests. One compares the absolute paths as given. The other, when both
    // files exist, compares canonical paths, so a link or a path through .. to a store still
    // matches. A target that does not exist yet has no canonical path, so only its absolute path
    // is compared.
    const QFileInfo chosen(target);
    const QString chosenPath
        = chosen.exists() ? chosen.canonicalFilePath() : chosen.absoluteFilePath();
    // Three store files in both the user and the content folder: six paths in all.
    for (const QString &name : {data::kJournalFile, data::kKeywordsFile, data::kDictionaryFile}) {
        const data::StoreFolders folders = data::CurrentStoreFolders();
        for (const QString &folder : {folders.user, folders.content}) {
            const QFileInfo store(QDir(folder).filePath(name));
            if (store.absoluteFilePath() == chosen.absoluteFilePath()
                || (store.exists() && store.canonicalFilePath() == chosenPath))
                return true;
        }
    }
    return false;
}

} // namespace

QString exportNoEntriesMessage(const QDate &from, const QDate &to)
{
    return QStringLiteral("No journal entries are dated from %1 to %2. Nothing was exported.")
        .arg(journal::exportDateText(from), journal::exportDateText(to));
}

QString exportDoneMessage(int count, const QString &path)
{
    const QString where = QDir::toNativeSeparators(path);
    // One entry takes the singular; other counts are written with the locale's grouping, such as
    // 1,234 in English.
    if (count == 1)
        return QStringLiteral("1 entry was exported to %1.").arg(where);
    return QStringLiteral("%1 entries were exported to %2.").arg(QLocale().toString(count), where);
}

QString exportFilter(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Markdown: return QStringLiteral("Markdown (*.md)");
    case ExportFormat::Html: return QStringLiteral("HTML (*.html)");
    case ExportFormat::Pdf: return QStringLiteral("PDF (*.pdf)");
    case ExportFormat::PlainText: return QStringLiteral("Plain text (*.txt)");
    }
    // Reached only for a value outside the four cases.
    return QString();
}

QString exportSuggestedName(const QString &folder, const QDate &today, ExportFormat format)
{
    // Gives, inside folder, the name Dream Journal followed by today's ISO date and the format's
    // suffix.
    return QDir(folder).filePath(
        QStringLiteral("Dream Journal %1.%2")
            .arg(today.toString(Qt::ISODate), journal::exportSuffix(format)));
}

ExportDialog::ExportDialog(QWidget *parent, const QDate &first, const QDate &last,
                           bool unsavedChanges)
    : QDialog(parent)
{
    setObjectName(kExportDialogName);
    setWindowTitle(kExportTitle);
    setModal(true);

    lblFormat = new QLabel(QStringLiteral("&Format:"), this);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    cboFormat = new QComboBox(this);
    cboFormat->setObjectName(QStringLiteral("cboFormat"));
    for (ExportFormat f : kFormats)
        cboFormat->addItem(exportFilter(f), int(f));
    lblFormat->setBuddy(cboFormat);

    auto *fraEntries = new QGroupBox(QStringLiteral("Entries"), this);
    fraEntries->setObjectName(QStringLiteral("fraEntries"));
    optAllEntries = new QRadioButton(QStringLiteral("&All entries"), fraEntries);
    optAllEntries->setObjectName(QStringLiteral("optAllEntries"));
    optDateRange = new QRadioButton(QStringLiteral("Entries &dated from"), fraEntries);
    optDateRange->setObjectName(QStringLiteral("optDateRange"));
    // All entries starts checked, so the date edits and their label start disabled and then follow
    // optDateRange's toggled signal.
    optAllEntries->setChecked(true);
    dtpFrom = dateEdit("dtpFrom", fraEntries);
    dtpFrom->setDate(first);
    lblTo = new QLabel(QStringLiteral("&to"), fraEntries);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtpTo = dateEdit("dtpTo", fraEntries);
    dtpTo->setDate(last);
    lblTo->setBuddy(dtpTo);
    for (QWidget *w : {static_cast<QWidget *>(dtpFrom), static_cast<QWidget *>(lblTo),
                       static_cast<QWidget *>(dtpTo)})
        w->setEnabled(false);
    connect(optDateRange, &QRadioButton::toggled, this, [this](bool on) {
        dtpFrom->setEnabled(on);
        lblTo->setEnabled(on);
        dtpTo->setEnabled(on);
    });

    chkSymbols
        = new QCheckBox(QStringLiteral("Include the &symbols found and their meanings"), this);
    chkSymbols->setObjectName(QStringLiteral("chkSymbols"));

    lblSaved = new QLabel(unsavedChanges ? kExportUnsavedNote : kExportAsSaved, this);
    lblSaved->setObjectName(QStringLiteral("lblSaved"));
    lblSaved->setWordWrap(true);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);

    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(lblFormat);
    formatRow->addWidget(cboFormat, 1);

    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(optDateRange);
    rangeRow->addWidget(dtpFrom);
    rangeRow->addWidget(lblTo);
    rangeRow->addWidget(dtpTo);
    rangeRow->addStretch(1);
    auto *entriesLayout = new QVBoxLayout(fraEntries);
    entriesLayout->addWidget(optAllEntries);
    entriesLayout->addLayout(rangeRow);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(formatRow);
    layout->addWidget(fraEntries);
    layout->addWidget(chkSymbols);
    layout->addWidget(lblSaved);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

ExportFormat ExportDialog::format() const
{
    return ExportFormat(cboFormat->currentData().toInt());
}

journal::DateRange ExportDialog::range() const
{
    // With All entries, a default DateRange comes back, and the command filters with it like any
    // chosen range.
    if (!optDateRange->isChecked())
        return {};
    return {dtpFrom->date(), dtpTo->date()};
}

bool ExportDialog::includeSymbols() const
{
    return chkSymbols->isChecked();
}

void ExportDialog::accept()
{
    // A reversed range keeps the dialog open with focus on the first date; equal dates pass,
    // giving a single day.
    if (optDateRange->isChecked() && dtpFrom->date() > dtpTo->date()) {
        showExclamation(this, QStringLiteral("The first date of the range comes after the last."));
        dtpFrom->setFocus();
        return;
    }
    QDialog::accept();
}

void exportJournalCommand(QWidget *parent, bool unsavedChanges)
{
    // The whole store is read before the dialog opens, both to offer its first and last dates and
    // to stop at once on an empty journal.
    std::vector<journal::JournalRecord> records
        = journal::readJournalEntries(journal::journalStorePath());
    if (records.empty()) {
        showInfo(parent, kExportEmptyJournal);
        return;
    }

    ExportDialog dialog(parent, records.front().date, records.back().date, unsavedChanges);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ExportFormat format = dialog.format();
    const journal::DateRange range = dialog.range();
    journal::ExportOptions options;
    options.format = format;
    options.includeSymbols = dialog.includeSymbols();

    // Keeps only the records whose date range.contains accepts, in the order they were read.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&range](const journal::JournalRecord &r) {
                                     return !range.contains(r.date);
                                 }),
                  records.end());
    if (records.empty()) {
        showInfo(parent, exportNoEntriesMessage(range.from, range.to));
        return;
    }

    QString target = platform().saveFileName(
        parent, kExportTitle, exportSuggestedName(documentsFolder(), platform().today(), format),
        exportFilter(format));
    if (target.isEmpty())
        return;
    // A name typed without a suffix gets the format's; the save dialog did not ask
    // about a file of that name, so ask here.
    if (QFileInfo(target).suffix().isEmpty()) {
        target += QLatin1Char('.') + journal::exportSuffix(format);
        // Refusing the replacement ends the command with nothing written.
        if (QFileInfo::exists(target)
            && !askYesNo(parent,
                         QStringLiteral("%1 already exists.\rDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(target)),
                         MsgIcon::Exclamation))
            return;
    }

    // Checked after any suffix is added, so the name tested is the one that would be written.
    if (isProgramStore(target))
        throw journal::ExportError(
            QStringLiteral("Cannot write %1: it holds Lune Dream's own data. Choose another name.")
                .arg(QDir::toNativeSeparators(target)));

    // Taken before records are moved into entries; it sets the first progress maximum and the
    // final message.
    const int count = int(records.size());
    std::vector<journal::ExportEntry> entries;
    if (options.includeSymbols)
        entries = journal::withSymbols(
            std::move(records), journal::readExportLibrary(data::StorePath(data::kKeywordsFile)));
    else
        entries = journal::withoutSymbols(std::move(records));

    // The block's end removes the busy pointer and the progress dialog before the closing message
    // appears.
    bool written = false;
    {
        BusyPointer busy;
        // Shown only when the export takes a while.
        QProgressDialog progress(QStringLiteral("Exporting the journal..."),
                                 QStringLiteral("Cancel"), 0, count, parent);
        progress.setObjectName(QStringLiteral("prgExport"));
        progress.setWindowTitle(kExportTitle);
        // Window-modal and shown only after 400 ms. autoClose and autoReset are off, so reaching
        // the maximum neither hides nor resets the dialog, and wasCanceled stays readable.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(400);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        written = journal::writeExport(target, entries, options, [&progress](int done, int total) {
            // The total writeExport reports may differ from the record count, so the maximum
            // follows it.
            if (progress.maximum() != total)
                progress.setMaximum(total);
            // setValue on a modal progress dialog processes events itself. When the value does not
            // move, events are processed here instead, leaving out user input while the dialog is
            // hidden.
            if (done != progress.value())
                progress.setValue(done);
            else // a long entry: the dialog still shows and Cancel still answers
                QCoreApplication::processEvents(progress.isVisible()
                                                    ? QEventLoop::AllEvents
                                                    : QEventLoop::ExcludeUserInputEvents);
            // True lets the write go on; false after Cancel tells writeExport to stop.
            return !progress.wasCanceled();
        });
    }
    // A false result from writeExport shows kExportCancelled instead of the count.
    showInfo(parent, written ? exportDoneMessage(count, target) : kExportCancelled);
}

} // namespace lune
