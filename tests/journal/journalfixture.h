#pragma once
// Journal stores for the journal tests: made with lunestore's own code, filled and
// read back through the store layer's public operations.

#include "data/store.h"
#include "storebuilder.h"

#include <QFile>
#include <QString>
#include <QVariant>

#include <map>
#include <vector>

namespace journalfixture {

struct Entry
{
    qint64 id = 0; // 0: the store assigns it
    QVariant year;
    QVariant month;
    QVariant day;
    QVariant name;
    QVariant text;
};

inline lune::data::ConnectionHandle open(const QString &path)
{
    lune::data::ConnectionHandle connection;
    QString cleaned = path;
    lune::data::ConnectInterpretation(connection, cleaned);
    return connection;
}

inline lune::data::RecordsetHandle all(const lune::data::ConnectionHandle &connection)
{
    lune::data::RecordsetHandle rs;
    lune::data::QueryInterpretation(rs, connection,
                                    QStringLiteral("SELECT * FROM tblDreams ORDER BY Id"));
    return rs;
}

// Adds entries to the journal at path, in one transaction (one sync however many);
// returns their Ids in order.
inline std::vector<qint64> addEntries(const QString &path, const std::vector<Entry> &entries)
{
    auto connection = open(path);
    auto rs = all(connection);
    std::vector<qint64> ids;
    connection->exec(QStringLiteral("BEGIN"));
    for (const Entry &e : entries) {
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

// An empty journal store at path (replacing a file there), then the entries.
inline std::vector<qint64> makeJournal(const QString &path, const std::vector<Entry> &entries = {})
{
    QFile::remove(path);
    lune::storetool::writeJournalStore(path, lune::storetool::Existing::Replace);
    return addEntries(path, entries);
}

// Every row, by Id.
inline std::map<qint64, Entry> readJournal(const QString &path)
{
    auto connection = open(path);
    auto rs = all(connection);
    std::map<qint64, Entry> rows;
    while (!rs->Eof()) {
        Entry e;
        e.id = rs->value(QStringLiteral("Id")).toLongLong();
        e.year = rs->value(QStringLiteral("Year"));
        e.month = rs->value(QStringLiteral("Month"));
        e.day = rs->value(QStringLiteral("Day"));
        e.name = rs->value(QStringLiteral("JournalName"));
        e.text = rs->value(QStringLiteral("JournalText"));
        rows[e.id] = e;
        rs->MoveNext();
    }
    return rows;
}

// Runs SQL that returns no rows on the store at path (triggers and the like).
inline void exec(const QString &path, const QString &sql)
{
    open(path)->exec(sql);
}

// The engine's verdict on the file's structure: "ok" when sound.
inline QString integrityCheck(const QString &path)
{
    auto connection = open(path);
    lune::data::RecordsetHandle rs;
    lune::data::QueryInterpretation(rs, connection, QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    while (!rs->Eof()) {
        lines << rs->value(QStringLiteral("integrity_check")).toString();
        rs->MoveNext();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace journalfixture
