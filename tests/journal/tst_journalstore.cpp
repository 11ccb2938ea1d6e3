// The journal's entries through their one owner, without windows: add, read, update
// and delete, each announced once it is stored, nothing announced or left pending
// when the store refuses, and the tools' read in date order.

#include "journal/journalstore.h"

#include "data/store.h"
#include "journalfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lune;
using journal::StoredFields;

// Registers StoredFields with Qt's meta-type system so that values of it can be held in a
// QVariant.
Q_DECLARE_METATYPE(lune::journal::StoredFields)

namespace {

// Brace-initialises the aggregate in member order, so the arguments must stay in the struct's
// order: name, text, year, month, day.
StoredFields fields(const QString &name, const QString &text, int year, int month, int day)
{
    return {name, text, year, month, day};
}

} // namespace

class TestJournalStore : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test slot, so each test starts from an empty temporary folder holding a
    // journal with a single entry, which the tests address as Id "1".
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        data::setProgramFolder(m_dir->path());
        // Cached recordsets are dropped after the folder changes, so none still refers to a
        // journal from an earlier test.
        data::ResetProgramRecordsets();
        m_journal = m_dir->filePath(data::kJournalFile);
        journalfixture::makeJournal(
            m_journal, {{0, 2024, 5, 2, QStringLiteral("Old"), QStringLiteral("Kept")}});
    }
    // Recordsets are reset before the folder is deleted, so nothing still refers to its journal
    // when QTemporaryDir removes it.
    void cleanup()
    {
        data::ResetProgramRecordsets();
        data::setProgramFolder(QString());
        m_dir.reset();
    }

    void addReadUpdateRemove()
    {
        journal::JournalStore store;
        QSignalSpy stored(&store, &journal::JournalStore::entryStored);
        QSignalSpy removed(&store, &journal::JournalStore::entryRemoved);

        // The seeded entry holds Id 1, so the first entry added gets "2". The CR LF in the text
        // checks that line endings come back unchanged.
        const QString id = store.add(
            fields(QStringLiteral("Sea"), QStringLiteral("A door\r\nin the sea"), 2025, 1, 9));
        QCOMPARE(id, QStringLiteral("2"));
        QCOMPARE(stored.size(), 1);
        // The first signal argument is the entry's id. The third is true for a newly added entry
        // and false after an update, as the check after update() shows.
        QCOMPARE(stored.at(0).at(0).toString(), id);
        QCOMPARE(stored.at(0).at(2).toBool(), true);
        StoredFields back = store.read(id);
        QCOMPARE(back.journalName.toString(), QStringLiteral("Sea"));
        QCOMPARE(back.journalText.toString(), QStringLiteral("A door\r\nin the sea"));
        QCOMPARE(back.year.toInt(), 2025);

        store.update(id, fields(QStringLiteral("Sea"), QStringLiteral("Changed"), 2025, 1, 10));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).at(2).toBool(), false);
        // readJournal reads the file directly and is indexed here by entry id, so this confirms
        // the update reached the disk and not only the recordset.
        QCOMPARE(journalfixture::readJournal(m_journal).at(2).text.toString(),
                 QStringLiteral("Changed"));
        // The other entry is untouched, and the recordset presents both again.
        QCOMPARE(journalfixture::readJournal(m_journal).at(1).text.toString(),
                 QStringLiteral("Kept"));
        // A count of 2 shows the recordset was not left filtered to the updated entry.
        QCOMPARE(data::JournalRecordset()->RecordCount(), 2);

        // Removes the seeded entry, leaving only "Sea" in the file.
        store.remove(QStringLiteral("1"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("1"));
        QCOMPARE(journalfixture::readJournal(m_journal).size(), std::size_t(1));

        // The tools' read, by date.
        store.add(fields(QStringLiteral("Earlier"), QStringLiteral("t"), 2020, 3, 1));
        // "Earlier" has the highest Id (3) but the oldest date, so finding it first proves readAll
        // orders by date and not by Id.
        const auto all = store.readAll();
        QCOMPARE(int(all.size()), 2);
        QCOMPARE(all.front().name, QStringLiteral("Earlier"));
        QCOMPARE(all.back().name, QStringLiteral("Sea"));
    }

    // A store that refuses the write: the error passes out, nothing is announced and
    // the recordset is neither filtered nor left with a pending record.
    void refusedWritesAnnounceNothing()
    {
        // The triggers make SQLite abort every insert and update on tblDreams, so both writes
        // below fail inside the database and surface as DbError.
        journalfixture::exec(m_journal,
                             QStringLiteral("CREATE TRIGGER no BEFORE INSERT ON tblDreams "
                                            "BEGIN SELECT RAISE(ABORT, 'full'); END"));
        journalfixture::exec(m_journal,
                             QStringLiteral("CREATE TRIGGER nu BEFORE UPDATE ON tblDreams "
                                            "BEGIN SELECT RAISE(ABORT, 'full'); END"));
        journal::JournalStore store;
        QSignalSpy stored(&store, &journal::JournalStore::entryStored);
        QVERIFY_THROWS_EXCEPTION(
            data::DbError, store.add(fields(QStringLiteral("n"), QStringLiteral("t"), 2025, 1, 1)));
        QVERIFY_THROWS_EXCEPTION(
            data::DbError,
            store.update(QStringLiteral("1"),
                         fields(QStringLiteral("n"), QStringLiteral("t"), 2025, 1, 1)));
        // No entryStored means the signal is sent only after a successful write. A count of 1
        // means the recordset neither keeps an unsaved new record nor stays filtered. The
        // unchanged text shows the refused update altered nothing.
        QCOMPARE(stored.size(), 0);
        QCOMPARE(data::JournalRecordset()->RecordCount(), 1);
        QCOMPARE(store.read(QStringLiteral("1")).journalText.toString(), QStringLiteral("Kept"));
    }

private:
    // Created anew in init() and released in cleanup(), which deletes the folder and every store
    // in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journal;
};

QTEST_GUILESS_MAIN(TestJournalStore)
#include "tst_journalstore.moc"
