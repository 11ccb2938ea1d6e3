/*
 * Builds small test stores with the same builder functions the tool uses, from fixed rows whose
 * order sets their Ids. Dictionary and keyword stores come straight from those rows. A journal
 * store is built empty and then, unless withEntries is false, filled through a keyed connection.
 * columnValues reads one field back through the store layer's dictionary connection and query,
 * walking the recordset to its end, so a test can compare what a statement returns.
 */
#pragma once

// Small stores for the store-layer tests, made with lunestore's own code and the
// schema it uses (data/schema.h).

#include "data/connection.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/store.h"
#include "storebuilder.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>
#include <vector>

namespace fixtures {

using lune::storetool::SourceRow;

// Source order; Ids follow it (1..7).
inline std::vector<SourceRow> keywordRows()
{
    // The third value of each row is its source line, 1..7. The keywords mix capitals and lower
    // case and include one that begins another (Water, water lily).
    return {{QStringLiteral("Water"), QStringLiteral("Feelings and the unconscious."), 1},
            {QStringLiteral("apple"), QStringLiteral("Temptation or health."), 2},
            {QStringLiteral("mother's house"), QStringLiteral("Childhood and safety."), 3},
            {QStringLiteral("Moon"), QStringLiteral("Intuition and cycles."), 4},
            {QStringLiteral("water lily"), QStringLiteral("Calm beauty."), 5},
            {QStringLiteral("Zebra"), QStringLiteral("Balance of opposites."), 6},
            {QStringLiteral("ice"), QStringLiteral("Frozen emotion."), 7}};
}

inline std::vector<SourceRow> dictionaryRows()
{
    // Only three entries, not in alphabetical order, each with a search address as its second
    // field.
    return {{QStringLiteral("Zebra"),
             QStringLiteral("https://www.google.com/search?q=zebra+dream+meaning"), 1},
            {QStringLiteral("apple"),
             QStringLiteral("https://www.google.com/search?q=apple+dream+meaning"), 2},
            {QStringLiteral("Moon"),
             QStringLiteral("https://www.google.com/search?q=moon+dream+meaning"), 3}};
}

// Year, Month, Day, JournalName, JournalText; Ids 1..5 in this order.
inline std::vector<QVariantList> journalRows()
{
    // The entries are not in date order, and pairs of them share a year and month, so date order
    // differs from Id order.
    return {{2024, 3, 14, QStringLiteral("Flying over the sea"), QStringLiteral("Warm wind.")},
            {2023, 11, 2, QStringLiteral("The locked door"), QStringLiteral("No key anywhere.")},
            {2024, 3, 2, QStringLiteral("Anna's garden"), QStringLiteral("Roses.")},
            {2023, 11, 9, QStringLiteral("Falling"), QStringLiteral("Woke up at once.")},
            {2024, 1, 20, QStringLiteral("bridge at night"), QStringLiteral("Lanterns.")}};
}

inline void makeDictionary(const QString &path)
{
    lune::storetool::writeDictionaryStore(path, dictionaryRows());
}

inline void makeKeywords(const QString &path)
{
    // Replace lets a test call this again on the same path and get a fresh store.
    lune::storetool::writeKeywordsStore(path, keywordRows(), lune::storetool::Existing::Replace);
}

inline void makeJournal(const QString &path, bool withEntries = true)
{
    // Leaves the empty journal schema at path; the entries go in afterwards through a separate
    // connection.
    lune::storetool::writeJournalStore(path, lune::storetool::Existing::Replace);
    if (!withEntries)
        return;
    using namespace lune::data;
    // Opened with kStorePassword, the key the builder used, so the new store can be read.
    Connection connection(path, kStorePassword);
    Statement insert(
        connection.handle(),
        QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, JournalText) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)"));
    for (const QVariantList &row : journalRows()) {
        // Values bind to parameters 1..5 (SQLite counts from 1) to match ?1..?5. The reset after
        // each step reuses the statement for the next row.
        for (int i = 0; i < row.size(); ++i)
            insert.bind(i + 1, row[i]);
        insert.step();
        insert.reset();
    }
}

// One field of every record a statement presents, read through the store layer.
inline QStringList columnValues(const QString &store, const QString &statement,
                                const QString &field)
{
    using namespace lune::data;
    ConnectionHandle connection;
    ConnectDictionary(connection, store);
    RecordsetHandle rs;
    QueryDictionary(rs, connection, statement);
    QStringList values;
    // Walks from the first record with MoveNext until Eof, so an empty result gives an empty list.
    for (; !rs->Eof(); rs->MoveNext())
        values << rs->value(field).toString();
    return values;
}

} // namespace fixtures
