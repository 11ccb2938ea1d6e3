#pragma once
// Stores for the Dream Symbols tests: a journal written in one transaction (one sync
// however many entries) and a library of keywords with made-up meanings.

#include "journalfixture.h"
#include "keywordfixture.h"

#include <QStringList>

namespace symbolstores {

// An empty journal at path (replacing a file there), then the entries; their Ids in order.
inline std::vector<qint64> makeJournal(const QString &path,
                                       const std::vector<journalfixture::Entry> &entries = {})
{
    journalfixture::makeJournal(path);
    auto connection = journalfixture::open(path);
    auto rs = journalfixture::all(connection);
    std::vector<qint64> ids;
    connection->exec(QStringLiteral("BEGIN"));
    for (const journalfixture::Entry &e : entries) {
        rs->AddNew();
        if (e.id != 0)
            rs->setValue(QStringLiteral("Id"), e.id);
        rs->setValue(QStringLiteral("Year"), e.year);
        rs->setValue(QStringLiteral("Month"), e.month);
        rs->setValue(QStringLiteral("Day"), e.day);
        rs->setValue(QStringLiteral("JournalName"), e.name);
        rs->setValue(QStringLiteral("JournalText"), e.text);
        rs->Update();
        ids.push_back(rs->value(QStringLiteral("Id")).toLongLong());
    }
    connection->exec(QStringLiteral("COMMIT"));
    return ids;
}

inline void makeLibrary(const QString &path, const QStringList &keywords)
{
    QList<QPair<QString, QString>> rows;
    for (const QString &k : keywords)
        rows.append({k, QStringLiteral("Meaning of ") + k});
    keywordfixture::makeLibrary(path, rows);
}

} // namespace symbolstores
