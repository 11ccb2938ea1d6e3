#include "dictionary.h"

#include "data/store.h"

namespace lune::dictionary {

QStringList allKeys(const QString &storePath)
{
    data::ConnectionHandle connection;
    data::RecordsetHandle records;
    data::ConnectDictionary(connection, storePath);
    data::QueryDictionary(records, connection, data::kSelectDictionary);
    const int count = records->RecordCount();
    QStringList keys;
    keys.reserve(count);
    if (count != 0) {
        records->MoveFirst();
        for (int i = 0; i < count; ++i) {
            keys.append(records->value(QStringLiteral("Key")).toString());
            records->MoveNext();
        }
    }
    return keys;
}

QStringList allKeys()
{
    return allKeys(data::StorePath(data::kDictionaryFile));
}

} // namespace lune::dictionary
