#pragma once
// Export Journal's dialog frmExportJournal (format, entries, symbols) and the command
// around it: the file name, the export with its progress, and what the user is told.

#include "journalexport.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

namespace lune {

inline const QString kExportDialogName = QStringLiteral("frmExportJournal");
inline const QString kExportTitle = QStringLiteral("Export Journal");
inline const QString kExportEmptyJournal
    = QStringLiteral("The journal has no entries yet, so there is nothing to export.");
inline const QString kExportAsSaved = QStringLiteral("Entries as last saved.");
inline const QString kExportUnsavedNote = QStringLiteral(
    "Entries as last saved: the changes not yet saved in the editor are not exported.");
inline const QString kExportCancelled
    = QStringLiteral("The export was cancelled. No file was written.");

// "No journal entries are dated from FROM to TO. Nothing was exported."
QString exportNoEntriesMessage(const QDate &from, const QDate &to);
// "N entries were exported to PATH."
QString exportDoneMessage(int count, const QString &path);
// The save dialog's filter for a format, such as "Markdown (*.md)".
QString exportFilter(journal::ExportFormat format);
// "Dream Journal 2026-12-12.md" in folder.
QString exportSuggestedName(const QString &folder, const QDate &today,
                            journal::ExportFormat format);

class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    // first and last: the journal's first and last dates, the range offered at first.
    // unsavedChanges: the editor holds changes the export will not see.
    ExportDialog(QWidget *parent, const QDate &first, const QDate &last, bool unsavedChanges);

    journal::ExportFormat format() const;
    // Empty (every entry) unless a date range is chosen.
    journal::DateRange range() const;
    bool includeSymbols() const;

    void accept() override;

private:
    QLabel *lblFormat = nullptr;
    QComboBox *cboFormat = nullptr;
    QRadioButton *optAllEntries = nullptr;
    QRadioButton *optDateRange = nullptr;
    QDateEdit *dtpFrom = nullptr;
    QLabel *lblTo = nullptr;
    QDateEdit *dtpTo = nullptr;
    QCheckBox *chkSymbols = nullptr;
    QLabel *lblSaved = nullptr;
    QDialogButtonBox *buttons = nullptr;
};

// The whole command: reads the journal, asks with the dialog and the save dialog,
// writes the file with a cancellable progress dialog, and says how it went. Store and
// file errors pass out (DbError, journal::ExportError); nothing is left behind then.
void exportJournalCommand(QWidget *parent, bool unsavedChanges);

} // namespace lune
