#include "journalwindow.h"

#include "symbolswindow.h"

#include "platform/guard.h"

namespace lune {

// One symbols window per journal window: asked for again, the same one comes to
// the front and counts again, since entries may have changed since.
void JournalWindow::mnuSymbols_Click()
{
    if (!m_symbolsWindow) {
        m_symbolsWindow = new SymbolsWindow(this);
        connect(m_symbolsWindow, &SymbolsWindow::symbolActivated, this,
                [this](const QString &keyword, const QList<qint64> &entryIds) {
                    guarded(this, [&] { narrowToSymbol(keyword, entryIds); });
                });
    }
    m_symbolsWindow->show();
    m_symbolsWindow->raise();
    m_symbolsWindow->activateWindow();
    if (!m_symbolsWindow->isCounting())
        m_symbolsWindow->count();
}

void JournalWindow::symbolsJournalReplaced()
{
    // Its list, and the entries a double-click hands out, were of the old journal.
    if (m_symbolsWindow && m_symbolsWindow->isVisible())
        m_symbolsWindow->count();
}

} // namespace lune
