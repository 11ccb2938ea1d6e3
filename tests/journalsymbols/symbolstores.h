#pragma once
// The Dream Symbols tests' keyword library: keywords with made-up meanings (their
// journals come from journalfixture).

#include "journalfixture.h"
#include "keywordfixture.h"

#include <QStringList>

namespace symbolstores {

inline void makeLibrary(const QString &path, const QStringList &keywords)
{
    QList<QPair<QString, QString>> rows;
    for (const QString &k : keywords)
        rows.append({k, QStringLiteral("Meaning of ") + k});
    keywordfixture::makeLibrary(path, rows);
}

} // namespace symbolstores
