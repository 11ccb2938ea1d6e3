// Recordsets: walks, fields, filters, writes and requery on real stores.

#include "support/storefixtures.h"

#include "data/store.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lune::data;

namespace {

// EmptyJournal has no file constant of its own; storePath gives it a name of its own.
enum class Store { Dictionary, Keywords, Journal, EmptyJournal };

// The fixture keywords in the order kSelectKeywords yields: alphabetical with case ignored, so
// "ice" comes before "Moon" and "Water" before "water lily".
QStringList keywordsInOrder()
{
    return {QStringLiteral("apple"),          QStringLiteral("ice"),   QStringLiteral("Moon"),
            QStringLiteral("mother's house"), QStringLiteral("Water"), QStringLiteral("water lily"),
            QStringLiteral("Zebra")};
}

// Filter text as callers build it: apostrophes doubled.
QString keywordFilter(QString keyword)
{
    return QStringLiteral("Keyword='") + keyword.replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// Runs action and returns the DbError message it throws, or an empty string if nothing was thrown;
// other exception types are not caught and end the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Lets Store be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Store)

class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    // The dictionary is made once, since the tests only read it.
    void initTestCase();
    // init runs before every test function and before each of its data rows, so writes in one row
    // never reach the next.
    void init();

    void walks_data();
    void walks();
    void fieldNamesIgnoreCase_data();
    void fieldNamesIgnoreCase();
    void readsWithoutCurrentRecord();
    void filters_data();
    void filters();
    void badFilters_data();
    void badFilters();
    void addNew_data();
    void addNew();
    void editExisting_data();
    void editExisting();
    void deleteCurrent();
    void deleteWhileWalking();
    void requeryShowsOtherWriters();
    void requeryKeepsFilter();
    void importCycle();
    void updateOfVanishedRecord();
    void readOnlyStatements_data();
    void readOnlyStatements();
    void missingTableOrField_data();
    void missingTableOrField();
    void filtersAgreeAcrossKinds_data();
    void filtersAgreeAcrossKinds();
    void longFilters();
    void valuesKeepTheirTypes();
    void sortedWalkWithScatteredIds();
    void pageCacheLeftAsFound();

private:
    QString storePath(Store store) const;
    RecordsetHandle open(Store store, const QString &statement) const;

    QTemporaryDir dir_;
};

void TestRecordset::initTestCase()
{
    QVERIFY(dir_.isValid());
    fixtures::makeDictionary(storePath(Store::Dictionary));
}

void TestRecordset::init()
{
    // Fresh writable stores for every test.
    fixtures::makeKeywords(storePath(Store::Keywords));
    fixtures::makeJournal(storePath(Store::Journal));
    // The journal made with false holds no entries, as the "empty journal" rows expect.
    fixtures::makeJournal(storePath(Store::EmptyJournal), false);
}

QString TestRecordset::storePath(Store store) const
{
    switch (store) {
    case Store::Dictionary: return dir_.filePath(kDictionaryFile);
    case Store::Keywords: return dir_.filePath(kKeywordsFile);
    case Store::Journal: return dir_.filePath(kJournalFile);
    // Leaves the switch for the name built after it.
    case Store::EmptyJournal: break;
    }
    return dir_.filePath(QStringLiteral("empty-journal.dll"));
}

// Each call opens a connection of its own, so two recordsets from two calls act like two separate
// writers.
RecordsetHandle TestRecordset::open(Store store, const QString &statement) const
{
    ConnectionHandle connection;
    ConnectDictionary(connection, storePath(store));
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, statement);
    return recordset;
}

// expected lists the given field of each record in walk order; the dictionary rows show that its
// statement keeps the order the rows were stored in (Zebra, apple, Moon), unsorted.
void TestRecordset::walks_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("dictionary keeps source order")
        << Store::Dictionary << kSelectDictionary << QStringLiteral("Key")
        << QStringList {QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Moon")};
    QTest::newRow("keywords sorted ignoring case")
        << Store::Keywords << kSelectKeywords << QStringLiteral("Keyword") << keywordsInOrder();
    QTest::newRow("distinct years")
        << Store::Journal << kSelectJournalYears << QStringLiteral("Year")
        << QStringList {QStringLiteral("2023"), QStringLiteral("2024")};
    // The month order 11, 1, 3 is the order kSelectJournalMonths yields, not numeric order.
    QTest::newRow("distinct months")
        << Store::Journal << kSelectJournalMonths << QStringLiteral("Month")
        << QStringList {QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("3")};
    // Ids 2, 4, 5, 3, 1 show that the date order differs from Id order; the whole journal walks in
    // that same order.
    QTest::newRow("journal by date")
        << Store::Journal << kSelectJournalByDate << QStringLiteral("ID")
        << QStringList {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"),
                        QStringLiteral("3"), QStringLiteral("1")};
    QTest::newRow("journal by name")
        << Store::Journal << kSelectJournalByName << QStringLiteral("JournalName")
        << QStringList {QStringLiteral("Falling"), QStringLiteral("The locked door"),
                        QStringLiteral("bridge at night"), QStringLiteral("Anna's garden"),
                        QStringLiteral("Flying over the sea")};
    QTest::newRow("whole journal")
        << Store::Journal << kSelectJournal << QStringLiteral("Id")
        << QStringList {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"),
                        QStringLiteral("3"), QStringLiteral("1")};
    QTest::newRow("empty journal")
        << Store::EmptyJournal << kSelectJournal << QStringLiteral("Id") << QStringList {};
    QTest::newRow("empty distinct")
        << Store::EmptyJournal << kSelectJournalYears << QStringLiteral("Year") << QStringList {};
}

// Checks the same list three ways: the count and Eof right after opening, a walk of exactly
// RecordCount steps, and a walk until Eof after MoveFirst.
void TestRecordset::walks()
{
    QFETCH(Store, store);
    QFETCH(QString, statement);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);

    RecordsetHandle rs = open(store, statement);
    QCOMPARE(rs->RecordCount(), expected.size());
    QCOMPARE(rs->Eof(), expected.isEmpty());
    if (!expected.isEmpty()) // opening makes the first record current
        QCOMPARE(rs->value(field).toString(), expected.first());

    QStringList counted;
    // On an empty set the counting loop is skipped, so counted stays empty.
    if (rs->RecordCount() != 0) {
        rs->MoveFirst();
        for (int i = 0, n = rs->RecordCount(); i < n; ++i) {
            counted << rs->value(field).toString();
            rs->MoveNext();
        }
    }
    QCOMPARE(counted, expected);
    // Exactly RecordCount calls to MoveNext after MoveFirst must land on Eof.
    QVERIFY(rs->Eof());

    QStringList toTheEnd;
    // MoveFirst rewinds a recordset that is already at Eof.
    rs->MoveFirst();
    while (!rs->Eof()) {
        toTheEnd << rs->value(field).toString();
        rs->MoveNext();
    }
    QCOMPARE(toTheEnd, expected);
}

void TestRecordset::fieldNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // Id, ID and id all read the same field of the first keyword, whose Id is 2.
    QTest::newRow("Id") << kSelectKeywords << QStringLiteral("Id") << QVariant(2);
    QTest::newRow("ID") << kSelectKeywords << QStringLiteral("ID") << QVariant(2);
    QTest::newRow("id") << kSelectKeywords << QStringLiteral("id") << QVariant(2);
    QTest::newRow("keyword") << kSelectKeywords << QStringLiteral("keyword")
                             << QVariant(QStringLiteral("apple"));
    QTest::newRow("DESCRIPTION") << kSelectKeywords << QStringLiteral("DESCRIPTION")
                                 << QVariant(QStringLiteral("Temptation or health."));
    QTest::newRow("written ID read as Id")
        << kSelectJournalByDate << QStringLiteral("Id") << QVariant(2);
    QTest::newRow("journalname") << kSelectJournalByDate << QStringLiteral("journalname")
                                 << QVariant(QStringLiteral("The locked door"));
}

// The field must resolve in any case; an unknown name gives the same message whether it is read or
// written.
void TestRecordset::fieldNamesIgnoreCase()
{
    QFETCH(QString, statement);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // Keyword statements run on the keyword store and every other statement on the journal.
    const Store store = statement == kSelectKeywords ? Store::Keywords : Store::Journal;
    RecordsetHandle rs = open(store, statement);
    QCOMPARE(rs->value(field).toString(), expected.toString());
    QCOMPARE(errorOf([&] { rs->value(QStringLiteral("Foo")); }),
             QStringLiteral("no such column: Foo"));
    QCOMPARE(errorOf([&] { rs->setValue(QStringLiteral("Foo"), 1); }),
             QStringLiteral("no such column: Foo"));
}

void TestRecordset::readsWithoutCurrentRecord()
{
    // The exact text every read, move or write without a current record must throw.
    const QString bofEof
        = QStringLiteral("Either BOF or EOF is True, or the current record has been "
                         "deleted. Requested operation requires a current record.");
    RecordsetHandle rs = open(Store::Dictionary, kSelectDictionary);
    // Walks past the last record, so no record is current.
    while (!rs->Eof())
        rs->MoveNext();
    QCOMPARE(errorOf([&] { rs->value(QStringLiteral("Key")); }), bofEof);
    // MoveNext at Eof throws instead of staying put.
    QCOMPARE(errorOf([&] { rs->MoveNext(); }), bofEof);
    QCOMPARE(errorOf([&] { rs->setValue(QStringLiteral("Key"), QStringLiteral("x")); }), bofEof);

    RecordsetHandle empty = open(Store::EmptyJournal, kSelectJournal);
    QCOMPARE(errorOf([&] { empty->value(QStringLiteral("JournalName")); }), bofEof);
    // Delete on an empty set also needs a current record.
    QCOMPARE(errorOf([&] { empty->Delete(); }), bofEof);
    empty->MoveFirst(); // harmless on an empty set
    QVERIFY(empty->Eof());
}

// A filter is one Field=value comparison. Empty or blank text presents everything, and matching is
// by whole value with case ignored.
void TestRecordset::filters_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    const QString kw = QStringLiteral("Keyword");
    QTest::newRow("empty") << Store::Keywords << kSelectKeywords << QString() << kw
                           << keywordsInOrder();
    QTest::newRow("blank") << Store::Keywords << kSelectKeywords << QStringLiteral("  ") << kw
                           << keywordsInOrder();
    QTest::newRow("ID=n") << Store::Keywords << kSelectKeywords << QStringLiteral("ID=3") << kw
                          << QStringList {QStringLiteral("mother's house")};
    QTest::newRow("blanks around =")
        << Store::Keywords << kSelectKeywords << QStringLiteral(" Id = 6 ") << kw
        << QStringList {QStringLiteral("Zebra")};
    QTest::newRow("no such Id") << Store::Keywords << kSelectKeywords << QStringLiteral("ID=99")
                                << kw << QStringList {};
    QTest::newRow("text, other case")
        << Store::Keywords << kSelectKeywords << QStringLiteral("Keyword='water'") << kw
        << QStringList {QStringLiteral("Water")};
    QTest::newRow("field name in upper case")
        << Store::Keywords << kSelectKeywords << QStringLiteral("KEYWORD='WATER LILY'") << kw
        << QStringList {QStringLiteral("water lily")};
    QTest::newRow("bracketed field")
        << Store::Keywords << kSelectKeywords << QStringLiteral("[Keyword]='moon'") << kw
        << QStringList {QStringLiteral("Moon")};
    QTest::newRow("doubled apostrophe")
        << Store::Keywords << kSelectKeywords << keywordFilter(QStringLiteral("Mother's House"))
        << kw << QStringList {QStringLiteral("mother's house")};
    // "wat" is only the head of "Water", and a filter matches whole values only.
    QTest::newRow("whole text only") << Store::Keywords << kSelectKeywords
                                     << QStringLiteral("Keyword='wat'") << kw << QStringList {};
    QTest::newRow("empty text") << Store::Keywords << kSelectKeywords
                                << QStringLiteral("Keyword=''") << kw << QStringList {};
    // keywordFilter doubles the apostrophes, so the whole of x' OR '1'='1 is a single text value
    // and matches no keyword.
    QTest::newRow("quotes stay data")
        << Store::Keywords << kSelectKeywords << keywordFilter(QStringLiteral("x' OR '1'='1")) << kw
        << QStringList {};
    // An updatable statement, so the filter is applied in the store.
    QTest::newRow("journal year, updatable")
        << Store::Journal << kSelectJournalByName << QStringLiteral("Year=2024")
        << QStringLiteral("JournalName")
        << QStringList {QStringLiteral("bridge at night"), QStringLiteral("Anna's garden"),
                        QStringLiteral("Flying over the sea")};
    QTest::newRow("journal name, other case")
        << Store::Journal << kSelectJournal << QStringLiteral("JournalName='FALLING'")
        << QStringLiteral("Id") << QStringList {QStringLiteral("4")};
    // A DISTINCT statement, so the filter is applied in memory to the rows it read.
    QTest::newRow("distinct months of a year")
        << Store::Journal << kSelectJournalMonths << QStringLiteral("Year=2024")
        << QStringLiteral("Month") << QStringList {QStringLiteral("1"), QStringLiteral("3")};
    QTest::newRow("distinct years, no match")
        << Store::Journal << kSelectJournalYears << QStringLiteral("Year=1999")
        << QStringLiteral("Year") << QStringList {};
}

void TestRecordset::filters()
{
    QFETCH(Store, store);
    QFETCH(QString, statement);
    QFETCH(QString, filter);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);

    RecordsetHandle rs = open(store, statement);
    // Starting away from the first record shows that setFilter makes the first match current.
    rs->MoveNext(); // the filter must make its first record current again
    rs->setFilter(filter);
    // filter() returns the text as given, blanks included, e.g. " Id = 6 ".
    QCOMPARE(rs->filter(), filter);
    QCOMPARE(rs->RecordCount(), expected.size());
    QCOMPARE(rs->Eof(), expected.isEmpty());
    QStringList seen;
    while (!rs->Eof()) {
        seen << rs->value(field).toString();
        rs->MoveNext();
    }
    QCOMPARE(seen, expected);

    // Clearing the filter presents everything again.
    RecordsetHandle all = open(store, statement);
    rs->setFilter(QString());
    QCOMPARE(rs->RecordCount(), all->RecordCount());
}

// inForce is a filter that works, set first; count is how many records it presents. Each bad
// filter must be refused without disturbing either.
void TestRecordset::badFilters_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("inForce"); // a good filter set before
    QTest::addColumn<int>("count"); // records it presents
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");

    const QString notUnderstood = QStringLiteral("is not understood");
    const QString id2 = QStringLiteral("ID=2");
    QTest::newRow("unquoted text")
        << kSelectKeywords << id2 << 1 << QStringLiteral("Keyword=apple") << notUnderstood;
    QTest::newRow("open quote") << kSelectKeywords << id2 << 1 << QStringLiteral("Keyword='apple")
                                << notUnderstood;
    QTest::newRow("lone apostrophe") << kSelectKeywords << id2 << 1
                                     << QStringLiteral("Keyword='mother's house'") << notUnderstood;
    QTest::newRow("or") << kSelectKeywords << id2 << 1 << QStringLiteral("ID=1 OR 1=1")
                        << notUnderstood;
    QTest::newRow("second statement")
        << kSelectKeywords << id2 << 1 << QStringLiteral("Keyword='x'; DROP TABLE tblKeywords")
        << notUnderstood;
    QTest::newRow("like") << kSelectKeywords << id2 << 1 << QStringLiteral("Keyword LIKE 'a*'")
                          << notUnderstood;
    QTest::newRow("not equal") << kSelectKeywords << id2 << 1 << QStringLiteral("Keyword<>'apple'")
                               << notUnderstood;
    QTest::newRow("no field") << kSelectKeywords << id2 << 1 << QStringLiteral("='apple'")
                              << notUnderstood;
    // With no filter in force, all 7 keywords are presented.
    QTest::newRow("unknown field") << kSelectKeywords << QString() << 7 << QStringLiteral("Foo='x'")
                                   << QStringLiteral("no such column: Foo");
    // Month is a column of tblDreams but not of the years statement, so the filter may name only
    // fields the recordset presents.
    QTest::newRow("field not presented")
        << kSelectJournalYears << QStringLiteral("Year=2024") << 1 << QStringLiteral("Month=1")
        << QStringLiteral("no such column: Month");
}

// Sets the good filter, tries the bad one, and checks that the message contains the expected words
// while the good filter and its count stay in force.
void TestRecordset::badFilters()
{
    QFETCH(QString, statement);
    QFETCH(QString, inForce);
    QFETCH(int, count);
    QFETCH(QString, filter);
    QFETCH(QString, message);

    const Store store = statement == kSelectKeywords ? Store::Keywords : Store::Journal;
    RecordsetHandle rs = open(store, statement);
    rs->setFilter(inForce);
    QCOMPARE(rs->RecordCount(), count);

    const QString error = errorOf([&] { rs->setFilter(filter); });
    QVERIFY2(error.contains(message), qPrintable(error));
    // The filter in force stays in force and the store is untouched.
    QCOMPARE(rs->filter(), inForce);
    QCOMPARE(rs->RecordCount(), count);
    // The "second statement" row would drop tblKeywords if it ran; a full count from a fresh
    // connection shows the table is intact.
    QCOMPARE(open(Store::Keywords, kSelectKeywords)->RecordCount(),
             int(fixtures::keywordRows().size()));
}

// id is the Id the store gives the new record: 8 after the 7 fixture keywords, 6 after the 5
// journal entries and 1 in the empty journal. expected holds defaults for fields that were not
// written.
void TestRecordset::addNew_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantMap>("written");
    QTest::addColumn<QVariantMap>("expected"); // as read back after Update
    QTest::addColumn<int>("id");

    QTest::newRow("keyword")
        << Store::Keywords << kSelectKeywords
        << QVariantMap {{QStringLiteral("Keyword"), QStringLiteral("Owl")},
                        {QStringLiteral("Description"), QStringLiteral("Wisdom.")}}
        << QVariantMap {{QStringLiteral("Keyword"), QStringLiteral("Owl")},
                        {QStringLiteral("Description"), QStringLiteral("Wisdom.")}}
        << 8;
    // Nothing is written, so Keyword and Description read back as empty text; a NULL would compare
    // the same through toString.
    QTest::newRow("keyword, defaults") << Store::Keywords << kSelectKeywords << QVariantMap {}
                                       << QVariantMap {{QStringLiteral("Keyword"), QString()},
                                                       {QStringLiteral("Description"), QString()}}
                                       << 8;
    // "journalname" is written in lower case and read back as JournalName, so writing ignores case
    // too.
    QTest::newRow("journal entry")
        << Store::Journal << kSelectJournal
        << QVariantMap {{QStringLiteral("Year"), 2025},
                        {QStringLiteral("Month"), 2},
                        {QStringLiteral("Day"), 28},
                        {QStringLiteral("journalname"), QStringLiteral("Snow")},
                        {QStringLiteral("JournalText"), QStringLiteral("Line one\nLine two")}}
        << QVariantMap {{QStringLiteral("Year"), 2025},
                        {QStringLiteral("Month"), 2},
                        {QStringLiteral("Day"), 28},
                        {QStringLiteral("JournalName"), QStringLiteral("Snow")},
                        {QStringLiteral("JournalText"), QStringLiteral("Line one\nLine two")}}
        << 6;
    QTest::newRow("journal, name only")
        << Store::Journal << kSelectJournal
        << QVariantMap {{QStringLiteral("JournalName"), QStringLiteral("Note")}}
        << QVariantMap {{QStringLiteral("Year"), 0}, {QStringLiteral("JournalText"), QString()}}
        << 6;
    QTest::newRow("first journal entry")
        << Store::EmptyJournal << kSelectJournal << QVariantMap {{QStringLiteral("Year"), 2025}}
        << QVariantMap {{QStringLiteral("Year"), 2025}, {QStringLiteral("Day"), 0}} << 1;
    // Fields left unwritten take the table's defaults, e.g. Month 0.
    QTest::newRow("field subset statement")
        << Store::Journal << kSelectJournalByDate
        << QVariantMap {{QStringLiteral("Year"), 2022},
                        {QStringLiteral("JournalName"), QStringLiteral("Old")}}
        << QVariantMap {{QStringLiteral("Year"), 2022}, {QStringLiteral("Month"), 0}} << 6;
}

// AddNew, setValue for each written field, then Update. The new record must be current with its
// Id, and must be stored.
void TestRecordset::addNew()
{
    QFETCH(Store, store);
    QFETCH(QString, statement);
    QFETCH(QVariantMap, written);
    QFETCH(QVariantMap, expected);
    QFETCH(int, id);

    RecordsetHandle rs = open(store, statement);
    const int before = rs->RecordCount();
    rs->AddNew();
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        rs->setValue(it.key(), it.value());
    QVERIFY(rs->value(QStringLiteral("Id")).isNull()); // assigned by the store
    // Update stores the record and keeps it current, now with the Id the store gave it.
    rs->Update();

    // The new record is current, with its Id.
    QCOMPARE(rs->value(QStringLiteral("Id")).toInt(), id);
    QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), id);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(rs->value(it.key()).toString(), it.value().toString());
    // The count grows at once, without a Requery.
    QCOMPARE(rs->RecordCount(), before + 1);

    // Stored: seen after Requery, and through another connection.
    for (RecordsetHandle check : {rs, open(store, statement)}) {
        check->Requery();
        // Filtering by the new Id must find exactly that one record.
        check->setFilter(QStringLiteral("Id=%1").arg(id));
        QCOMPARE(check->RecordCount(), 1);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(check->value(it.key()).toString(), it.value().toString());
        check->setFilter(QString());
        QCOMPARE(check->RecordCount(), before + 1);
    }
}

// finish names the call that ends the edit; each of them stores it except CancelUpdate.
void TestRecordset::editExisting_data()
{
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("stored");

    QTest::newRow("Update") << QStringLiteral("Update") << true;
    QTest::newRow("moving on stores it") << QStringLiteral("MoveNext") << true;
    QTest::newRow("Requery stores it") << QStringLiteral("Requery") << true;
    QTest::newRow("CancelUpdate") << QStringLiteral("CancelUpdate") << false;
}

// Edits Moon's description, ends the edit in the row's way, and reads the store through a second
// connection.
void TestRecordset::editExisting()
{
    QFETCH(QString, finish);
    QFETCH(bool, stored);

    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    rs->setFilter(QStringLiteral("Keyword='moon'"));
    // setValue on an existing record starts the edit; there is no separate call to begin it.
    rs->setValue(QStringLiteral("description"), QStringLiteral("Changed."));
    // The recordset shows the pending value before anything is stored.
    QCOMPARE(rs->value(QStringLiteral("Description")).toString(), QStringLiteral("Changed."));

    if (finish == QLatin1String("Update"))
        rs->Update();
    else if (finish == QLatin1String("MoveNext"))
        rs->MoveNext();
    else if (finish == QLatin1String("Requery"))
        rs->Requery();
    else
        rs->CancelUpdate();

    RecordsetHandle check = open(Store::Keywords, kSelectKeywords);
    check->setFilter(QStringLiteral("ID=4"));
    QCOMPARE(check->value(QStringLiteral("Description")).toString(),
             stored ? QStringLiteral("Changed.") : QStringLiteral("Intuition and cycles."));
    QCOMPARE(check->value(QStringLiteral("Keyword")).toString(), QStringLiteral("Moon"));
    QCOMPARE(check->RecordCount(), 1);
    check->setFilter(QString());
    // Still 7 keywords: ending an edit adds and removes nothing.
    QCOMPARE(check->RecordCount(), 7);
}

// After Delete no record is current, so reading or deleting again throws. MoveNext then leaves the
// single match, and Requery, which keeps the filter, finds nothing.
void TestRecordset::deleteCurrent()
{
    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    rs->setFilter(QStringLiteral("Keyword='ICE'"));
    QCOMPARE(rs->RecordCount(), 1);
    rs->Delete();
    QVERIFY(!errorOf([&] { rs->value(QStringLiteral("Keyword")); }).isEmpty());
    QVERIFY(!errorOf([&] { rs->Delete(); }).isEmpty());
    rs->MoveNext();
    QVERIFY(rs->Eof());
    rs->Requery();
    QCOMPARE(rs->RecordCount(), 0);

    RecordsetHandle check = open(Store::Keywords, kSelectKeywords);
    QStringList remaining = keywordsInOrder();
    remaining.removeAll(QStringLiteral("ice"));
    QStringList seen;
    for (; !check->Eof(); check->MoveNext())
        seen << check->value(QStringLiteral("Keyword")).toString();
    QCOMPARE(seen, remaining);

    // Ids are never handed out again.
    check->AddNew();
    check->setValue(QStringLiteral("Keyword"), QStringLiteral("Owl"));
    check->Update();
    // The store had 7 keywords and one is gone, yet the new record gets 8.
    QCOMPARE(check->value(QStringLiteral("Id")).toInt(), 8);
}

// Deletes records during the walk: MoveNext after a Delete goes on to the record after the deleted
// one, so each keyword is still visited once.
void TestRecordset::deleteWhileWalking()
{
    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    QStringList visited;
    while (!rs->Eof()) {
        const QString keyword = rs->value(QStringLiteral("Keyword")).toString();
        visited << keyword;
        if (keyword.startsWith(QLatin1Char('w'), Qt::CaseInsensitive)
            || keyword == QLatin1String("Zebra"))
            rs->Delete();
        rs->MoveNext();
    }
    QCOMPARE(visited, keywordsInOrder());
    // Water, water lily and Zebra are deleted, leaving 4 of 7 right away, before Requery, and the
    // same after it and from another connection.
    QCOMPARE(rs->RecordCount(), 4);
    rs->Requery();
    QCOMPARE(rs->RecordCount(), 4);
    QCOMPARE(open(Store::Keywords, kSelectKeywords)->RecordCount(), 4);
}

// Two connections on one store: the writer adds Owl, deletes apple and changes Moon; the reader
// sees none of it until Requery.
void TestRecordset::requeryShowsOtherWriters()
{
    RecordsetHandle reader = open(Store::Keywords, kSelectKeywords);
    RecordsetHandle writer = open(Store::Keywords, kSelectKeywords);

    writer->AddNew();
    writer->setValue(QStringLiteral("Keyword"), QStringLiteral("Owl"));
    writer->Update();
    // setFilter makes apple current, so Delete removes it; the next filter does the same for Moon.
    writer->setFilter(QStringLiteral("Keyword='apple'"));
    writer->Delete();
    writer->setFilter(QStringLiteral("Keyword='Moon'"));
    writer->setValue(QStringLiteral("Description"), QStringLiteral("Changed."));
    writer->Update();

    // Until Requery the reader presents what it read.
    QCOMPARE(reader->RecordCount(), 7);
    QCOMPARE(reader->value(QStringLiteral("Keyword")).toString(), QStringLiteral("apple"));

    reader->Requery();
    QStringList seen;
    QString moon;
    for (; !reader->Eof(); reader->MoveNext()) {
        const QString keyword = reader->value(QStringLiteral("Keyword")).toString();
        seen << keyword;
        if (keyword == QLatin1String("Moon"))
            moon = reader->value(QStringLiteral("Description")).toString();
    }
    QStringList expected = keywordsInOrder();
    expected.removeAll(QStringLiteral("apple"));
    // In case-ignoring order Owl falls between "mother's house" and "Water".
    expected.insert(expected.indexOf(QStringLiteral("Water")), QStringLiteral("Owl"));
    QCOMPARE(seen, expected);
    QCOMPARE(moon, QStringLiteral("Changed."));
}

// The writer adds 1 January 2025 after 3 January; after Requery the reader keeps its filter and
// presents the two in the statement's order, 1 before 3.
void TestRecordset::requeryKeepsFilter()
{
    RecordsetHandle reader = open(Store::Journal, kSelectJournal);
    reader->setFilter(QStringLiteral("Year=2025"));
    // No entry for 2025 exists before the writer runs.
    QCOMPARE(reader->RecordCount(), 0);

    RecordsetHandle writer = open(Store::Journal, kSelectJournal);
    for (int day : {3, 1}) {
        writer->AddNew();
        writer->setValue(QStringLiteral("Year"), 2025);
        writer->setValue(QStringLiteral("Month"), 1);
        writer->setValue(QStringLiteral("Day"), day);
        writer->Update();
    }

    reader->Requery();
    QCOMPARE(reader->filter(), QStringLiteral("Year=2025"));
    QCOMPARE(reader->RecordCount(), 2);
    QCOMPARE(reader->value(QStringLiteral("Day")).toInt(), 1); // statement order, first current
    reader->MoveNext();
    QCOMPARE(reader->value(QStringLiteral("Day")).toInt(), 3);
}

void TestRecordset::importCycle()
{
    // What a keyword import does per row: clear the filter, requery, look the
    // keyword up, then add or change it.
    const QList<QPair<QString, QString>> imports = {
        {QStringLiteral("Owl"), QStringLiteral("first")},
        {QStringLiteral("OWL"), QStringLiteral("second")}, // finds the row just added
        {QStringLiteral("mother's house"), QStringLiteral("updated")},
        {QStringLiteral("new moon"), QStringLiteral("fresh")},
        {QStringLiteral("it's late"), QStringLiteral("apostrophe")},
        {QStringLiteral("It's Late"), QStringLiteral("apostrophe, again")},
    };

    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    QList<int> matches;
    for (const auto &[keyword, description] : imports) {
        rs->setFilter(QString());
        rs->Requery();
        rs->setFilter(keywordFilter(keyword));
        // The count under the filter says whether the keyword exists: 0 adds it, 1 leaves the
        // match current for its Description to be changed.
        matches << rs->RecordCount();
        if (rs->RecordCount() == 0) {
            rs->AddNew();
            rs->setValue(QStringLiteral("Keyword"), keyword);
        }
        rs->setValue(QStringLiteral("Description"), description);
        rs->Update();
    }
    // OWL finds the Owl just added and "It's Late" finds "it's late", because matching ignores
    // case; the other rows are new or already in the fixture.
    QCOMPARE(matches, (QList<int> {0, 1, 1, 0, 0, 1}));

    const QMap<QString, QString> expected
        = {{QStringLiteral("Owl"), QStringLiteral("second")},
           {QStringLiteral("mother's house"), QStringLiteral("updated")},
           {QStringLiteral("new moon"), QStringLiteral("fresh")},
           {QStringLiteral("it's late"), QStringLiteral("apostrophe, again")}};
    RecordsetHandle check = open(Store::Keywords, kSelectKeywords);
    // 7 fixture keywords plus the 3 new ones: Owl, new moon and it's late.
    QCOMPARE(check->RecordCount(), 7 + 3);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        check->setFilter(keywordFilter(it.key()));
        QCOMPARE(check->RecordCount(), 1);
        // A keyword keeps the case it was first added with; "OWL" and "It's Late" only changed
        // descriptions.
        QCOMPARE(check->value(QStringLiteral("Keyword")).toString(), it.key());
        QCOMPARE(check->value(QStringLiteral("Description")).toString(), it.value());
    }
}

// Both recordsets start on apple; after the other connection deletes it, an Update from the stale
// one must fail rather than write the row back.
void TestRecordset::updateOfVanishedRecord()
{
    RecordsetHandle stale = open(Store::Keywords, kSelectKeywords);
    RecordsetHandle other = open(Store::Keywords, kSelectKeywords);
    other->Delete(); // "apple", current in both

    stale->setValue(QStringLiteral("Description"), QStringLiteral("lost?"));
    const QString error = errorOf([&] { stale->Update(); });
    QVERIFY2(error.startsWith(QStringLiteral("Row cannot be located for updating")),
             qPrintable(error));
    // 6 of 7 shows that the failed Update did not insert apple again.
    QCOMPARE(open(Store::Keywords, kSelectKeywords)->RecordCount(), 6); // nothing re-created
}

// DISTINCT and aggregate statements give read-only recordsets; the plain single-table selects stay
// updatable.
void TestRecordset::readOnlyStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("years") << kSelectJournalYears << true;
    QTest::newRow("months") << kSelectJournalMonths << true;
    QTest::newRow("by date") << kSelectJournalByDate << false;
    QTest::newRow("by name") << kSelectJournalByName << false;
    QTest::newRow("whole journal") << kSelectJournal << false;
    QTest::newRow("count") << QStringLiteral("SELECT count(*) AS Entries FROM tblDreams") << true;
}

void TestRecordset::readOnlyStatements()
{
    QFETCH(QString, statement);
    QFETCH(bool, readOnly);

    RecordsetHandle rs = open(Store::Journal, statement);
    QCOMPARE(rs->isReadOnly(), readOnly);
    if (!readOnly)
        return;
    // The first presented field is used, since field names differ from one statement to the next.
    const QString field = rs->fieldNames().first();
    QVERIFY(errorOf([&] { rs->setValue(field, 1); }).contains(QStringLiteral("read-only")));
    QVERIFY(errorOf([&] { rs->AddNew(); }).contains(QStringLiteral("read-only")));
    QVERIFY(errorOf([&] { rs->Delete(); }).contains(QStringLiteral("read-only")));
    // Still 5 entries: every refused write left the journal untouched.
    QCOMPARE(open(Store::Journal, kSelectJournal)->RecordCount(), 5);
}

// Each message is the engine's own text, compared exactly.
void TestRecordset::missingTableOrField_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    QTest::newRow("table") << Store::Keywords << QStringLiteral("SELECT * FROM tblNope")
                           << QStringLiteral("no such table: tblNope");
    QTest::newRow("dictionary statement on keywords")
        << Store::Keywords << kSelectDictionary << QStringLiteral("no such table: dreams");
    QTest::newRow("keyword statement on update-less store")
        << Store::Dictionary << kSelectKeywords << QStringLiteral("no such table: tblKeywords");
    QTest::newRow("field") << Store::Keywords << QStringLiteral("SELECT Id, Foo FROM tblKeywords")
                           << QStringLiteral("no such column: Foo");
    QTest::newRow("order field") << Store::Keywords
                                 << QStringLiteral("SELECT * FROM tblKeywords ORDER BY Foo")
                                 << QStringLiteral("no such column: Foo");
    QTest::newRow("distinct field")
        << Store::Journal << QStringLiteral("SELECT DISTINCT Foo from tblDreams")
        << QStringLiteral("no such column: Foo");
}

void TestRecordset::missingTableOrField()
{
    QFETCH(Store, store);
    QFETCH(QString, statement);
    QFETCH(QString, message);

    ConnectionHandle connection;
    ConnectDictionary(connection, storePath(store));
    RecordsetHandle rs;
    // The engine's error reaches the caller as DbError, and rs stays empty.
    QCOMPARE(errorOf([&] { QueryInterpretation(rs, connection, statement); }), message);
    QVERIFY(!rs);
}

// Each filter must select the same Ids whether it runs in the store or in memory. A numeric column
// takes text that reads as a number (' 3', '03', '+3', '3.0', '0.3e1' all mean 3), but not '3x',
// '0x3' or ''. A text column compares numbers as text, and case folding covers ASCII letters only.
void TestRecordset::filtersAgreeAcrossKinds_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids");

    // Keywords 8, 9 and 10 are added by the test: "3", "3.0" and "äpfel".
    const auto kw = [](const char *name, const QString &filter, QList<int> ids) {
        QTest::newRow(name) << Store::Keywords << filter << ids;
    };
    kw("integer", QStringLiteral("Id=3"), {3});
    kw("text of an integer", QStringLiteral("Id='3'"), {3});
    kw("blank before the digits", QStringLiteral("Id=' 3'"), {3});
    kw("blanks around the digits", QStringLiteral("Id='  3 '"), {3});
    kw("leading zero", QStringLiteral("Id='03'"), {3});
    kw("plus sign", QStringLiteral("Id='+3'"), {3});
    kw("text of a real", QStringLiteral("Id='3.0'"), {3});
    kw("exponent", QStringLiteral("Id='0.3e1'"), {3});
    kw("real", QStringLiteral("Id=3.0"), {3});
    kw("real with fraction", QStringLiteral("Id=3.5"), {});
    kw("text after the digits", QStringLiteral("Id='3x'"), {});
    kw("hexadecimal", QStringLiteral("Id='0x3'"), {});
    kw("empty text on a number", QStringLiteral("Id=''"), {});
    kw("beyond 64 bits", QStringLiteral("Id=99999999999999999999"), {});
    kw("keyword, other case", QStringLiteral("Keyword='MOON'"), {4});
    // Keyword=3 finds the text "3" (Id 8) but not "3.0"; the real 3.0 finds "3.0" (Id 9).
    kw("keyword by number", QStringLiteral("Keyword=3"), {8});
    kw("keyword by real", QStringLiteral("Keyword=3.0"), {9});
    kw("keyword, text of a number", QStringLiteral("Keyword='3'"), {8});
    kw("keyword, blank before", QStringLiteral("Keyword=' 3'"), {});
    kw("keyword, leading zero", QStringLiteral("Keyword='03'"), {});
    // Ä and ä differ, so the folded 'ÄPFEL' misses "äpfel"; 'äPFEL' differs only in ASCII letters
    // and matches.
    kw("only ASCII letters fold", QStringLiteral("Keyword='ÄPFEL'"), {});
    kw("non-ASCII as written", QStringLiteral("Keyword='äPFEL'"), {10});
    kw("binary text column, other case", QStringLiteral("Description='FROZEN EMOTION.'"), {7});

    const auto jn = [](const char *name, const QString &filter, QList<int> ids) {
        QTest::newRow(name) << Store::Journal << filter << ids;
    };
    jn("year", QStringLiteral("Year=2024"), {1, 3, 5});
    jn("year as text", QStringLiteral("Year='2024'"), {1, 3, 5});
    jn("year as text with blanks", QStringLiteral("Year=' 2024 '"), {1, 3, 5});
    jn("year as real", QStringLiteral("Year=2024.0"), {1, 3, 5});
    // '2e0' reads as 2, so entries on day 2 match.
    jn("day as exponent", QStringLiteral("Day='2e0'"), {2, 3});
    jn("month, not a number", QStringLiteral("Month='March'"), {});
    jn("name, other case", QStringLiteral("JournalName='FALLING'"), {4});
    jn("name with apostrophe", QStringLiteral("JournalName='anna''s garden'"), {3});
}

void TestRecordset::filtersAgreeAcrossKinds()
{
    QFETCH(Store, store);
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);

    // Keyword rows add three records; init rebuilds the store before each row, so these additions
    // never pile up.
    if (store == Store::Keywords) {
        RecordsetHandle writer = open(store, kSelectKeywords);
        for (const QString &keyword :
             {QStringLiteral("3"), QStringLiteral("3.0"), QStringLiteral("äpfel")}) {
            writer->AddNew();
            writer->setValue(QStringLiteral("Keyword"), keyword);
            writer->Update();
        }
    }
    const QString table = store == Store::Keywords ? kKeywordsTable : kJournalTable;
    // The simple form is updatable and filters in the store; DISTINCT makes the
    // same rows read-only, filtered in memory.
    const QString updatable = QStringLiteral("SELECT * FROM %1 ORDER BY Id").arg(table);
    // The same table and order, so both forms must list the same Ids.
    const QString readOnly = QStringLiteral("SELECT DISTINCT * FROM %1 ORDER BY Id").arg(table);

    for (const QString &statement : {updatable, readOnly}) {
        RecordsetHandle rs = open(store, statement);
        QCOMPARE(rs->isReadOnly(), statement == readOnly);
        rs->setFilter(filter);
        QList<int> seen;
        for (; !rs->Eof(); rs->MoveNext())
            seen << rs->value(QStringLiteral("Id")).toInt();
        // On a mismatch the message gives the statement and how many records it saw.
        QVERIFY2(seen == ids,
                 qPrintable(statement + QStringLiteral(": ") + QString::number(seen.size())
                            + QStringLiteral(" records")));
    }
}

void TestRecordset::longFilters()
{
    // Far longer than a regular expression's stack allowed.
    const QString longKeyword = QStringLiteral("night sky ") + QString(30000, QLatin1Char('*'))
        + QStringLiteral(" o'clock");
    RecordsetHandle writer = open(Store::Keywords, kSelectKeywords);
    writer->AddNew();
    writer->setValue(QStringLiteral("Keyword"), longKeyword);
    writer->setValue(QStringLiteral("Description"), QStringLiteral("Long."));
    writer->Update();

    for (const QString &statement :
         {kSelectKeywords, QStringLiteral("SELECT DISTINCT * FROM tblKeywords")}) {
        RecordsetHandle rs = open(Store::Keywords, statement);
        // The upper-cased filter still finds the keyword, apostrophe doubled, in both forms.
        rs->setFilter(keywordFilter(longKeyword.toUpper()));
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("Keyword")).toString(), longKeyword);

        // A filter of 1,048,576 letters is accepted and matches nothing.
        rs->setFilter(keywordFilter(QString(1 << 20, QLatin1Char('z'))));
        QCOMPARE(rs->RecordCount(), 0);
    }

    // A message quotes only the head of what it was given.
    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    const QString unclosed = QStringLiteral("Keyword='") + QString(1 << 20, QLatin1Char('z'));
    QString error = errorOf([&] { rs->setFilter(unclosed); });
    // Only the head of the unclosed quote is quoted, and the whole message stays under 200
    // characters.
    QVERIFY2(error.startsWith(QStringLiteral("The filter \"Keyword='zzz")), qPrintable(error));
    QVERIFY2(error.size() < 200, qPrintable(QString::number(error.size())));
    error = errorOf(
        [&] { rs->setFilter(QString(1 << 20, QLatin1Char('F')) + QStringLiteral("=1")); });
    // An unknown field of a million letters gets a message that stays short; reading such a field
    // does too.
    QVERIFY2(error.startsWith(QStringLiteral("no such column: FFF")), qPrintable(error.left(100)));
    QVERIFY2(error.size() < 200, qPrintable(QString::number(error.size())));
    error = errorOf([&] { rs->value(QString(1 << 20, QLatin1Char('F'))); });
    QVERIFY2(error.size() < 200, qPrintable(QString::number(error.size())));
}

void TestRecordset::valuesKeepTheirTypes()
{
    // What a walk reads back is what was stored, type and all: NULL, integers of
    // any size, reals, a NUL inside a text, and a text larger than a block of rows.
    const QString longText = QString(3 << 20, QChar(0x263D)); // 9 MB of UTF-8
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Rows hold the 64-bit extremes, a real, a NULL Month, a zero, a text with NUL, a non-ASCII
    // text and the long text; a null QString goes in as text, not NULL.
    const QList<QVariantList> rows = {
        {qlonglong(std::numeric_limits<qint64>::max()), qlonglong(-5), 2.5, withNul, QString()},
        {qlonglong(std::numeric_limits<qint64>::min()), QVariant(), 0, QStringLiteral("Träume"),
         longText},
        {2024, 1, 1, QString(), QStringLiteral("after the long one")},
    };
    const QStringList fields
        = {QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("Day"),
           QStringLiteral("JournalName"), QStringLiteral("JournalText")};

    // Written into the empty journal, so the rows get Ids 1 to 3 and every statement, even the one
    // with no ORDER BY, is expected to walk them in that order.
    RecordsetHandle writer = open(Store::EmptyJournal, kSelectJournal);
    for (const QVariantList &row : rows) {
        writer->AddNew();
        for (int f = 0; f < fields.size(); ++f)
            writer->setValue(fields[f], row[f]);
        writer->Update();
    }

    for (const QString &statement :
         {QStringLiteral("SELECT * FROM tblDreams ORDER BY Id"),
          QStringLiteral("SELECT * FROM tblDreams"),
          QStringLiteral("SELECT DISTINCT * FROM tblDreams ORDER BY Id")}) {
        RecordsetHandle rs = open(Store::EmptyJournal, statement);
        QCOMPARE(rs->RecordCount(), rows.size());
        for (const QVariantList &row : rows) {
            for (int f = 0; f < fields.size(); ++f) {
                const QVariant stored = rs->value(fields[f]);
                const QVariant &given = row[f];
                // A null QString is excluded here, so it is checked as a text and must come back
                // as an empty QString.
                if (given.isNull() && given.typeId() != QMetaType::QString) {
                    QVERIFY2(stored.isNull(), qPrintable(fields[f]));
                    continue;
                }
                // 2.5 must come back as a real, and every text as a QString.
                if (given.typeId() == QMetaType::Double) {
                    QCOMPARE(stored.typeId(), int(QMetaType::Double));
                    QCOMPARE(stored.toDouble(), given.toDouble());
                } else if (given.typeId() == QMetaType::QString) {
                    QCOMPARE(stored.typeId(), int(QMetaType::QString));
                    QCOMPARE(stored.toString(), given.toString());
                } else {
                    // All other values, including the int 0 and 2024, come back as 64-bit
                    // integers.
                    QCOMPARE(stored.typeId(), int(QMetaType::LongLong));
                    QCOMPARE(stored.toLongLong(), given.toLongLong());
                }
            }
            rs->MoveNext();
        }
        QVERIFY(rs->Eof());
    }
}

void TestRecordset::sortedWalkWithScatteredIds()
{
    // Ids far apart, as after many deletions or an import that set them.
    {
        ConnectionHandle connection;
        ConnectDictionary(connection, storePath(Store::Keywords));
        // Written through the connection, past the recordset, with Ids far above and below the
        // others.
        connection->exec(
            QStringLiteral("INSERT INTO tblKeywords (Id, Keyword, Description) "
                           "VALUES (5000000, 'Aardvark', 'Far.'), (-3, 'zzz', 'Below.')"));
    }
    // Sorting by keyword with case ignored puts Aardvark first and zzz last, whatever their Ids.
    QStringList expected = keywordsInOrder();
    expected.prepend(QStringLiteral("Aardvark"));
    expected.append(QStringLiteral("zzz"));

    RecordsetHandle rs = open(Store::Keywords, kSelectKeywords);
    QStringList seen;
    QList<qlonglong> ids;
    for (; !rs->Eof(); rs->MoveNext()) {
        seen << rs->value(QStringLiteral("Keyword")).toString();
        ids << rs->value(QStringLiteral("Id")).toLongLong();
    }
    QCOMPARE(seen, expected);
    // The first Id is 5000000 and the last is -3, so the walk follows keyword order and not Id
    // order.
    QCOMPARE(ids.first(), 5000000);
    QCOMPARE(ids.last(), -3);

    // The far rows can be changed and deleted like any other.
    rs->MoveFirst();
    rs->setValue(QStringLiteral("Description"), QStringLiteral("Changed."));
    rs->Update();
    rs->setFilter(QStringLiteral("Id=-3"));
    rs->Delete();
    RecordsetHandle check = open(Store::Keywords, kSelectKeywords);
    // 7 + 2 - 1 = 8 records, and the fresh recordset's current record is Aardvark with its new
    // description.
    QCOMPARE(check->RecordCount(), 8);
    QCOMPARE(check->value(QStringLiteral("Description")).toString(), QStringLiteral("Changed."));
}

void TestRecordset::pageCacheLeftAsFound()
{
    // A whole-table read keeps the engine's page cache small while it runs, then
    // gives the connection its own setting back.
    ConnectionHandle connection;
    ConnectDictionary(connection, storePath(Store::Keywords));
    const auto cacheSize = [&] {
        Statement pragma(connection->handle(), QStringLiteral("PRAGMA cache_size"));
        pragma.step();
        return pragma.columnInt64(0);
    };
    // A negative cache_size counts kibibytes rather than pages; -2000 means opening set nothing.
    QCOMPARE(cacheSize(), -2000); // the engine's default: nothing set on open
    // A value of the connection's own, which each pass below must leave as it found it.
    connection->exec(QStringLiteral("PRAGMA cache_size = -1234"));
    // Both the sorted keyword statement and a plain whole-table select are read, filtered and
    // requeried before the setting is checked.
    for (const QString &statement :
         {kSelectKeywords, QStringLiteral("SELECT * FROM tblKeywords")}) {
        RecordsetHandle rs;
        QueryDictionary(rs, connection, statement);
        QCOMPARE(rs->RecordCount(), 7);
        rs->setFilter(QStringLiteral("Keyword='moon'"));
        QCOMPARE(rs->RecordCount(), 1);
        rs->setFilter(QString());
        rs->Requery();
        QCOMPARE(rs->RecordCount(), 7);
        QCOMPARE(cacheSize(), -1234);
    }
}

// Runs the tests with a core application only; the .moc include is needed for the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
