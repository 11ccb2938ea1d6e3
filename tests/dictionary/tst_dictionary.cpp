// Reading dream.dll without windows: every key in table order, and the store's
// errors passed out unchanged.
#include "data/store.h"
#include "dictionary/dictionary.h"
#include "support/storefixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lune;
using lune::storetool::SourceRow;

class TestDictionary : public QObject
{
    Q_OBJECT
private:
    // One temporary directory serves every test function, and each store written into it lasts
    // until the test object is destroyed, so a file name used again overwrites the earlier store.
    QTemporaryDir dir;

    // Writes the rows with storetool::writeDictionaryStore under the given name in dir, and
    // returns the full path for the dictionary calls that take an explicit path.
    QString makeStore(const QString &name, const std::vector<SourceRow> &rows)
    {
        const QString path = dir.filePath(name);
        storetool::writeDictionaryStore(path, rows);
        return path;
    }

private slots:
    // Every store path below lies in dir, so nothing can run if the directory could not be made.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Some test functions point the program folder at a local QTemporaryDir that is removed when
    // they return; resetting here keeps later functions from reading a vanished folder.
    void cleanup() { data::setProgramFolder(QString()); }

    void everyKeyInTableOrder_data()
    {
        QTest::addColumn<QStringList>("stored");

        QStringList fixture;
        // Keys come in the fixture's stored order, so comparing against this list checks that
        // allKeys does not sort.
        for (const SourceRow &row : fixtures::dictionaryRows())
            fixture << row.first;
        QTest::newRow("fixture, not alphabetical") << fixture;
        // Neither sorted nor folded together: a key stored twice, or in two
        // cases, is listed each time.
        QTest::newRow("repeats and cases") << QStringList {
            QStringLiteral("Snake"), QStringLiteral("flying"), QStringLiteral("Snake"),
            QStringLiteral("SNAKE"), QStringLiteral("apple")};
        // Blanks at either end and accented letters must come back exactly, so allKeys neither
        // trims nor folds.
        QTest::newRow("blanks and accents kept") << QStringList {
            QStringLiteral(" fly "), QStringLiteral("Rêve"), QStringLiteral("water lily")};
        // An empty table gives an empty list, not an error.
        QTest::newRow("empty table") << QStringList {};
    }
    void everyKeyInTableOrder()
    {
        QFETCH(QStringList, stored);
        std::vector<SourceRow> rows;
        // Line numbers start at 1 and give each record its own link, so a key stored twice is
        // still two distinct records.
        int line = 0;
        for (const QString &key : stored)
            rows.push_back(
                {key, QStringLiteral("https://example.org/") + QString::number(++line), line});
        // Each data row gets its own file named after its tag, for example "empty table.dll".
        const QString path = makeStore(QStringLiteral("%1.dll").arg(QTest::currentDataTag()), rows);

        // With an explicit path, allKeys reads that file instead of the program folder.
        QCOMPARE(dictionary::allKeys(path), stored);
    }

    void removeWildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Every asterisk is dropped wherever it stands and all other characters stay: "*fl*y"
        // becomes "fly".
        QTest::newRow("inside and around") << "*fl*y"
                                           << "fly";
        QTest::newRow("only asterisks") << "***"
                                        << "";
        QTest::newRow("none") << "Dream"
                              << "Dream";
        // Blanks are not trimmed, so " *fly " becomes " fly ".
        QTest::newRow("blanks kept") << " *fly "
                                     << " fly ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void removeWildcards()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(dictionary::RemoveWildcards(pattern), expected);
    }

    // The search over a table with repeats, cases, blanks and an empty key.
    void searchKeys_data()
    {
        QTest::addColumn<bool>("wildcard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("pending"); // "-": PendingLink left alone

        // Exact mode matches a case-insensitive prefix and lists hits in table order with repeats:
        // "fl" finds Flying, flowers, FLY and Flying, but not " fly away", whose leading blank is
        // part of the key.
        QTest::newRow("exact prefix, any case")
            << false << "fl" << QStringList {"Flying", "flowers", "FLY", "Flying"} << "-";
        // The trailing blank is trimmed first, so the prefix is "fly" and "flowers" drops out.
        QTest::newRow("exact trims trailing blank")
            << false << "fly " << QStringList {"Flying", "FLY", "Flying"} << "-";
        QTest::newRow("exact trims leading blank")
            << false << "  FLY" << QStringList {"Flying", "FLY", "Flying"} << "-";
        QTest::newRow("exact whole key")
            << false << "snake" << QStringList {"Snake", "snake"} << "-";
        // A text longer than any key is a prefix of none of them.
        QTest::newRow("exact longer than keys") << false << "flyingfish" << QStringList {} << "-";
        // In exact mode the asterisk is an ordinary character, and no key starts with "fl*".
        QTest::newRow("exact asterisk is a character") << false << "fl*" << QStringList {} << "-";
        // Blanks trim to an empty prefix, and an empty prefix matches every key, the empty one
        // included.
        QTest::newRow("exact empty lists every key")
            << false << "   "
            << QStringList {"Flying", "flowers", "Snake",     "snake", " fly away",
                            "",       "FLY",     "Ice cream", "Flying"}
            << "-";
        // Wildcard mode removes asterisks, lower-cases the rest, stores it in PendingLink, then
        // lists keys that contain it anywhere, ignoring case: "*ream*" becomes "ream" and finds
        // only "Ice cream".
        QTest::newRow("wildcard contains")
            << true << "*ream*" << QStringList {"Ice cream"} << "ream";
        QTest::newRow("wildcard asterisk removed")
            << true << "f*ly" << QStringList {"Flying", " fly away", "FLY", "Flying"} << "fly";
        // The asterisk is removed, not treated as a run of any characters: "d*m" becomes "dm",
        // which no key contains.
        QTest::newRow("wildcard d*m") << true << "d*m" << QStringList {} << "dm";
        // "*" leaves an empty pattern that sets PendingLink to empty text, and the empty key is
        // left out here, while exact mode lists it.
        QTest::newRow("wildcard single asterisk: non-empty keys")
            << true << "*" << QStringList {"Flying",    "flowers", "Snake",     "snake",
                                           " fly away", "FLY",     "Ice cream", "Flying"}
            << "";
        // Wildcard mode keeps the leading blank, so " fly" matches only " fly away".
        QTest::newRow("wildcard leading blank kept")
            << true << " fly" << QStringList {" fly away"} << " fly";
        // The pattern is lower-cased before it is stored in PendingLink: "SNA" becomes "sna".
        QTest::newRow("wildcard lower-cases the pattern")
            << true << "SNA" << QStringList {"Snake", "snake"} << "sna";
        QTest::newRow("wildcard nothing") << true << "zzz" << QStringList {} << "zzz";
    }
    void searchKeys()
    {
        QFETCH(bool, wildcard);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, pending);
        // Nine records: Flying twice, Snake in two cases, a key with a leading blank and an empty
        // key.
        const QStringList stored {"Flying", "flowers", "Snake",     "snake", " fly away",
                                  "",       "FLY",     "Ice cream", "Flying"};
        std::vector<SourceRow> rows;
        int line = 0;
        for (const QString &key : stored)
            rows.push_back(
                {key, QStringLiteral("https://example.org/") + QString::number(++line), line});
        // Every data row writes the same file name with the same rows.
        const QString path = makeStore(QStringLiteral("search.dll"), rows);

        // PendingLink is assigned through, so it hands out writable shared state; presetting it
        // shows whether a search wrote to it.
        dictionary::PendingLink() = QStringLiteral("untouched");
        const auto mode
            = wildcard ? dictionary::SearchMode::Wildcard : dictionary::SearchMode::Exact;
        QCOMPARE(dictionary::SearchKeys(mode, text, path), expected);
        // "-" rows are exact searches, which must leave the preset value in place.
        QCOMPARE(dictionary::PendingLink(), pending == "-" ? QStringLiteral("untouched") : pending);
        // PendingLink outlives this function, so it is cleared to keep it from reaching later
        // tests.
        dictionary::PendingLink().clear();
    }

    void lookupTakesTheFirstRecord_data()
    {
        QTest::addColumn<QString>("lowerKey");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of two cases wins") << "snake"
                                                 << "https://example.org/upper";
        QTest::newRow("stored twice: first") << "moon"
                                             << "https://example.org/moon1";
        QTest::newRow("link kept exactly") << "flying"
                                           << "HTTPS://Example.org/Flying Page";
        // With no matching record, the text passed in comes back unchanged.
        QTest::newRow("no record keeps the text") << "zebra"
                                                  << "zebra";
        // The lookup does not trim, so " moon" matches no key and is returned as it is.
        QTest::newRow("not trimmed here") << " moon"
                                          << " moon";
    }
    void lookupTakesTheFirstRecord()
    {
        QFETCH(QString, lowerKey);
        QFETCH(QString, expected);
        const QString path = makeStore(QStringLiteral("lookup.dll"),
                                       {{"Snake", "https://example.org/upper", 1},
                                        {"snake", "https://example.org/lower", 2},
                                        {"Moon", "https://example.org/moon1", 3},
                                        {"Moon", "https://example.org/moon2", 4},
                                        {"Flying", "HTTPS://Example.org/Flying Page", 5}});
        QCOMPARE(dictionary::lookupLink(lowerKey, lowerKey, path), expected);
    }

    // Null fields read as empty text: listed, matched and looked up, never a crash.
    void nullFieldsAreEmptyText()
    {
        const QString path
            = makeStore(QStringLiteral("nulls.dll"), {{"Snake", "https://example.org/snake", 1}});
        {
            // The handle lives only in this block, so it is released before the reads below open
            // the same file.
            data::ConnectionHandle connection;
            data::ConnectDictionary(connection, path);
            // Raw inserts put a record with a NULL key and one with a NULL link after the fixture
            // row.
            connection->exec(QStringLiteral(
                "INSERT INTO dreams (Key, Link) VALUES (NULL, 'https://example.org/none')"));
            connection->exec(
                QStringLiteral("INSERT INTO dreams (Key, Link) VALUES ('Moon', NULL)"));
        }
        // The NULL key is listed as empty text in its table place.
        QCOMPARE(dictionary::allKeys(path), (QStringList {"Snake", "", "Moon"}));
        QCOMPARE(dictionary::SearchKeys(dictionary::SearchMode::Exact, "", path),
                 (QStringList {"Snake", "", "Moon"}));
        // The wildcard "*" leaves out the NULL key, as it does a stored empty key.
        QCOMPARE(dictionary::SearchKeys(dictionary::SearchMode::Wildcard, "*", path),
                 (QStringList {"Snake", "Moon"}));
        // A found record with a NULL link gives empty text, not the fallback "moon", so it stays
        // distinct from no record.
        QCOMPARE(dictionary::lookupLink("moon", "moon", path), QString(""));
        // An empty key matches the record whose key is NULL and returns its link.
        QCOMPARE(dictionary::lookupLink("", "x", path), QStringLiteral("https://example.org/none"));
        // The wildcard search above wrote to PendingLink.
        dictionary::PendingLink().clear();
    }

    void readsDreamDllInTheProgramFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The store is named data::kDictionaryFile in the folder, so allKeys with no path finds it
        // through the program folder.
        fixtures::makeDictionary(folder.filePath(data::kDictionaryFile));
        data::setProgramFolder(folder.path());

        // Zebra comes before apple, as stored, so no sorting happens on this path either.
        QCOMPARE(dictionary::allKeys(),
                 (QStringList {QStringLiteral("Zebra"), QStringLiteral("apple"),
                               QStringLiteral("Moon")}));
    }

    void storeErrorsPassOut_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("description");
        // A null content writes no file; the expected text is SQLite's own message for a file it
        // cannot open.
        QTest::newRow("missing") << QString() << QStringLiteral("unable to open");
        QTest::newRow("not a store") << QStringLiteral("plain text, not a store")
                                     << QStringLiteral("file is not a database");
    }
    void storeErrorsPassOut()
    {
        QFETCH(QString, content);
        QFETCH(QString, description);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(data::kDictionaryFile);
        // A null QString means no file, while any text, even empty, would create one.
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        data::setProgramFolder(folder.path());
        // allKeys must throw data::DbError rather than return a list; reaching QFAIL means it
        // returned.
        try {
            dictionary::allKeys();
            QFAIL("no error for a store that cannot be read");
        } catch (const data::DbError &e) {
            // The store's message must reach the caller inside what().
            QVERIFY2(QString::fromUtf8(e.what()).contains(description), e.what());
        }
        // Reading never creates or changes the store.
        QCOMPARE(QFile::exists(path), !content.isNull());
    }
};

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
