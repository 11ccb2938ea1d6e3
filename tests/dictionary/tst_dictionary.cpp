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
    QTemporaryDir dir;

    QString makeStore(const QString &name, const std::vector<SourceRow> &rows)
    {
        const QString path = dir.filePath(name);
        storetool::writeDictionaryStore(path, rows);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void cleanup() { data::setProgramFolder(QString()); }

    void everyKeyInTableOrder_data()
    {
        QTest::addColumn<QStringList>("stored");

        QStringList fixture;
        for (const SourceRow &row : fixtures::dictionaryRows())
            fixture << row.first;
        QTest::newRow("fixture, not alphabetical") << fixture;
        // Neither sorted nor folded together: a key stored twice, or in two
        // cases, is listed each time.
        QTest::newRow("repeats and cases")
            << QStringList{QStringLiteral("Snake"), QStringLiteral("flying"), QStringLiteral("Snake"),
                           QStringLiteral("SNAKE"), QStringLiteral("apple")};
        QTest::newRow("blanks and accents kept")
            << QStringList{QStringLiteral(" fly "), QStringLiteral("Rêve"), QStringLiteral("water lily")};
        QTest::newRow("empty table") << QStringList{};
    }
    void everyKeyInTableOrder()
    {
        QFETCH(QStringList, stored);
        std::vector<SourceRow> rows;
        int line = 0;
        for (const QString &key : stored)
            rows.push_back({key, QStringLiteral("https://example.org/") + QString::number(++line), line});
        const QString path = makeStore(QStringLiteral("%1.dll").arg(QTest::currentDataTag()), rows);

        QCOMPARE(dictionary::allKeys(path), stored);
    }

    void readsDreamDllInTheProgramFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        fixtures::makeDictionary(folder.filePath(data::kDictionaryFile));
        data::setProgramFolder(folder.path());

        QCOMPARE(dictionary::allKeys(),
                 (QStringList{QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Moon")}));
    }

    void storeErrorsPassOut_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("description");
        QTest::newRow("missing") << QString() << QStringLiteral("unable to open");
        QTest::newRow("not a store") << QStringLiteral("plain text, not a store")
                                     << QStringLiteral("file is encrypted or is not a database");
    }
    void storeErrorsPassOut()
    {
        QFETCH(QString, content);
        QFETCH(QString, description);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(data::kDictionaryFile);
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        data::setProgramFolder(folder.path());
        try {
            dictionary::allKeys();
            QFAIL("no error for a store that cannot be read");
        } catch (const data::DbError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(description), e.what());
        }
        // Reading never creates or changes the store.
        QCOMPARE(QFile::exists(path), !content.isNull());
    }
};

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
