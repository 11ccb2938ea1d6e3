// Connections: opening stores, the connection string, failures, handle lifetimes.

#include "support/storefixtures.h"

#include "data/keying.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace lune::data;

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keyDerivation();
    void connectionStringText_data();
    void connectionStringText();
    void connectFailures_data();
    void connectFailures();
    void failedConnectEmptiesHandle();
    void interpretationRemovesQuotes_data();
    void interpretationRemovesQuotes();
    void dictionaryKeepsQuotes();
    void recordsetKeepsConnectionAlive();
    void failedQueryEmptiesHandle();
    void programWideRecordsets();
    void programWideRecordsetMissingStore();
    void storePaths();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    static QString expectedConnectionString(const QString& path)
    {
        return QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=")
            + path;
    }

    QTemporaryDir dir_;
};

void TestConnection::initTestCase()
{
    QVERIFY(dir_.isValid());
    fixtures::makeDictionary(path(QStringLiteral("dream.dll")));
    fixtures::makeKeywords(path(QStringLiteral("keywords.dll")));
    fixtures::makeJournal(path(QStringLiteral("Dreams.dll")));
}

void TestConnection::cleanup()
{
    ResetProgramRecordsets();
    setProgramFolder(QString());
}

void TestConnection::keyDerivation()
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, "passwd" / "salt", 1 iteration.
    QCOMPARE(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
             QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                        "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // RFC 7914, section 11: "Password" / "NaCl", 80000 iterations.
    QCOMPARE(pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
             QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                        "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));

    const QByteArray key = storeKey(kStorePassword);
    QCOMPARE(key.size(), 32);
    QCOMPARE(storeKey(kStorePassword), key);
    QVERIFY(storeKey(QStringLiteral("another password")) != key);
}

void TestConnection::connectionStringText_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << QStringLiteral("dream.dll");
    QTest::newRow("blank in folder") << QStringLiteral("my dreams/dream.dll");
    QTest::newRow("semicolon in folder") << QStringLiteral("a;b/dream.dll");
    QTest::newRow("non-ASCII folder") << QStringLiteral("Träume/dream.dll");
}

void TestConnection::connectionStringText()
{
    QFETCH(QString, file);
    const QString target = path(file);
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    if (!QFileInfo::exists(target))
        QVERIFY(QFile::copy(path(QStringLiteral("dream.dll")), target));

    ConnectionHandle connection;
    ConnectDictionary(connection, target);
    QVERIFY(connection);
    QCOMPARE(connection->connectionString(), expectedConnectionString(target));
    QCOMPARE(connection->path(), target);

    // The file named in the string is the one opened.
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    QCOMPARE(recordset->RecordCount(), 3);
}

void TestConnection::connectFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // written first unless empty; "/": a folder
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << QStringLiteral("absent.dll") << QByteArray()
                                  << QStringLiteral("unable to open database file");
    QTest::newRow("missing folder") << QStringLiteral("nowhere/absent.dll") << QByteArray()
                                    << QStringLiteral("unable to open database file");
    QTest::newRow("empty path") << QString() << QByteArray()
                                << QStringLiteral("unable to open database file");
    QTest::newRow("text file") << QStringLiteral("notes.dll")
                               << QByteArray("Just some notes, not a store at all.\n").repeated(100)
                               << QStringLiteral("file is encrypted or is not a database");
    QTest::newRow("folder") << QStringLiteral("folder.dll") << QByteArray("/")
                            << QStringLiteral("unable to open database file");
    QTest::newRow("plain SQLite file") << QStringLiteral("plain.dll")
                                       << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')
                                       << QStringLiteral("file is encrypted or is not a database");
}

void TestConnection::connectFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const QString target = file.isEmpty() ? QString() : path(file);
    const bool folder = content == "/";
    if (folder) {
        QVERIFY(QDir().mkpath(target));
    } else if (!content.isEmpty()) {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    ConnectionHandle connection;
    try {
        ConnectDictionary(connection, target);
        QFAIL("the connection opened");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(!connection);

    if (folder) {
        QVERIFY(QFileInfo(target).isDir());
    } else if (content.isEmpty()) {
        QVERIFY2(target.isEmpty() || !QFileInfo::exists(target), "a store was created");
    } else {
        QFile in(target);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), content);  // left as it was
    }
}

void TestConnection::failedConnectEmptiesHandle()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    const std::weak_ptr<Connection> first = connection;

    // A store keyed with another password.
    const QString other = path(QStringLiteral("other-password.dll"));
    {
        lune::storetool::NewStore store(other, QStringLiteral("not the store password"));
        store.exec(QStringLiteral("CREATE TABLE dreams (Key TEXT, Link TEXT)"));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectDictionary(connection, other));
    QVERIFY(!connection);
    QVERIFY(first.expired());  // the old store was released, not left in use

    try {
        Connection direct(Connection::makeConnectionString(path(QStringLiteral("dream.dll")),
                                                           QStringLiteral("wrong")));
        QFAIL("opened with a wrong password");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("file is encrypted or is not a database"));
    }
}

void TestConnection::interpretationRemovesQuotes_data()
{
    QTest::addColumn<QString>("given");
    const QString store = path(QStringLiteral("dream.dll"));
    QTest::newRow("quoted") << QLatin1Char('"') + store + QLatin1Char('"');
    QTest::newRow("trailing quote") << store + QLatin1Char('"');
    QTest::newRow("quotes inside") << store.left(5) + QStringLiteral("\"\"") + store.mid(5);
    QTest::newRow("no quotes") << store;
}

void TestConnection::interpretationRemovesQuotes()
{
    QFETCH(QString, given);
    const QString clean = path(QStringLiteral("dream.dll"));

    ConnectionHandle connection;
    QString variable = given;
    ConnectInterpretation(connection, variable);
    QCOMPARE(variable, clean);
    QCOMPARE(connection->connectionString(), expectedConnectionString(clean));

    // Cleaned even when the open fails.
    QString missing = QStringLiteral("\"") + path(QStringLiteral("gone.udj")) + QStringLiteral("\"");
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectInterpretation(connection, missing));
    QCOMPARE(missing, path(QStringLiteral("gone.udj")));
}

void TestConnection::dictionaryKeepsQuotes()
{
    // A file whose name really holds a quote opens as named.
    const QString quotedName = path(QStringLiteral("say \"dream\".dll"));
    QVERIFY(QFile::copy(path(QStringLiteral("dream.dll")), quotedName));
    ConnectionHandle connection;
    ConnectDictionary(connection, quotedName);
    QCOMPARE(connection->connectionString(), expectedConnectionString(quotedName));

    const QString quoted = QLatin1Char('"') + path(QStringLiteral("dream.dll")) + QLatin1Char('"');
    try {
        ConnectDictionary(connection, quoted);
        QFAIL("quotes were removed");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
    }
}

void TestConnection::recordsetKeepsConnectionAlive()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    const std::weak_ptr<Connection> weak = connection;

    connection.reset();
    QVERIFY(!weak.expired());
    recordset->Requery();
    QCOMPARE(recordset->RecordCount(), 3);
    QCOMPARE(recordset->value(QStringLiteral("Key")).toString(), QStringLiteral("Zebra"));

    RecordsetHandle second = recordset;  // handles are shared
    recordset.reset();
    QVERIFY(!weak.expired());
    second.reset();
    QVERIFY(weak.expired());
}

void TestConnection::failedQueryEmptiesHandle()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    QVERIFY_THROWS_EXCEPTION(DbError, QueryDictionary(recordset, connection, QStringLiteral("SELECT * FROM nope")));
    QVERIFY(!recordset);

    ConnectionHandle none;
    QVERIFY_THROWS_EXCEPTION(DbError, QueryInterpretation(recordset, none, kSelectDictionary));
    QVERIFY(!recordset);
}

void TestConnection::programWideRecordsets()
{
    setProgramFolder(dir_.path());
    RecordsetHandle& keywords = KeywordRecordset();
    QVERIFY(keywords);
    QCOMPARE(&KeywordRecordset(), &keywords);  // one program-wide handle
    QCOMPARE(keywords->statement(), kSelectKeywords);
    QCOMPARE(keywords->connection()->path(), path(QStringLiteral("keywords.dll")));
    QCOMPARE(keywords->RecordCount(), int(fixtures::keywordRows().size()));
    QCOMPARE(keywords->value(QStringLiteral("Keyword")).toString(), QStringLiteral("apple"));

    RecordsetHandle& journal = JournalRecordset();
    QCOMPARE(&JournalRecordset(), &journal);
    QCOMPARE(journal->statement(), kSelectJournal);
    QCOMPARE(journal->RecordCount(), int(fixtures::journalRows().size()));
    QCOMPARE(journal->value(QStringLiteral("JournalName")).toString(), QStringLiteral("The locked door"));

    const std::weak_ptr<Recordset> weak = keywords;
    ResetProgramRecordsets();
    QVERIFY(weak.expired());
    QVERIFY(KeywordRecordset());  // opened again on next use
}

void TestConnection::programWideRecordsetMissingStore()
{
    QTemporaryDir empty;
    setProgramFolder(empty.path());
    try {
        KeywordRecordset();
        QFAIL("opened a missing store");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
    }
    QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("keywords.dll"))));
    QVERIFY_THROWS_EXCEPTION(DbError, JournalRecordset());
    QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("Dreams.dll"))));
}

void TestConnection::storePaths()
{
    QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
    QCOMPARE(StorePath(kDictionaryFile), QCoreApplication::applicationDirPath() + QStringLiteral("/dream.dll"));
    setProgramFolder(QStringLiteral("/opt/lune"));
    QCOMPARE(StorePath(kJournalFile), QStringLiteral("/opt/lune/Dreams.dll"));
    QCOMPARE(StorePath(kKeywordsFile), QStringLiteral("/opt/lune/keywords.dll"));
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
