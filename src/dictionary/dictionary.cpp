#include "dictionary.h"

#include "data/store.h"

namespace lune::dictionary {

namespace {

// Counted walk over "Select * from dreams", calling visit(record) for each
// record in table order until it returns false.
template<typename Visit> void walkDictionary(const QString &storePath, Visit &&visit)
{
    data::ConnectionHandle connection;
    data::RecordsetHandle records;
    data::ConnectDictionary(connection, storePath);
    data::QueryDictionary(records, connection, data::kSelectDictionary);
    const int count = records->RecordCount();
    if (count == 0)
        return;
    records->MoveFirst();
    for (int i = 0; i < count; ++i) {
        if (!visit(*records))
            return;
        records->MoveNext();
    }
}

QString text(data::Recordset &records, const QString &field)
{
    // A null field reads as empty text.
    return records.value(field).toString();
}

const QString kKeyField = QStringLiteral("Key");
const QString kLinkField = QStringLiteral("Link");

} // namespace

QStringList allKeys(const QString &storePath)
{
    QStringList keys;
    walkDictionary(storePath, [&](data::Recordset &records) {
        keys.append(text(records, kKeyField));
        return true;
    });
    return keys;
}

QStringList allKeys()
{
    return allKeys(data::StorePath(data::kDictionaryFile));
}

QString &PendingLink()
{
    static QString link;
    return link;
}

QString RemoveWildcards(const QString &pattern)
{
    QString result = pattern;
    result.remove(QLatin1Char('*'));
    return result;
}

bool matchesExact(const QString &key, const QString &s)
{
    return key.left(s.size()).toLower() == s;
}

bool matchesWildcard(const QString &key, const QString &g)
{
    // Each start position of the key, in order: the part as long as g there
    // (shorter at the end), lower-cased, against g.
    const QString lower = key.toLower();
    if (lower.size() == key.size())
        return !key.isEmpty() && (g.isEmpty() || lower.contains(g));
    // Lower-casing changed the length: compare part by part as the rule says.
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (key.mid(i, g.size()).toLower() == g)
            return true;
    }
    return false;
}

QStringList SearchKeys(SearchMode mode, const QString &text, const QString &storePath)
{
    QString wanted;
    if (mode == SearchMode::Exact) {
        wanted = text.trimmed().toLower();
    } else {
        wanted = RemoveWildcards(text.toLower());
        PendingLink() = wanted;
    }
    QStringList keys;
    walkDictionary(storePath, [&](data::Recordset &records) {
        const QString key = dictionary::text(records, kKeyField);
        if (mode == SearchMode::Exact ? matchesExact(key, wanted) : matchesWildcard(key, wanted))
            keys.append(key);
        return true;
    });
    return keys;
}

QStringList SearchKeys(SearchMode mode, const QString &text)
{
    return SearchKeys(mode, text, data::StorePath(data::kDictionaryFile));
}

QString lookupLink(const QString &lowerKey, const QString &notFound, const QString &storePath)
{
    QString link = notFound;
    walkDictionary(storePath, [&](data::Recordset &records) {
        if (text(records, kKeyField).toLower() != lowerKey)
            return true;
        link = text(records, kLinkField);
        return false;
    });
    return link;
}

QString lookupLink(const QString &lowerKey, const QString &notFound)
{
    return lookupLink(lowerKey, notFound, data::StorePath(data::kDictionaryFile));
}

} // namespace lune::dictionary
