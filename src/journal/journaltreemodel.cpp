/*
 * Serves the journal's node list to a QTreeView as a one-column model without item objects: each
 * QModelIndex carries the node's place among the shown nodes as its internal id. setNodes reads
 * entry Ids from the keys. setNodes, narrow and widen all call show, which rebuilds two things
 * inside one model reset: the shown places (every node, or only the kept ones when narrowed) and
 * the per-place Links, which hold each node's row under its parent and its children. index, parent
 * and rowCount only read m_links, so their indexes hold only until the next show.
 */
#include "journaltreemodel.h"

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
    // A parent that is negative or not before i is taken as the root; for example, node 5 claiming
    // parent 9 goes under node 0. So every parent lies before its child, which the backward walk
    // in show relies on.
    return parent < 0 || std::size_t(parent) >= i ? 0 : parent;
}

} // namespace

void JournalTreeModel::setNodes(std::vector<JournalNode> nodes)
{
    m_all = std::move(nodes);
    // -1 marks nodes without a usable Id: every non-entry node, and entries whose key gives no
    // number.
    m_ids.assign(m_all.size(), -1);
    m_entryCount = 0;
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        if (m_all[i].kind != journal::NodeKind::Entry)
            continue;
        ++m_entryCount;
        bool ok = false;
        const qint64 id = journal::entryIdOfKey(m_all[i].key).toLongLong(&ok);
        if (ok)
            m_ids[i] = id;
    }
    // The narrowing flag and the Ids are not touched, so a reload shows the same entries as long
    // as their Ids still exist.
    show();
}

void JournalTreeModel::narrow(QSet<qint64> entryIds)
{
    m_narrowed = true;
    m_shownEntries = std::move(entryIds);
    show();
}

void JournalTreeModel::widen()
{
    m_narrowed = false;
    m_shownEntries.clear();
    show();
}

int JournalTreeModel::shownParent(std::size_t i) const
{
    return m_narrowed ? m_shownParents[i] : parentOf(m_all, i);
}

void JournalTreeModel::show()
{
    beginResetModel();
    m_shown.clear();
    m_shownParents.clear();
    if (!m_narrowed) {
        m_shownEntryCount = m_entryCount;
    } else {
        // Kept: the entries asked for, then every node above a kept one, and the root.
        std::vector<char> keep(m_all.size(), 0);
        m_shownEntryCount = 0;
        // Walking from the last node down to 1 visits each child before its parent, so a mark set
        // on a parent is seen when the walk reaches it. Example: root 0, year 1, month 2, entry 3
        // with Id 7, and narrow({7}): i=3 marks 3 and 2, i=2 marks 1, i=1 marks 0.
        for (std::size_t i = m_all.size(); i-- > 1;) {
            if (m_ids[i] >= 0 && m_shownEntries.contains(m_ids[i])) {
                keep[i] = 1;
                ++m_shownEntryCount;
            }
            if (keep[i])
                keep[std::size_t(parentOf(m_all, i))] = 1;
        }
        if (!m_all.empty())
            keep[0] = 1;
        // shownAt maps a place in m_all to its place among the kept nodes. A parent's slot is
        // always filled before its child's, because it lies earlier and is kept whenever the child
        // is.
        std::vector<int> shownAt(m_all.size(), 0);
        for (std::size_t i = 0; i < m_all.size(); ++i) {
            if (!keep[i])
                continue;
            shownAt[i] = int(m_shown.size());
            m_shown.push_back(int(i));
            m_shownParents.push_back(i == 0 ? -1 : shownAt[std::size_t(parentOf(m_all, i))]);
        }
    }
    const std::size_t count = shownCount();
    m_links.assign(count, Links());
    // Children are appended in node order, so a child's row is the number of earlier siblings.
    // Place 0 is the root and is nobody's child.
    for (std::size_t i = 1; i < count; ++i) {
        Links &p = m_links[std::size_t(shownParent(i))];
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
    // Linear search: the first shown node with the key wins, and a node that is narrowed out gives
    // an invalid index.
    for (std::size_t i = 0, n = shownCount(); i < n; ++i) {
        if (shownNode(i).key == key)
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
        return row == 0 && shownCount() > 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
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
    int parent = shownParent(std::size_t(node));
    // Values outside 0 to node-1 fall back to the root.
    if (parent < 0 || parent >= node)
        parent = 0;
    return createIndex(m_links[std::size_t(parent)].row, 0, quintptr(parent));
}

int JournalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return shownCount() == 0 ? 0 : 1;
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
    const JournalNode &n = shownNode(std::size_t(nodeOf(index)));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return n.text;
    // Picture numbers count from 1, so picture 1 is m_pictures[0].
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
