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

    // Shows only the entries whose keys are in entryKeys, and the nodes above them.
    void narrow(QSet<QString> entryKeys);
    // The whole tree again.
    void widen();
    bool isNarrowed() const { return m_narrowed; }
    const QSet<QString> &narrowedTo() const { return m_shownEntries; }
    // Entries in the whole tree, and among the nodes shown.
    int entryCount() const { return m_entryCount; }
    int shownEntryCount() const { return m_shownEntryCount; }

    QModelIndex indexOfKey(const QString &key) const;
    static QString keyOf(const QModelIndex &index);
    int nodeCount() const { return int(nodes().size()); }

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

    const std::vector<journal::JournalNode> &nodes() const { return m_narrowed ? m_nodes : m_all; }

    // Every node, and the nodes shown when narrowed.
    std::vector<journal::JournalNode> m_all;
    std::vector<journal::JournalNode> m_nodes;
    bool m_narrowed = false;
    QSet<QString> m_shownEntries;
    int m_entryCount = 0;
    int m_shownEntryCount = 0;
    std::vector<Links> m_links;
    std::array<QIcon, 4> m_pictures;
};

} // namespace lune
