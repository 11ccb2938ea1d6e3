#pragma once
// The journal tree for the tree view: the plain node list read from the store, shown
// as it is. One reset per rebuild; no item objects per node, so a journal of many
// thousand entries is listed at once.

#include "journaltree.h"

#include <QAbstractItemModel>
#include <QIcon>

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

    // Replaces every node; nodes come in tree order, each after its parent.
    void setNodes(std::vector<journal::JournalNode> nodes);
    void clear();

    QModelIndex indexOfKey(const QString &key) const;
    static QString keyOf(const QModelIndex &index);
    int nodeCount() const { return int(m_nodes.size()); }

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

    std::vector<journal::JournalNode> m_nodes;
    std::vector<Links> m_links;
    std::array<QIcon, 4> m_pictures;
};

} // namespace lune
