#include "journalwindow.h"

namespace lune {

void JournalWindow::mnuExport_Click() { }

} // namespace lune
