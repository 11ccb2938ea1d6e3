#pragma once
// lstKeys: the key list, one row per key, backed by a model so that tens of
// thousands of keys fill and refill without a widget item each.

#include <QAbstractListModel>
#include <QStringList>
#include <QTreeView>

namespace lune {

class KeyListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_keys.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setKeys(QStringList keys);
    const QStringList &keys() const { return m_keys; }
    void setHeaderSize(const QSize &size) { m_headerSize = size; }

private:
    QStringList m_keys;
    QSize m_headerSize;
};

class KeyList : public QTreeView
{
    Q_OBJECT
public:
    explicit KeyList(QWidget *parent = nullptr);

    // Replaces the rows with keys, in their order; the selection goes.
    void setKeys(QStringList keys);
    void clear() { setKeys({}); }
    int count() const { return m_model->rowCount(); }
    const QStringList &keys() const { return m_model->keys(); }
    // The selected row's text; empty text and false when no row is selected.
    bool hasSelectedKey() const;
    QString selectedKey() const;
    KeyListModel *keyModel() const { return m_model; }

private:
    KeyListModel *m_model;
};

} // namespace lune
