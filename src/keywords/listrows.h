#pragma once
// Long texts in list rows. Drawing a row lays its whole text out (for one long line
// without spaces, at a cost that grows with the square of its length), and a column
// shows the start of one line anyway: a row shows only the beginning of a long text and
// keeps the whole of it beside.

#include <QString>

class QTreeWidgetItem;

namespace lune::keywords {

// Texts up to this length are shown whole.
inline constexpr qsizetype kRowTextLength = 1000;

// Sets the text of item's column: shown whole when it is short, else its beginning.
void setRowText(QTreeWidgetItem *item, int column, const QString &text);
// The whole text of item's column.
QString rowText(const QTreeWidgetItem *item, int column);

} // namespace lune::keywords
