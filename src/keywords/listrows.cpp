/*
 * Keeps long cell texts cheap to draw: setRowText shows at most kRowTextLength code units plus an
 * ellipsis and stores the whole text under a private data role, which rowText reads back, falling
 * back to the shown text when the role is unset.
 */
#include "listrows.h"

#include <QTreeWidgetItem>

namespace lune::keywords {

namespace {

// Where a row keeps a text it shows only the beginning of.
constexpr int kWholeTextRole = Qt::UserRole + 1;

} // namespace

void setRowText(QTreeWidgetItem *item, int column, const QString &text)
{
    if (text.size() <= kRowTextLength) {
        item->setText(column, text);
        if (item->data(column, kWholeTextRole).isValid())
            item->setData(column, kWholeTextRole, QVariant());
        return;
    }
    qsizetype cut = kRowTextLength;
    // A cut between the two halves of a surrogate pair steps back one unit, so no lone high
    // surrogate is left before the ellipsis.
    if (text[cut].isLowSurrogate())
        --cut;
    item->setText(column, text.left(cut) + QChar(0x2026));
    item->setData(column, kWholeTextRole, text);
}

QString rowText(const QTreeWidgetItem *item, int column)
{
    const QVariant whole = item->data(column, kWholeTextRole);
    return whole.isValid() ? whole.toString() : item->text(column);
}

} // namespace lune::keywords
