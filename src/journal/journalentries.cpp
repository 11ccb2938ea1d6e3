#include "journalentries.h"

#include "journalentry.h"

#include "data/connection.h"
#include "data/schema.h"
#include "data/statement.h"

#include <algorithm>

namespace lune::journal {

std::vector<JournalRecord> readJournalEntries(const QString &path, const DateRange &range,
                                              const std::function<bool()> &stop)
{
    data::Connection connection(path, data::kStorePassword);
    data::Statement select(connection.handle(),
                           QStringLiteral("SELECT Id, Year, Month, Day, JournalName, JournalText "
                                          "FROM tblDreams ORDER BY Year, Month, Day, Id"));
    std::vector<JournalRecord> entries;
    while (select.step()) {
        if (stop && stop())
            break;
        JournalRecord r;
        r.date = storedDate(select.column(1), select.column(2), select.column(3));
        if (!range.contains(r.date))
            continue;
        r.id = select.columnInt64(0);
        r.name = select.column(4).toString();
        r.text = select.column(5).toString();
        entries.push_back(std::move(r));
    }
    // A foreign row's impossible month or day shows on the nearest real date: it
    // sorts there too (the rows came ordered by the stored numbers).
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const JournalRecord &a, const JournalRecord &b) { return a.date < b.date; });
    return entries;
}

} // namespace lune::journal
