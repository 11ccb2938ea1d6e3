#include "keywordlibrary.h"

#include "keywordmatcher.h"

#include "data/statement.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace lune::keywords {

QString duplicateKeywordMessage(const QString &keyword)
{
    return QStringLiteral("The keyword \"%1\" is already in the library. Pick it in the list to "
                          "change its description.")
        .arg(keyword);
}

QString deleteKeywordQuestion(const QString &keyword)
{
    return QStringLiteral("Are you sure you want to delete the keyword \"%1\"?").arg(keyword);
}

QString keywordFilter(const QString &keyword)
{
    return QStringLiteral("Keyword='")
        + QString(keyword).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString idFilter(qint64 id)
{
    return QStringLiteral("Id=") + QString::number(id);
}

std::vector<int> displayOrder(const QStringList &keywords)
{
    std::vector<int> order(std::size_t(keywords.size()));
    std::iota(order.begin(), order.end(), 0);
    // Each keyword's key made once, rather than at every comparison; keywords that come
    // in order already (as a library often does) stay as they are.
    const auto sort = [&order](const auto &keys) {
        const auto before
            = [&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; };
        if (!std::is_sorted(order.begin(), order.end(), before))
            std::stable_sort(order.begin(), order.end(), before);
    };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C) {
        // No language: by code point, letter case ignored as the matcher ignores it.
        std::vector<QString> keys;
        keys.reserve(order.size());
        for (const QString &keyword : keywords)
            keys.push_back(keywordKey(keyword));
        sort(keys);
    } else {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(order.size());
        for (const QString &keyword : keywords)
            keys.push_back(collator.sortKey(keyword));
        sort(keys);
    }
    return order;
}

KeywordProblem validateKeyword(const QString &keyword, const QString &description)
{
    if (keyword.trimmed().isEmpty())
        return KeywordProblem::KeywordBlank;
    if (description.trimmed().isEmpty())
        return KeywordProblem::DescriptionBlank;
    return KeywordProblem::None;
}

std::vector<LibraryKeyword> readLibrary(data::Recordset &library)
{
    library.Requery();
    std::vector<LibraryKeyword> all;
    all.reserve(std::size_t(library.RecordCount()));
    if (library.RecordCount() != 0)
        library.MoveFirst();
    while (!library.Eof()) {
        all.push_back({library.value(kFieldId).toLongLong(),
                       library.value(kFieldKeyword).toString(),
                       library.value(kFieldDescription).toString()});
        library.MoveNext();
    }
    return all;
}

void KeywordEditing::presentAll()
{
    try {
        m_library.CancelUpdate();
        m_library.setFilter(QString());
    } catch (...) {
        // Nothing more to undo: the next use reports what is wrong with the store.
    }
}

std::vector<qint64> KeywordEditing::idsOf(const QString &keyword)
{
    // The store's own comparison ignores the case of A to Z only, and its collation must
    // stay as the stores' indexes were built with it: every keyword is compared here.
    std::vector<qint64> ids;
    try {
        const QString key = keywordKey(keyword);
        // Read from the keyword index, which holds every keyword and Id.
        data::Statement keywords(m_library.connection()->handle(),
                                 QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\"")
                                     .arg(kFieldId, kFieldKeyword, data::kKeywordsTable));
        while (keywords.step()) {
            const QVariant stored = keywords.column(1);
            if (!stored.isNull() && keywordKey(stored.toString()) == key)
                ids.push_back(keywords.columnInt64(0));
        }
        std::sort(ids.begin(), ids.end());
    } catch (...) {
        presentAll();
        throw;
    }
    presentAll();
    return ids;
}

bool KeywordEditing::mayStore(const QString &keyword, qint64 id)
{
    const std::vector<qint64> holders = idsOf(keyword);
    if (holders.empty())
        return true;
    for (qint64 holder : holders) {
        if (id != 0 && holder == id)
            return true;
    }
    return false;
}

qint64 KeywordEditing::add(const QString &keyword, const QString &description)
{
    qint64 id = 0;
    try {
        // Under a filter that presents nothing, adding reads no record first.
        m_library.setFilter(idFilter(0));
        m_library.AddNew();
        m_library.setValue(kFieldKeyword, keyword);
        m_library.setValue(kFieldDescription, description);
        m_library.Update();
        id = m_library.value(kFieldId).toLongLong();
    } catch (...) {
        presentAll();
        throw;
    }
    presentAll();
    return id;
}

bool KeywordEditing::change(qint64 id, const QString &keyword, const QString &description)
{
    bool found = false;
    try {
        m_library.setFilter(idFilter(id));
        found = m_library.RecordCount() != 0;
        if (found) {
            m_library.setValue(kFieldKeyword, keyword);
            m_library.setValue(kFieldDescription, description);
            m_library.Update();
        }
    } catch (...) {
        presentAll();
        throw;
    }
    presentAll();
    return found;
}

bool KeywordEditing::remove(qint64 id)
{
    bool found = false;
    try {
        m_library.setFilter(idFilter(id));
        found = m_library.RecordCount() != 0;
        if (found)
            m_library.Delete();
    } catch (...) {
        presentAll();
        throw;
    }
    presentAll();
    return found;
}

} // namespace lune::keywords
