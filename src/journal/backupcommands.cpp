#include "journalwindow.h"

namespace lune {

void JournalWindow::mnuBackup_Click() { }

void JournalWindow::mnuRestore_Click() { }

} // namespace lune
