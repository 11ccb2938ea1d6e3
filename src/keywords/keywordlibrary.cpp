#include "keywordlibrary.h"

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
    std::vector<qint64> ids;
    try {
        m_library.setFilter(keywordFilter(keyword));
        while (!m_library.Eof()) {
            ids.push_back(m_library.value(kFieldId).toLongLong());
            m_library.MoveNext();
        }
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
