#include "journaltreemodel.h"

#include <algorithm>

namespace lune {

using journal::JournalNode;

JournalTreeModel::JournalTreeModel(QObject *parent) : QAbstractItemModel(parent)
{ }

void JournalTreeModel::setPictures(const std::array<QIcon, 4> &pictures)
{
    m_pictures = pictures;
}

namespace {

// The parent of node i, as the tree places it: only the first node is a root.
int parentOf(const std::vector<JournalNode> &nodes, std::size_t i)
{
    const int parent = nodes[i].parent;
    return parent < 0 || std::size_t(parent) >= i ? 0 : parent;
}

} // namespace

void JournalTreeModel::setNodes(std::vector<JournalNode> nodes)
{
    m_all = std::move(nodes);
    m_entryCount = int(std::count_if(m_all.begin(), m_all.end(), [](const JournalNode &n) {
        return n.kind == journal::NodeKind::Entry;
    }));
    show();
}

void JournalTreeModel::narrow(QSet<QString> entryKeys)
{
    m_narrowed = true;
    m_shownEntries = std::move(entryKeys);
    show();
}

void JournalTreeModel::widen()
{
    m_narrowed = false;
    m_shownEntries.clear();
    show();
}

void JournalTreeModel::show()
{
    beginResetModel();
    m_nodes.clear();
    if (!m_narrowed) {
        m_shownEntryCount = m_entryCount;
    } else {
        // Kept: the entries asked for, then every node above a kept one, and the root.
        std::vector<char> keep(m_all.size(), 0);
        m_shownEntryCount = 0;
        for (std::size_t i = m_all.size(); i-- > 1;) {
            const JournalNode &n = m_all[i];
            if (n.kind == journal::NodeKind::Entry && m_shownEntries.contains(n.key)) {
                keep[i] = 1;
                ++m_shownEntryCount;
            }
            if (keep[i])
                keep[std::size_t(parentOf(m_all, i))] = 1;
        }
        if (!m_all.empty())
            keep[0] = 1;
        std::vector<int> shownAt(m_all.size(), 0);
        for (std::size_t i = 0; i < m_all.size(); ++i) {
            if (!keep[i])
                continue;
            shownAt[i] = int(m_nodes.size());
            JournalNode n = m_all[i];
            n.parent = i == 0 ? -1 : shownAt[std::size_t(parentOf(m_all, i))];
            m_nodes.push_back(std::move(n));
        }
    }
    const std::vector<JournalNode> &shown = nodes();
    m_links.assign(shown.size(), Links());
    for (std::size_t i = 1; i < shown.size(); ++i) {
        Links &p = m_links[std::size_t(parentOf(shown, i))];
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
    for (std::size_t i = 0; i < nodes().size(); ++i) {
        if (nodes()[i].key == key)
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
        return row == 0 && !nodes().empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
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
    int parent = nodes()[std::size_t(node)].parent;
    if (parent < 0 || parent >= node)
        parent = 0;
    return createIndex(m_links[std::size_t(parent)].row, 0, quintptr(parent));
}

int JournalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return nodes().empty() ? 0 : 1;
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
    const JournalNode &n = nodes()[std::size_t(nodeOf(index))];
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
