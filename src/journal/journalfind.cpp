#include "journalwindow.h"

namespace lune {

void JournalWindow::mnuFind_Click() { }

void JournalWindow::narrowToSymbol(const QString &, const QList<qint64> &) { }

} // namespace lune
