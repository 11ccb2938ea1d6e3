#pragma once
// Whole journal entries read from the store for the journal's own tools (search,
// symbols, export): every field of each entry, in date order. No widgets here.

#include "journaltree.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace lune::journal {

// A span of days, both ends included; a null end leaves that side open, so a
// default range holds every date.
struct DateRange
{
    QDate from;
    QDate to;

    bool isAll() const { return from.isNull() && to.isNull(); }
    bool contains(const QDate &date) const
    {
        return (from.isNull() || date >= from) && (to.isNull() || date <= to);
    }
};

struct JournalRecord
{
    qint64 id = 0;
    // The date the editor shows for the stored Year, Month and Day (storedDate()).
    QDate date;
    QString name;
    QString text;
};

// The entries of the journal store at path whose date lies in range, by date, then
// by Id for entries of the same day. Throws DbError. With stop, the read ends at the
// next row once stop() is true (what was read so far is returned): a read no longer
// wanted lets go of the store at once.
std::vector<JournalRecord> readJournalEntries(const QString &path = journalStorePath(),
                                              const DateRange &range = {},
                                              const std::function<bool()> &stop = {});

} // namespace lune::journal
