#include "journalwindow.h"

#include "exportdialog.h"

namespace lune {

// The export reads the store, so it holds the entries as last saved; rather than ask
// about the editor's unsaved changes first, the dialog says they are not exported.
void JournalWindow::mnuExport_Click()
{
    exportJournalCommand(this, hasUnsavedChanges());
}

} // namespace lune
