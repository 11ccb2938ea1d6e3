// Connections: opening stores, the connection string, failures, handle lifetimes.

#include "support/storefixtures.h"

#include "data/keying.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lune::data;

// Qt Test fixture for opening stores: Qt Test runs the private slots as tests in the order they
// are declared, and each slot ending in _data supplies the rows for the slot of the same name
// without it. All tests share the stores built once in a temporary folder.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test and builds the three stores every later test opens.
    void initTestCase();
    // Runs after every test, so no test sees another's program folder, shared recordsets or
    // current folder.
    void cleanup();

    void keyDerivation_data();
    void keyDerivation();
    void storeKeyKeepsItsBytes();
    void connectionStringText_data();
    void connectionStringText();
    void foldersNamedLikeParameters_data();
    void foldersNamedLikeParameters();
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
    void errorTexts_data();
    void errorTexts();
    void writeWaitsForABriefRead();

private:
    // Joins a bare file name onto the temporary folder, so every store a test names lives there.
    QString path(const QString &name) const { return dir_.filePath(name); }

    // The folder and all stores in it are removed when the fixture object is destroyed.
    QTemporaryDir dir_;
    // Captured when the fixture is constructed, before any test changes the current folder, so
    // cleanup can put it back.
    QString startFolder_ = QDir::currentPath();
};

void TestConnection::initTestCase()
{
    // A failing check here stops the whole run, since no test can work without the folder.
    QVERIFY(dir_.isValid());
    // These names are the ones StorePath builds for the dictionary, keywords and journal
    // constants, so pointing the program folder here finds them.
    fixtures::makeDictionary(path(QStringLiteral("dream.dll")));
    fixtures::makeKeywords(path(QStringLiteral("keywords.dll")));
    fixtures::makeJournal(path(QStringLiteral("Dreams.dll")));
}

void TestConnection::cleanup()
{
    // Drops the program-wide keyword and journal recordsets, so the next test opens them again
    // from its own program folder.
    ResetProgramRecordsets();
    // An empty folder puts the program folder back to its default; storePaths relies on this and
    // expects the application's folder.
    setProgramFolder(QString());
    // foldersNamedLikeParameters resolves relative store names against the current folder, so it
    // must not leak into later tests.
    QDir::setCurrent(startFolder_);
}

void TestConnection::keyDerivation_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    // Given as hex; the test asks for half as many bytes as there are hex digits.
    QTest::addColumn<QByteArray>("expected"); // hex

    // RFC 7914, section 11.
    QTest::newRow("RFC 7914, 1 iteration")
        << QByteArray("passwd") << QByteArray("salt") << 1
        << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                      "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    QTest::newRow("RFC 7914, 80000 iterations")
        << QByteArray("Password") << QByteArray("NaCl") << 80000
        << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                      "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // The RFC 6070 inputs with HMAC-SHA256, as published alongside it.
    QTest::newRow("RFC 6070 inputs, 4096 iterations")
        << QByteArray("password") << QByteArray("salt") << 4096
        << QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    QTest::newRow("RFC 6070 inputs, long password and salt")
        << QByteArray("passwordPASSWORDpassword")
        << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
        << QByteArray(
               "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
    // The explicit lengths 9 and 5 keep the NUL bytes; built from a plain C string, each would
    // stop at its first NUL.
    QTest::newRow("RFC 6070 inputs, NUL inside")
        << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
        << QByteArray("89b69d0516f829893c696226650a8687");
}

void TestConnection::keyDerivation()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, expected);
    // The output length comes from the expected value: 128 hex digits ask for 64 bytes, 64 digits
    // for 32. Comparing in hex makes a mismatch readable.
    QCOMPARE(pbkdf2Sha256(password, salt, iterations, int(expected.size() / 2)).toHex(), expected);
}

void TestConnection::storeKeyKeepsItsBytes()
{
    // The key every existing store is encrypted with: it must never change.
    QCOMPARE(storeKey(kStorePassword).toHex(),
             QByteArray("ee2a575749849b2c9f291fa8b594e96a61dbe125e38f9fefbcfe0f06e1ddee78"));
    QCOMPARE(storeKey(QStringLiteral("another password")).toHex(),
             QByteArray("3ef528a64cfee6e7e929b8096b388e6fdeea4dba12b894b858844cfe66d95615"));
    // A non-ASCII password checks that the text is turned into bytes the same way every time.
    QCOMPARE(storeKey(QStringLiteral("Träume")).toHex(),
             QByteArray("fe4221aa74784011170ce1359a58468d5b55497ea29124bee6fb8a77f3c25b7c"));
    // Zero iterations is rejected with a DbError rather than yielding a key.
    QVERIFY_THROWS_EXCEPTION(DbError, pbkdf2Sha256("p", "s", 0, 32));
}

void TestConnection::connectionStringText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    QTest::newRow("store password")
        << QStringLiteral("/x/y") << QStringLiteral("Vk8Wq2Ln5Rd7Tz3Hm6")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=/x/y");
    // The path goes in unescaped and last, after DBQ=, so text such as ";PWD=old" inside it stays
    // part of the path rather than becoming a parameter.
    QTest::newRow("semicolons and equals in the path")
        << QStringLiteral("/a;PWD=old/v;x=2/dream.dll") << QStringLiteral("pw")
        << QStringLiteral(
               "DRIVER=Microsoft Access Driver (*.mdb);UID=;PWD=pw;DBQ=/a;PWD=old/v;x=2/dream.dll");
    // Even with an empty path and password, all four keys are written, each with an empty value.
    QTest::newRow("empty") << QString() << QString()
                           << QStringLiteral(
                                  "DRIVER=Microsoft Access Driver (*.mdb);UID=;PWD=;DBQ=");
}

void TestConnection::connectionStringText()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QCOMPARE(Connection::makeConnectionString(path, password), expected);
}

void TestConnection::foldersNamedLikeParameters_data()
{
    // Each name is relative, so the store opens through the current folder.
    QTest::addColumn<QString>("file"); // in the test folder, which becomes the current one
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("dream.dll")
                           << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                                             "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=dream.dll");
    QTest::newRow("blank in folder")
        << QStringLiteral("my dreams/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=my dreams/dream.dll");
    QTest::newRow("semicolon in folder")
        << QStringLiteral("a;b/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=a;b/dream.dll");
    QTest::newRow("folder like a parameter")
        << QStringLiteral("v;x=2/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=v;x=2/dream.dll");
    QTest::newRow("folder holding a password")
        << QStringLiteral("a;PWD=old/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=a;PWD=old/dream.dll");
    QTest::newRow("folder holding a store name")
        << QStringLiteral("x;DBQ=/nowhere.dll/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=x;DBQ=/nowhere.dll/dream.dll");
    QTest::newRow("non-ASCII folder")
        << QStringLiteral("Träume/dream.dll")
        << QStringLiteral("DRIVER=Microsoft Access Driver (*.mdb);UID=;"
                          "PWD=Vk8Wq2Ln5Rd7Tz3Hm6;DBQ=Träume/dream.dll");
}

void TestConnection::foldersNamedLikeParameters()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);

    const QString target = path(file);
    // Builds whatever subfolders the name holds, such as "a;b" for the semicolon row.
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    // QFile::copy does not overwrite, and the plain row names the dictionary itself, so copying
    // happens only when the target is new.
    if (!QFileInfo::exists(target))
        QVERIFY(QFile::copy(path(QStringLiteral("dream.dll")), target));
    // Makes the temporary folder current, so the relative name given to ConnectDictionary resolves
    // inside it.
    QVERIFY(QDir::setCurrent(dir_.path()));

    ConnectionHandle connection;
    // The connection keeps the path exactly as given, still relative, as the comparison two lines
    // down checks.
    ConnectDictionary(connection, file);
    QVERIFY(connection);
    QCOMPARE(Connection::makeConnectionString(connection->path(), kStorePassword), expected);
    QCOMPARE(connection->path(), file);

    // The file named is the one opened, and so is the one in such a program folder.
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    // The fixture dictionary holds three rows; counting them shows the real dictionary copy was
    // opened and not an empty new file.
    QCOMPARE(recordset->RecordCount(), 3);

    QDir::setCurrent(startFolder_);
    // With the program folder set to the copy's folder, StorePath yields that copy's absolute
    // path, however oddly the folder is named.
    setProgramFolder(QFileInfo(target).absolutePath());
    ConnectDictionary(connection, StorePath(kDictionaryFile));
    QCOMPARE(connection->path(), target);
    QueryDictionary(recordset, connection, kSelectDictionary);
    QCOMPARE(recordset->value(QStringLiteral("Key")).toString(), QStringLiteral("Zebra"));
}

void TestConnection::connectFailures_data()
{
    QTest::addColumn<QString>("file");
    // An empty value means nothing is written beforehand, so the file is missing.
    QTest::addColumn<QByteArray>("content"); // written first unless empty; "/": a folder
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << QStringLiteral("absent.dll") << QByteArray()
                                  << QStringLiteral("unable to open database file");
    QTest::newRow("missing folder") << QStringLiteral("nowhere/absent.dll") << QByteArray()
                                    << QStringLiteral("unable to open database file");
    QTest::newRow("empty path") << QString() << QByteArray()
                                << QStringLiteral("unable to open database file");
    QTest::newRow("text file") << QStringLiteral("notes.dll")
                               << QByteArray("Just some notes, not a store at all.\n").repeated(100)
                               << QStringLiteral("file is not a database");
    QTest::newRow("folder") << QStringLiteral("folder.dll") << QByteArray("/")
                            << QStringLiteral("unable to open database file");
    QTest::newRow("plain SQLite file")
        << QStringLiteral("plain.dll")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')
        << QStringLiteral("file is not a database");
}

void TestConnection::connectFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // An empty name stays an empty path instead of becoming the temporary folder itself.
    const QString target = file.isEmpty() ? QString() : path(file);
    const bool folder = content == "/";
    if (folder) {
        QVERIFY(QDir().mkpath(target));
    } else if (!content.isEmpty()) {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file is closed and flushed when out leaves this block, before the connect attempt
        // reads it.
        out.write(content);
    }

    ConnectionHandle connection;
    try {
        ConnectDictionary(connection, target);
        // Reached only if no DbError was thrown.
        QFAIL("the connection opened");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), message);
        // What a user is shown names the file.
        QCOMPARE(e.store(), target);
        // The shown text is the engine message, a newline, then the store path; with no path there
        // is nothing to add, so it is the message alone.
        QCOMPARE(QString::fromUtf8(e.what()),
                 target.isEmpty() ? message : message + QLatin1Char('\n') + target);
    }
    // A failed connect leaves the handle empty instead of half-open.
    QVERIFY(!connection);

    if (folder) {
        QVERIFY(QFileInfo(target).isDir());
    } else if (content.isEmpty()) {
        // A missing store must not be created as an empty file by the failed open.
        QVERIFY2(target.isEmpty() || !QFileInfo::exists(target), "a store was created");
    } else {
        QFile in(target);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // A file that is not a store is left byte for byte as it was.
        QCOMPARE(in.readAll(), content); // left as it was
    }
}

void TestConnection::failedConnectEmptiesHandle()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    // Watches the first connection without keeping it alive, so its release can be checked later.
    const std::weak_ptr<Connection> first = connection;

    // A store keyed with another password.
    const QString other = path(QStringLiteral("other-password.dll"));
    {
        // The new store lives only inside this block and is closed before the connect below opens
        // it.
        lune::storetool::NewStore store(other, QStringLiteral("not the store password"));
        store.exec(QStringLiteral("CREATE TABLE dreams (Key TEXT, Link TEXT)"));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectDictionary(connection, other));
    QVERIFY(!connection);
    // Replacing the handle's contents released the earlier connection even though the new connect
    // failed.
    QVERIFY(first.expired()); // the old store was released, not left in use

    try {
        // The constructor itself throws on a wrong password, reporting it just as it reports a
        // file that is not a store.
        Connection direct(path(QStringLiteral("dream.dll")), QStringLiteral("wrong"));
        QFAIL("opened with a wrong password");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("file is not a database"));
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("file is not a database\n") + path(QStringLiteral("dream.dll")));
    }
}

void TestConnection::interpretationRemovesQuotes_data()
{
    QTest::addColumn<QString>("given");
    const QString store = path(QStringLiteral("dream.dll"));
    QTest::newRow("quoted") << QLatin1Char('"') + store + QLatin1Char('"');
    QTest::newRow("trailing quote") << store + QLatin1Char('"');
    // Puts two quotes after the fifth character, inside the path.
    QTest::newRow("quotes inside") << store.left(5) + QStringLiteral("\"\"") + store.mid(5);
    QTest::newRow("no quotes") << store;
}

void TestConnection::interpretationRemovesQuotes()
{
    QFETCH(QString, given);
    const QString clean = path(QStringLiteral("dream.dll"));

    ConnectionHandle connection;
    // ConnectInterpretation takes the path by reference and writes the quote-free form back into
    // it.
    QString variable = given;
    ConnectInterpretation(connection, variable);
    QCOMPARE(variable, clean);
    QCOMPARE(connection->path(), clean);

    // Cleaned even when the open fails.
    QString missing
        = QStringLiteral("\"") + path(QStringLiteral("gone.udj")) + QStringLiteral("\"");
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectInterpretation(connection, missing));
    // The quotes are removed from the caller's string before the open is tried, so the caller
    // keeps the cleaned path even after the failure.
    QCOMPARE(missing, path(QStringLiteral("gone.udj")));
}

void TestConnection::dictionaryKeepsQuotes()
{
    // A file whose name really holds a quote opens as named.
    const QString quotedName = path(QStringLiteral("say \"dream\".dll"));
    QVERIFY(QFile::copy(path(QStringLiteral("dream.dll")), quotedName));
    ConnectionHandle connection;
    // ConnectDictionary uses the name exactly as given, quotes included.
    ConnectDictionary(connection, quotedName);
    QCOMPARE(connection->path(), quotedName);

    const QString quoted = QLatin1Char('"') + path(QStringLiteral("dream.dll")) + QLatin1Char('"');
    try {
        // With the quotes kept, the name points at a file that does not exist, so the open fails
        // instead of finding dream.dll.
        ConnectDictionary(connection, quoted);
        QFAIL("quotes were removed");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
    }
}

void TestConnection::recordsetKeepsConnectionAlive()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    // Observes the connection, so the test can tell whether the recordset alone still holds it.
    const std::weak_ptr<Connection> weak = connection;

    // Only the caller's handle is dropped; the recordset's own share keeps the connection open.
    connection.reset();
    QVERIFY(!weak.expired());
    // Requery runs the statement again through that retained connection.
    recordset->Requery();
    QCOMPARE(recordset->RecordCount(), 3);
    QCOMPARE(recordset->value(QStringLiteral("Key")).toString(), QStringLiteral("Zebra"));

    // Copying the handle shares one recordset, so the connection lives until the last copy is
    // gone.
    RecordsetHandle second = recordset; // handles are shared
    recordset.reset();
    QVERIFY(!weak.expired());
    second.reset();
    // The connection closes once the last recordset handle lets go of it.
    QVERIFY(weak.expired());
}

void TestConnection::failedQueryEmptiesHandle()
{
    ConnectionHandle connection;
    ConnectDictionary(connection, path(QStringLiteral("dream.dll")));
    RecordsetHandle recordset;
    QueryDictionary(recordset, connection, kSelectDictionary);
    QVERIFY_THROWS_EXCEPTION(
        DbError, QueryDictionary(recordset, connection, QStringLiteral("SELECT * FROM nope")));
    // A failed query empties a handle that held a working recordset.
    QVERIFY(!recordset);

    ConnectionHandle none;
    // Querying through an empty connection handle throws a DbError instead of dereferencing
    // nothing.
    QVERIFY_THROWS_EXCEPTION(DbError, QueryInterpretation(recordset, none, kSelectDictionary));
    QVERIFY(!recordset);
}

void TestConnection::programWideRecordsets()
{
    setProgramFolder(dir_.path());
    // Returns a reference to one handle kept for the whole program; it is opened on first use from
    // the program folder.
    RecordsetHandle &keywords = KeywordRecordset();
    QVERIFY(keywords);
    // Equal addresses show each call hands back that same handle.
    QCOMPARE(&KeywordRecordset(), &keywords); // one program-wide handle
    QCOMPARE(keywords->statement(), QStringLiteral("SELECT * FROM tblKeywords ORDER BY Keyword"));
    QCOMPARE(keywords->connection()->path(), path(QStringLiteral("keywords.dll")));
    QCOMPARE(keywords->RecordCount(), int(fixtures::keywordRows().size()));
    // The first row follows the ORDER BY Keyword in the statement checked above.
    QCOMPARE(keywords->value(QStringLiteral("Keyword")).toString(), QStringLiteral("apple"));

    RecordsetHandle &journal = JournalRecordset();
    QCOMPARE(&JournalRecordset(), &journal);
    QCOMPARE(journal->statement(),
             QStringLiteral("SELECT * From tblDreams ORDER BY Year,Month,Day"));
    QCOMPARE(journal->RecordCount(), int(fixtures::journalRows().size()));
    QCOMPARE(journal->value(QStringLiteral("JournalName")).toString(),
             QStringLiteral("The locked door"));

    const std::weak_ptr<Recordset> weak = keywords;
    // Resetting frees the shared recordsets; the weak pointer shows the keyword one is really
    // gone.
    ResetProgramRecordsets();
    QVERIFY(weak.expired());
    // The next call opens it again rather than returning an empty handle.
    QVERIFY(KeywordRecordset()); // opened again on next use
}

void TestConnection::programWideRecordsetMissingStore()
{
    // A new folder with no stores in it, removed when the test ends.
    QTemporaryDir empty;
    setProgramFolder(empty.path());
    try {
        KeywordRecordset();
        QFAIL("opened a missing store");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("unable to open database file\n")
                     + empty.filePath(QStringLiteral("keywords.dll")));
    }
    // Failing to open must not create the store in the program folder.
    QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("keywords.dll"))));
    QVERIFY_THROWS_EXCEPTION(DbError, JournalRecordset());
    QVERIFY(!QFileInfo::exists(empty.filePath(QStringLiteral("Dreams.dll"))));
}

void TestConnection::storePaths()
{
    // After cleanup, the program folder is the application's own folder.
    QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
    QCOMPARE(StorePath(kDictionaryFile),
             QCoreApplication::applicationDirPath() + QStringLiteral("/dream.dll"));
    // StorePath joins the program folder and the file name with a slash.
    setProgramFolder(QStringLiteral("/opt/lune"));
    QCOMPARE(StorePath(kJournalFile), QStringLiteral("/opt/lune/Dreams.dll"));
    QCOMPARE(StorePath(kKeywordsFile), QStringLiteral("/opt/lune/keywords.dll"));
}

void TestConnection::errorTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("from QString") << QStringLiteral("QString");
    QTest::newRow("from std::string") << QStringLiteral("std::string");
}

void TestConnection::errorTexts()
{
    QFETCH(QString, kind);
    const QString store = QStringLiteral("/opt/lune/keywords.dll");
    // Twelve characters, one NUL, then two more make fifteen, as checked below.
    const QString description = QStringLiteral("bad value 'a") + QChar(0) + QStringLiteral("b'");
    const DbError error = kind == QLatin1String("QString")
        ? DbError(description, store)
        : DbError(std::string("bad value 'a\0b'", 15), store);

    // The description keeps the NUL; the shown text shows it and still ends with the file.
    QCOMPARE(error.message(), description);
    QCOMPARE(error.message().size(), 15);
    QCOMPARE(error.store(), store);
    // what() returns a C string, where a raw NUL would end the text, so it appears as U+2400 and
    // the store path still follows.
    QCOMPARE(QString::fromUtf8(error.what()),
             QStringLiteral("bad value 'a") + QChar(0x2400)
                 + QStringLiteral("b'\n/opt/lune/keywords.dll"));

    // A statement that fails names its store too.
    ConnectionHandle connection;
    // The keywords store opens through ConnectDictionary too; the name only sets which file is
    // opened.
    ConnectDictionary(connection, path(QStringLiteral("keywords.dll")));
    RecordsetHandle recordset;
    try {
        QueryDictionary(recordset, connection, QStringLiteral("SELECT * FROM nope"));
        QFAIL("the statement ran");
    } catch (const DbError &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("no such table: nope\n") + path(QStringLiteral("keywords.dll")));
    }

    // A very long engine description is cut short where it is shown.
    const DbError longError(QString(100000, QLatin1Char('x')), store);
    QCOMPARE(longError.message().size(), 100000);
    QVERIFY(qstrlen(longError.what()) < 1000);
    QVERIFY(
        QString::fromUtf8(longError.what()).endsWith(QStringLiteral("\n/opt/lune/keywords.dll")));

    QCOMPARE(quoteHead(QStringLiteral("short")), QStringLiteral("short"));
    // Text longer than the limit is cut to its first 40 characters followed by an ellipsis; short
    // text comes back unchanged.
    QCOMPARE(quoteHead(QString(1 << 20, QLatin1Char('k'))),
             QString(40, QLatin1Char('k')) + QChar(0x2026));
}

// Creates a QCoreApplication without a GUI, which applicationDirPath in storePaths needs, then
// runs every test slot.
QTEST_GUILESS_MAIN(TestConnection)
// A reader on another thread holds the journal for a moment (as the symbol count
// does); a save made meanwhile waits for it instead of failing as locked.
void TestConnection::writeWaitsForABriefRead()
{
    using namespace lune::data;
    const QString journal = path(QStringLiteral("Dreams.dll"));
    // Atomic, so the main thread reliably sees the reader set it on its own thread.
    std::atomic<bool> reading {false};
    std::thread reader([&] {
        Connection c(journal, kStorePassword);
        // An explicit transaction keeps the read lock after the step, instead of letting it end
        // with the statement.
        c.exec(QStringLiteral("BEGIN"));
        Statement select(c.handle(), QStringLiteral("SELECT COUNT(*) FROM tblDreams"));
        select.step(); // the shared lock is held from here until the transaction ends
        reading = true;
        // Holds the lock long enough that the insert below surely arrives while it is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The statement is reset before COMMIT ends the transaction and the lock is given up.
        select.reset();
        c.exec(QStringLiteral("COMMIT"));
    });
    // Starts the writer only once the reader holds its lock, so the insert is sure to meet it.
    while (!reading)
        std::this_thread::yield();
    // A separate connection to the same journal, so the engine's locking sits between the two.
    Connection writer(journal, kStorePassword);
    QElapsedTimer waited;
    waited.start();
    QString failure;
    // The error is kept instead of rethrown, so the reader thread is always joined; a std::thread
    // destroyed while still joinable calls std::terminate.
    try {
        writer.exec(QStringLiteral("INSERT INTO tblDreams (Year, Month, Day, JournalName, "
                                   "JournalText) VALUES (2025, 1, 1, 'During', 'a read')"));
    } catch (const DbError &e) {
        failure = QString::fromUtf8(e.what());
    }
    reader.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Finishing under the busy timeout shows the insert went ahead once the read ended, not after
    // the timeout ran out.
    QVERIFY(waited.elapsed() < kBusyTimeoutMs);
    // Counts the new row through a separate reader to show the insert was saved exactly once.
    QCOMPARE(fixtures::columnValues(journal,
                                    QStringLiteral("SELECT JournalName FROM tblDreams "
                                                   "WHERE JournalText = 'a read'"),
                                    QStringLiteral("JournalName"))
                 .size(),
             1);
    // Removes the row again, so the journal holds only its fixture rows afterwards.
    writer.exec(QStringLiteral("DELETE FROM tblDreams WHERE JournalText = 'a read'"));
}

#include "tst_connection.moc"
