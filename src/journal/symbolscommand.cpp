#include "journalwindow.h"

namespace lune {

void JournalWindow::mnuSymbols_Click() { }

} // namespace lune
