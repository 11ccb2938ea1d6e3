#include "journalwindow.h"

#include "findbar.h"
#include "journalbackup.h"
#include "symbolswindow.h"

#include "data/store.h"
#include "keywords/keyupdatewindow.h"
#include "keywords/keywordeditor.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "shell/busypointer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTreeWidget>

#include <optional>

namespace lune {

namespace {

const QString kBackupCaption = QStringLiteral("Back Up Journal");
const QString kRestoreCaption = QStringLiteral("Restore Journal");

QString backupFilter()
{
    return journal::kBackupFilter + QStringLiteral(";;All Files (*)");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// The keyword windows hold connections of their own to keywords.dll.
bool keywordWindowOpen(const QWidget *journal)
{
    for (const QString &name : {kKeywordEditorName, kKeywordUpdateName}) {
        if (const QWidget *w = journal->findChild<QWidget *>(name); w && w->isVisible())
            return true;
        const auto tops = QApplication::topLevelWidgets();
        for (const QWidget *top : tops) {
            if (top->objectName() == name && top->isVisible())
                return true;
        }
    }
    return false;
}

} // namespace

void JournalWindow::mnuBackup_Click()
{
    // The backup holds what is stored: an entry being edited is saved first if the
    // user wants it in. No keeps the edit in the editor, unsaved; Cancel stops.
    if (hasUnsavedChanges()) {
        switch (askYesNoCancel(this, journal::kSaveChangesQuestion)) {
        case MsgAnswer::Yes:
            if (!saveEntry())
                return;
            break;
        case MsgAnswer::No: break;
        default: return;
        }
    }
    const QString suggested
        = QDir(documentsFolder()).filePath(journal::backupFileName(platform().today()));
    const QString target = platform().saveFileName(this, kBackupCaption, suggested, backupFilter());
    if (target.isEmpty())
        return;
    {
        BusyPointer busy;
        journal::writeBackup(journal::programStores(), target);
    }
    showInfo(this,
             QStringLiteral("The journal and the keyword library were backed up to:\r%1")
                 .arg(QDir::toNativeSeparators(target)));
}

void JournalWindow::mnuRestore_Click()
{
    if (keywordWindowOpen(this)) {
        showExclamation(this,
                        QStringLiteral("Close the Keyword Editor and the keyword update "
                                       "window before restoring the journal."));
        return;
    }
    const QString backup = platform().openFileName(this, kRestoreCaption, backupFilter());
    if (backup.isEmpty())
        return;
    const QString shownName = QDir::toNativeSeparators(backup);
    const QString refusedLead
        = QStringLiteral("The journal cannot be restored from \"%1\".\r").arg(shownName);
    // The backup is read and checked once: its copies wait beside the stores while
    // the user answers, and go if the restore does not happen.
    const journal::StorePaths stores = journal::programStores();
    std::optional<journal::PreparedRestore> prepared;
    try {
        BusyPointer busy;
        prepared.emplace(backup, stores);
    } catch (const journal::BackupRefused &refused) {
        showExclamation(this, refusedLead + refused.reason());
        return;
    }

    if (!askYesNo(this,
                  QStringLiteral("Restore the journal and the keyword library from "
                                 "\"%1\"?\rThe current ones are kept as a dated copy "
                                 "beside them.")
                      .arg(shownName)))
        return;
    // Unsaved changes go into the journal being replaced, or are dropped; Cancel stops.
    if (!confirmLeave())
        return;

    journal::RestoreResult result;
    // Every connection of the program to the stores goes before they are replaced: a
    // symbols count and the search's read are stopped and waited for (each stops at
    // its next entry).
    if (m_symbolsWindow)
        m_symbolsWindow->stopCountAndWait();
    if (findBar)
        findBar->search->stopReadAndWait();
    data::ResetProgramRecordsets();
    try {
        BusyPointer busy;
        result = prepared->complete(platform().today());
    } catch (...) {
        // Whatever stopped it, the tree shows the journal now in place.
        cmdCancel_Click();
        ignoringErrors([this] { LoadJournalTree(SortByDate()); });
        throw;
    }

    cmdCancel_Click();
    lvKeywords->clear();
    // A search or a symbol's entries were of the journal that was replaced.
    if (findBar)
        endNarrowing(true);
    guarded(this, [this] { LoadJournalTree(SortByDate()); });
    guarded(this, [this] { symbolsJournalReplaced(); });

    QStringList kept;
    for (const QString &k : {result.journalKept, result.keywordsKept}) {
        if (!k.isEmpty())
            kept << QDir::toNativeSeparators(k);
    }
    QString text = QStringLiteral("The journal and the keyword library were restored from:\r%1")
                       .arg(shownName);
    if (!kept.isEmpty())
        text += QStringLiteral("\r\rThe previous ones were kept as:\r")
            + kept.join(QLatin1Char('\r'));
    showInfo(this, text);
}

} // namespace lune
