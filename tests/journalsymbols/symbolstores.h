#pragma once
// Stores for the Dream Symbols tests: a journal and a library of keywords with made-up
// meanings.

#include "journalfixture.h"
#include "keywordfixture.h"

#include <QStringList>

namespace symbolstores {

// An empty journal at path (replacing a file there), then the entries; their Ids in order.
inline std::vector<qint64> makeJournal(const QString &path,
                                       const std::vector<journalfixture::Entry> &entries = {})
{
    return journalfixture::makeJournal(path, entries);
}

inline void makeLibrary(const QString &path, const QStringList &keywords)
{
    QList<QPair<QString, QString>> rows;
    for (const QString &k : keywords)
        rows.append({k, QStringLiteral("Meaning of ") + k});
    keywordfixture::makeLibrary(path, rows);
}

} // namespace symbolstores
