#include "journalwindow.h"

namespace lune {

void JournalWindow::mnuFind_Click() { }

} // namespace lune
