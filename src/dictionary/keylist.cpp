/*
 * Keeps a list of key texts in a one-column model and shows it through a tree view set up as a
 * flat, read-only, single-selection list. setKeys swaps the whole list with a model reset, and the
 * selected key is read from the view's selection model.
 */
#include "keylist.h"

#include <QHeaderView>

namespace lune {

QVariant KeyListModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 rows inside the list have data; other indexes give an empty QVariant.
    if (!index.isValid() || index.row() >= m_keys.size() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_keys.at(index.row());
    return {};
}

QVariant KeyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return QStringLiteral("Keywords");
    // An invalid size (never set) leaves the header to measure its caption itself.
    if (role == Qt::SizeHintRole && m_headerSize.isValid())
        return m_headerSize;
    return {};
}

void KeyListModel::setKeys(QStringList keys)
{
    // A reset, not row inserts, so the view rebuilds once, whatever the list size; it also drops
    // the selection.
    beginResetModel();
    m_keys = std::move(keys);
    endResetModel();
}

KeyList::KeyList(QWidget *parent) : QTreeView(parent), m_model(new KeyListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void KeyList::setKeys(QStringList keys)
{
    // The width is read before the reset and set again after it, so the column keeps the width it
    // had.
    const int width = columnWidth(0);
    m_model->setKeys(std::move(keys));
    setColumnWidth(0, width);
}

bool KeyList::hasSelectedKey() const
{
    return selectionModel() && selectionModel()->hasSelection();
}

QString KeyList::selectedKey() const
{
    if (!hasSelectedKey())
        return QString();
    // selectedRows() gives rows whose column 0 is selected; with single selection that is at most
    // one.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

} // namespace lune
