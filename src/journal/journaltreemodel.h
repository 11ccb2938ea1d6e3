#pragma once
// The journal tree for the tree view: the plain node list read from the store, shown
// as it is. One reset per rebuild; no item objects per node, so a journal of many
// thousand entries is listed at once. It can be narrowed to some entries: the tree then
// shows those, the month and year nodes that hold them and the root, each with the key,
// text and place it has in the whole tree.

#include "journaltree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>

#include <array>
#include <vector>

namespace lune {

// Item data of the tree's nodes, besides their text and picture.
constexpr int kNodeKeyRole = Qt::UserRole;
constexpr int kNodePictureRole = Qt::UserRole + 1;

class JournalTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit JournalTreeModel(QObject *parent = nullptr);

    // Pictures 1 to 4 of the image list: root, year, month, entry.
    void setPictures(const std::array<QIcon, 4> &pictures);

    // Replaces every node; nodes come in tree order, each after its parent. A narrowed
    // tree stays narrowed to the same entry keys.
    void setNodes(std::vector<journal::JournalNode> nodes);
    void clear();

    // Shows only the entries whose Ids are in entryIds, and the nodes above them.
    void narrow(QSet<qint64> entryIds);
    // The whole tree again.
    void widen();
    bool isNarrowed() const { return m_narrowed; }
    const QSet<qint64> &narrowedTo() const { return m_shownEntries; }
    // Entries in the whole tree, and among the nodes shown.
    int entryCount() const { return m_entryCount; }
    int shownEntryCount() const { return m_shownEntryCount; }

    QModelIndex indexOfKey(const QString &key) const;
    static QString keyOf(const QModelIndex &index);
    int nodeCount() const { return int(shownCount()); }

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Links
    {
        int row = 0;
        std::vector<int> children;
    };
    int nodeOf(const QModelIndex &index) const { return int(index.internalId()); }
    // Lays out the nodes to show (all, or the narrowed ones) inside a model reset.
    void show();

    // The node shown at place i (the index the view's items hold), and its parent's place.
    const journal::JournalNode &shownNode(std::size_t i) const
    {
        return m_all[m_narrowed ? std::size_t(m_shown[i]) : i];
    }
    std::size_t shownCount() const { return m_narrowed ? m_shown.size() : m_all.size(); }
    int shownParent(std::size_t i) const;

    // Every node; each entry's Id (-1 for the other nodes).
    std::vector<journal::JournalNode> m_all;
    std::vector<qint64> m_ids;
    // Narrowed: the places in m_all of the nodes shown, and of their parents among them.
    bool m_narrowed = false;
    QSet<qint64> m_shownEntries;
    std::vector<int> m_shown;
    std::vector<int> m_shownParents;
    int m_entryCount = 0;
    int m_shownEntryCount = 0;
    std::vector<Links> m_links;
    std::array<QIcon, 4> m_pictures;
};

} // namespace lune
