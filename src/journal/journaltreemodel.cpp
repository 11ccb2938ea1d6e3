#include "journaltreemodel.h"

namespace lune {

using journal::JournalNode;

JournalTreeModel::JournalTreeModel(QObject *parent) : QAbstractItemModel(parent)
{ }

void JournalTreeModel::setPictures(const std::array<QIcon, 4> &pictures)
{
    m_pictures = pictures;
}

void JournalTreeModel::setNodes(std::vector<JournalNode> nodes)
{
    beginResetModel();
    m_nodes = std::move(nodes);
    m_links.assign(m_nodes.size(), Links());
    for (std::size_t i = 1; i < m_nodes.size(); ++i) {
        int parent = m_nodes[i].parent;
        if (parent < 0 || std::size_t(parent) >= i)
            parent = 0; // only the first node is a root
        Links &p = m_links[std::size_t(parent)];
        m_links[i].row = int(p.children.size());
        p.children.push_back(int(i));
    }
    endResetModel();
}

void JournalTreeModel::clear()
{
    setNodes({});
}

QModelIndex JournalTreeModel::indexOfKey(const QString &key) const
{
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].key == key)
            return createIndex(m_links[i].row, 0, quintptr(i));
    }
    return QModelIndex();
}

QString JournalTreeModel::keyOf(const QModelIndex &index)
{
    return index.data(kNodeKeyRole).toString();
}

QModelIndex JournalTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 && !m_nodes.empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const Links &p = m_links[std::size_t(nodeOf(parent))];
    if (std::size_t(row) >= p.children.size())
        return QModelIndex();
    return createIndex(row, 0, quintptr(p.children[std::size_t(row)]));
}

QModelIndex JournalTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    const int node = nodeOf(child);
    if (node == 0)
        return QModelIndex();
    int parent = m_nodes[std::size_t(node)].parent;
    if (parent < 0 || parent >= node)
        parent = 0;
    return createIndex(m_links[std::size_t(parent)].row, 0, quintptr(parent));
}

int JournalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_nodes.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    return int(m_links[std::size_t(nodeOf(parent))].children.size());
}

int JournalTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant JournalTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const JournalNode &n = m_nodes[std::size_t(nodeOf(index))];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return n.text;
    case Qt::DecorationRole: return m_pictures[std::size_t(journal::pictureOf(n.kind) - 1)];
    case kNodeKeyRole: return n.key;
    case kNodePictureRole: return journal::pictureOf(n.kind);
    default: return QVariant();
    }
}

Qt::ItemFlags JournalTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace lune
