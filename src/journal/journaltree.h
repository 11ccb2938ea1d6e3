#pragma once
// The journal tree as plain data: the nodes read from the journal store, their
// keys and texts, and the node that survives a deletion. No widgets here.

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace lune::journal {

inline const QString kRootKey = QStringLiteral("MyDreams");
inline const QString kRootText = QStringLiteral("My Dreams");

enum class NodeKind { Root, Year, Month, Entry };

// Index of the node's picture in the window's image list (1 to 4).
int pictureOf(NodeKind kind);

struct JournalNode
{
    NodeKind kind = NodeKind::Root;
    QString key;
    QString text;
    QString parentKey; // empty for the root
    int parent = -1; // index of the parent in the node list; -1 for the root
};

// Keys: root "MyDreams", year "_" + Year, month "_" + Year + "_" + Month, entry "~" + Id.
QString yearKey(const QVariant &year);
QString monthKey(const QVariant &year, const QVariant &month);
QString entryKey(const QVariant &id);
// Only entry keys hold a '~'.
bool isEntryKey(const QString &key);
// The entry's Id: the key without its first character.
QString entryIdOfKey(const QString &key);

// JournalName + " (" + Month + "-" + Day + "-" + Year + ")".
QString entryText(const QVariant &name, const QVariant &year, const QVariant &month,
                  const QVariant &day);
// The full name of the month in the user's locale (the number itself outside 1 to 12).
QString monthText(const QVariant &month);

// The journal store: the program's folder and Dreams.dll.
QString journalStorePath();

// Reads the journal store at path with the tree's three statements, one after another
// on one connection, and appends the nodes to nodes in tree order: the root, the years,
// the months, then the entries by day (sortByDate) or by name within their month.
// Each node's parent comes before it. A failing step throws DbError; nodes then keeps
// what was read before it.
void readJournalTree(bool sortByDate, std::vector<JournalNode> &nodes,
                     QString path = journalStorePath());

// After a deletion: the deleted entry's month node if it is still in the tree, else its
// year node if that is, else the root.
QString nearestSurvivingKey(const QString &monthKey, const QString &yearKey,
                            const std::function<bool(const QString &)> &inTree);

} // namespace lune::journal
