/*
 * Reads, adds, updates and deletes journal entries through the program-wide journal recordset by
 * narrowing it with an "ID=" filter, then clearing the filter so it presents every entry again.
 * add() and update() both go through write(), which stores the five fields, reads a new entry's Id
 * back after Update, requeries, and only then emits entryStored. remove() deletes under the same
 * filter and emits entryRemoved. On any exception the filter is cleared, and a pending add or edit
 * cancelled, before the exception is rethrown, so a failed change is never announced.
 */
#include "journalstore.h"

#include "journaltree.h"

#include "data/store.h"

namespace lune::journal {

namespace {

const QString kFieldId = QStringLiteral("Id");
const QString kFieldName = QStringLiteral("JournalName");
const QString kFieldText = QStringLiteral("JournalText");
const QString kFieldYear = QStringLiteral("Year");
const QString kFieldMonth = QStringLiteral("Month");
const QString kFieldDay = QStringLiteral("Day");

QString idFilter(const QString &id)
{
    // The id goes in as it is, unquoted: id "42" gives "ID=42".
    return QStringLiteral("ID=") + id;
}

// The recordset back to presenting every entry, whatever failed before.
void unfilter(bool cancelPending)
{
    try {
        data::RecordsetHandle &rs = data::JournalRecordset();
        if (cancelPending)
            rs->CancelUpdate();
        rs->setFilter(QString());
    } catch (...) { }
}

} // namespace

JournalStore::JournalStore(QObject *parent) : QObject(parent)
{ }

StoredFields JournalStore::read(const QString &id) const
{
    data::RecordsetHandle &rs = data::JournalRecordset();
    try {
        rs->setFilter(idFilter(id));
        StoredFields stored {rs->value(kFieldName), rs->value(kFieldText), rs->value(kFieldYear),
                             rs->value(kFieldMonth), rs->value(kFieldDay)};
        rs->setFilter(QString());
        return stored;
    } catch (...) {
        // Nothing is pending after a read, so no CancelUpdate is needed.
        unfilter(false);
        throw;
    }
}

QString JournalStore::write(const QString &id, const StoredFields &fields)
{
    const bool adding = id.isEmpty();
    QString stored = id;
    try {
        data::RecordsetHandle &rs = data::JournalRecordset();
        // Under a filter that presents no entry, adding does not read the whole journal
        // (every text) into the recordset first.
        rs->setFilter(idFilter(adding ? QStringLiteral("0") : id));
        if (adding)
            rs->AddNew();
        rs->setValue(kFieldName, fields.journalName);
        rs->setValue(kFieldText, fields.journalText);
        rs->setValue(kFieldYear, fields.year);
        rs->setValue(kFieldMonth, fields.month);
        rs->setValue(kFieldDay, fields.day);
        rs->Update();
        if (adding)
            stored = entryIdOfKey(entryKey(rs->value(kFieldId)));
        rs->setFilter(QString());
        rs->Requery();
    } catch (...) {
        // true: AddNew or setValue may have left an add or edit pending in the recordset.
        unfilter(true);
        throw;
    }
    // Outside the try, so it is reached only when every recordset step succeeded.
    emit entryStored(stored, fields, adding);
    return stored;
}

QString JournalStore::add(const StoredFields &fields)
{
    return write(QString(), fields);
}

void JournalStore::update(const QString &id, const StoredFields &fields)
{
    write(id, fields);
}

void JournalStore::remove(const QString &id)
{
    try {
        data::RecordsetHandle &rs = data::JournalRecordset();
        rs->setFilter(idFilter(id));
        rs->Delete();
        rs->setFilter(QString());
        rs->Requery();
    } catch (...) {
        unfilter(false);
        throw;
    }
    emit entryRemoved(id);
}

std::vector<JournalRecord> JournalStore::readAll(const DateRange &range,
                                                 const std::function<bool()> &stop) const
{
    // Reads the store file directly through readJournalEntries, not the shared recordset, so the
    // filters used above do not apply here.
    return readJournalEntries(journalStorePath(), range, stop);
}

} // namespace lune::journal
