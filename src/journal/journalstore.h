#pragma once
// The one owner of the journal's entries (tblDreams) for the journal window and its
// tools, without widgets: reading an entry, adding, updating and deleting one through
// the program-wide journal recordset (the filter "ID=" and the entry's Id, as the
// journal has always done it), and the tools' full read. Every change is announced,
// so that what shows the journal (the tree, the search index) follows the store
// instead of being patched by whoever saved.

#include "journalentries.h"
#include "journalentry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace lune::journal {

class JournalStore : public QObject
{
    Q_OBJECT
public:
    explicit JournalStore(QObject *parent = nullptr);

    // The entry with id as stored. Throws DbError; the recordset is left unfiltered.
    StoredFields read(const QString &id) const;
    // Adds an entry and returns the Id the store gave it. Throws DbError: nothing stays
    // pending in the recordset, and nothing is announced.
    QString add(const StoredFields &fields);
    // Writes fields to the entry with id. Throws DbError as add().
    void update(const QString &id, const StoredFields &fields);
    // Deletes the entry with id. Throws DbError.
    void remove(const QString &id);

    // The tools' read: every field of the entries in range, by date (readJournalEntries).
    std::vector<JournalRecord> readAll(const DateRange &range = {},
                                       const std::function<bool()> &stop = {}) const;

signals:
    // After add() (added) or update().
    void entryStored(const QString &id, const lune::journal::StoredFields &fields, bool added);
    void entryRemoved(const QString &id);

private:
    QString write(const QString &id, const StoredFields &fields);
};

} // namespace lune::journal
