#pragma once
// The keyword library (tblKeywords of keywords.dll) as the keyword windows and the
// dream analysis use it, without widgets: field names, filters, the editor's checks
// and changes, and the library read for an analysis.

#include "data/store.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lune::keywords {

inline const QString kFieldId = QStringLiteral("Id");
inline const QString kFieldKeyword = QStringLiteral("Keyword");
inline const QString kFieldDescription = QStringLiteral("Description");

// Title of the keyword editor and of the keyword update window.
inline const QString kKeywordWindowTitle = QStringLiteral("Lune Dream Interpretation Software");

// The editor's checks and questions.
inline const QString kKeywordBlankMessage = QStringLiteral("Please enter a valid keyword.");
inline const QString kDescriptionBlankMessage = QStringLiteral("Please enter valid dewscription.");
QString duplicateKeywordMessage(const QString &keyword);
QString deleteKeywordQuestion(const QString &keyword);
inline const QString kKeywordGoneMessage = QStringLiteral(
    "This keyword is no longer in the library. The list now shows the library as it is.");

// "Keyword='text'": the library records holding keyword as the store compares text
// (letter case ignored for A to Z only). An apostrophe in the keyword is doubled, so any
// keyword makes a valid filter. Whether two keywords are the same is keywordKey()'s to
// say (keywordmatcher.h), never the store's.
QString keywordFilter(const QString &keyword);
// "Id=n".
QString idFilter(qint64 id);

enum class KeywordProblem { None, KeywordBlank, DescriptionBlank };
// Blank means empty after trimming white space at both ends; the keyword is checked first.
KeywordProblem validateKeyword(const QString &keyword, const QString &description);

// The order keyword lists are shown in: the user's locale order (QCollator on the
// default locale), letter case ignored. Returns the indexes of keywords in that order;
// keywords it finds equal keep the order they come in.
std::vector<int> displayOrder(const QStringList &keywords);

// One record of the library.
struct LibraryKeyword
{
    qint64 id = 0;
    QString keyword;
    QString description;
};

// Every record the recordset presents after a requery, from the first to the end, in
// the recordset's order (the analysis's walk).
std::vector<LibraryKeyword> readLibrary(data::Recordset &library);

// Changes made by the keyword editor on its own recordset over tblKeywords. Each leaves
// the recordset presenting every record again (also when it fails).
class KeywordEditing
{
public:
    explicit KeywordEditing(data::Recordset &library) : m_library(library) { }

    // Ids of the records whose keyword is keyword, letter case ignored for every letter
    // (equal keywordKey()), by Id.
    std::vector<qint64> idsOf(const QString &keyword);
    // True when keyword may be stored for the record id (0: a new record): no other
    // record holds it, or the record id itself already does (its keyword is kept or
    // only its letter case changes).
    bool mayStore(const QString &keyword, qint64 id);

    // Adds a record; returns its Id.
    qint64 add(const QString &keyword, const QString &description);
    // Changes record id; false when it is no longer there.
    bool change(qint64 id, const QString &keyword, const QString &description);
    // Deletes record id; false when it is no longer there.
    bool remove(qint64 id);

private:
    void presentAll();

    data::Recordset &m_library;
};

} // namespace lune::keywords
