// Update files and the library without windows: which files are refused and why,
// marking keywords the library lacks, the import under each option, apostrophes and
// letter case, and an import that fails half way.

#include "keywords/keywordlibrary.h"
#include "keywords/keywordupdate.h"

#include "data/store.h"
#include "keywordfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lune;
using namespace lune::keywords;
using keywordfixture::libraryLines;

// Lets ExistingKeyword be the type of a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(lune::keywords::ExistingKeyword)

class TestKeywordUpdate : public QObject
{
    Q_OBJECT

private slots:
    // init runs before each test and cleanup runs after it, so each test has its own folder and
    // library.
    void init();
    void cleanup();

    void fileFilter();
    void refusedFiles_data();
    void refusedFiles();
    void acceptedFileReadInKeywordOrder();
    void fieldNamesIgnoreCase();

    void marksWhatTheLibraryHas();
    void everyLetterIgnoresCase_data();
    void everyLetterIgnoresCase();
    void importOptions_data();
    void importOptions();
    void duplicateInFileWithAppend();
    void accentedKeywordsImport_data();
    void accentedKeywordsImport();
    void libraryHoldingAKeywordTwice();
    void libraryHoldingAnAccentedKeywordTwice();
    void appendToEmptyDescription();
    void untickedRowsAreNotWritten();
    void progressFollowsEveryRow();
    void failureKeepsEarlierRows_data();
    void failureKeepsEarlierRows();
    void libraryRecordsetSeesTheImport();

    void editorChanges();
    void editorComparesEveryLetter();
    void validation_data();
    void validation();

private:
    // Each test's update files are placed inside its own temporary folder.
    QString udj(const QString &name) const { return m_dir->filePath(name); }
    // Keeps the pairs' order, and every row gets the same tick state; tests untick single rows
    // afterwards.
    std::vector<UpdateRow> rows(const QList<QPair<QString, QString>> &pairs, bool ticked = true)
    {
        std::vector<UpdateRow> out;
        for (const auto &[k, d] : pairs)
            out.push_back({k, d, ticked});
        return out;
    }

    // Created in init and deleted in cleanup; deleting it removes the folder and everything in it.
    QTemporaryDir *m_dir = nullptr;
    QString m_library;
};

void TestKeywordUpdate::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The library is the keywords file inside the program folder, and setProgramFolder below
    // points the data layer at this folder.
    m_library = m_dir->filePath(data::kKeywordsFile);
    data::setProgramFolder(m_dir->path());
    // KeywordRecordset() hands out a kept recordset. Resetting it makes the next call open the
    // library in this test's folder and not one left from an earlier test.
    data::ResetProgramRecordsets();
}

void TestKeywordUpdate::cleanup()
{
    // The kept recordsets are dropped before the folder is deleted, so none is left pointing at a
    // removed file.
    data::ResetProgramRecordsets();
    data::setProgramFolder(QString());
    delete m_dir;
    m_dir = nullptr;
}

void TestKeywordUpdate::fileFilter()
{
    // qtFileFilter turns "description|patterns" pairs into Qt's form: the patterns' ";" becomes a
    // blank and the pairs are joined with ";;". The second check shows this with two pairs.
    QCOMPARE(qtFileFilter(kUpdateFileFilter),
             QStringLiteral("Dream Keywords Update Files (*.udj)"));
    QCOMPARE(qtFileFilter(QStringLiteral("A|*.a;*.b|B|*.c")),
             QStringLiteral("A (*.a *.b);;B (*.c)"));
}

void TestKeywordUpdate::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    // kind picks how refusedFiles builds the file, and reason is the exact text the
    // UpdateFileError must carry.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "There is no such file.";
    QTest::newRow("folder") << "folder"
                            << "It is a folder, not a file.";
    QTest::newRow("plain text") << "text"
                                << "It is not a dream keywords update file, or it is protected "
                                   "with another password (file is not a database).";
    // An empty file opens as a database with no tables, so it is refused for lacking tblKeywords
    // and not as "not a database".
    QTest::newRow("empty file") << "empty"
                                << "It has no keyword table (tblKeywords).";
    QTest::newRow("other password") << "password"
                                    << "It is not a dream keywords update file, or it is protected "
                                       "with another password (file is not a database).";
    QTest::newRow("no table") << "notable"
                              << "It has no keyword table (tblKeywords).";
    QTest::newRow("view") << "view"
                          << "Its tblKeywords is a view, not a table of keywords.";
    QTest::newRow("no Keyword") << "nokeyword"
                                << "Its keyword table (tblKeywords) has no field Keyword.";
    QTest::newRow("no Description") << "nodescription"
                                    << "Its keyword table (tblKeywords) has no field Description.";
    QTest::newRow("no records") << "norecords"
                                << "It holds no keywords.";
    // The reason quotes the engine's own error, which shows that the keywords are read through
    // rowid.
    QTest::newRow("without rowid") << "withoutrowid"
                                   << "Its keywords cannot be read (no such column: rowid).";
    // Files from the web never run anything of their own here.
    QTest::newRow("trigger")
        << "trigger"
        << "It holds a trigger (\u201cspoil\u201d), which Lune Dream never makes.";
    QTest::newRow("rtree keyword table")
        << "rtree"
        << "Its tblKeywords is a virtual table, not a table of keywords.";
    QTest::newRow("named pipe") << "fifo"
                                << "It is a named pipe (FIFO), not a file.";
    QTest::newRow("link to a device") << "device"
                                      << "It is a device, not a file.";
}

void TestKeywordUpdate::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = udj(kind + QStringLiteral(".udj"));
    using keywordfixture::makeStore;
    // This is the schema a valid update file has. Several cases use it with one thing wrong
    // elsewhere.
    const QString table
        = QStringLiteral("CREATE TABLE tblKeywords (Keyword TEXT, Description TEXT)");
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Keyword\tDescription\ncat\tA cat.\n");
    } else if (kind == QLatin1String("empty")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("password")) {
        // The file is a valid store, but keyed with a password other than the program's, so it
        // cannot be read and gives the same reason as plain text.
        makeStore(path, {table, "INSERT INTO tblKeywords VALUES ('cat', 'A cat.')"},
                  QStringLiteral("another password"));
    } else if (kind == QLatin1String("notable")) {
        makeStore(path,
                  {"CREATE TABLE keywords (Keyword TEXT, Description TEXT)",
                   "INSERT INTO keywords VALUES ('cat', 'A cat.')"});
    } else if (kind == QLatin1String("view")) {
        makeStore(path,
                  {"CREATE TABLE t (Keyword TEXT, Description TEXT)",
                   "INSERT INTO t VALUES ('cat', 'A cat.')",
                   "CREATE VIEW tblKeywords AS SELECT Keyword, Description FROM t"});
    } else if (kind == QLatin1String("nokeyword")) {
        makeStore(path,
                  {"CREATE TABLE tblKeywords (Word TEXT, Description TEXT)",
                   "INSERT INTO tblKeywords VALUES ('cat', 'A cat.')"});
    } else if (kind == QLatin1String("nodescription")) {
        makeStore(path,
                  {"CREATE TABLE tblKeywords (Keyword TEXT, Meaning TEXT)",
                   "INSERT INTO tblKeywords VALUES ('cat', 'A cat.')"});
    } else if (kind == QLatin1String("norecords")) {
        makeStore(path, {table});
    } else if (kind == QLatin1String("trigger")) {
        makeStore(path,
                  {table, "INSERT INTO tblKeywords VALUES ('cat', 'A cat.')",
                   "CREATE TRIGGER spoil AFTER INSERT ON tblKeywords BEGIN SELECT 1; END"});
    } else if (kind == QLatin1String("rtree")) {
        // Written straight into the schema: the engine has no rtree module.
        makeStore(path,
                  {"PRAGMA writable_schema = ON",
                   "INSERT INTO sqlite_master VALUES ('table', 'tblKeywords', "
                   "'tblKeywords', 0, 'CREATE VIRTUAL TABLE tblKeywords USING "
                   "rtree(Keyword, a, Description)')"});
    } else if (kind == QLatin1String("fifo")) {
        // mkfifo is POSIX. It makes a named pipe with owner-only read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // A symbolic link to /dev/zero. The refusal must look at what the link leads to.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("withoutrowid")) {
        makeStore(path,
                  {"CREATE TABLE tblKeywords (Keyword TEXT PRIMARY KEY, Description TEXT) "
                   "WITHOUT ROWID",
                   "INSERT INTO tblKeywords VALUES ('cat', 'A cat.')"});
    }
    // A pipe or a device is never read, not even here.
    const bool special = kind == QLatin1String("fifo") || kind == QLatin1String("device");
    // Hashing would read the file: opening a pipe for reading waits for a writer, and /dev/zero
    // never ends. So these two cases are neither hashed before nor compared after.
    const QByteArray before = special ? QByteArray() : keywordfixture::fileHash(path);
    // The folder's listing before and after shows that opening the file left no journal or other
    // file behind.
    const QStringList filesBefore
        = QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    // The constructor must throw; if it returns, the test fails with "accepted".
    try {
        UpdateFile file(path);
        QFAIL("accepted");
    } catch (const UpdateFileError &e) {
        QCOMPARE(e.reason(), reason);
    }
    // Never written, and nothing left beside it.
    if (!special)
        QCOMPARE(keywordfixture::fileHash(path), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             filesBefore);
    // The message puts the quoted path and the reason on two lines, joined with "\r".
    QCOMPARE(refusedFileMessage(path, reason),
             QStringLiteral("The file \"%1\" cannot be used to update the dream dictionary.\r%2")
                 .arg(path, reason));
}

void TestKeywordUpdate::acceptedFileReadInKeywordOrder()
{
    const QString path = udj(QStringLiteral("good.udj"));
    // The rows are written in this order, so the read below shows that the file is read in keyword
    // order and not in the order of writing.
    keywordfixture::makeUpdateFile(path,
                                   {{"zebra", "Z."}, {"Apple", "A."}, {"mother's house", "M."}});
    // A journal left beside it is not rolled back into it: the file is never written.
    QFile journal(path + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(QByteArray(512, 'x'));
    journal.close();
    // The hash is taken after the journal is made, so it covers only the update file itself.
    const QByteArray before = keywordfixture::fileHash(path);
    {
        UpdateFile file(path);
        QCOMPARE(file.path(), path);
        // The recordset belongs to file, so it is used only inside this block, before file is
        // destroyed.
        data::Recordset &rs = file.recordset();
        QCOMPARE(rs.RecordCount(), 3);
        QStringList seen;
        rs.MoveFirst();
        while (!rs.Eof()) {
            seen << rs.value(kFieldKeyword).toString() + QLatin1Char('=')
                    + rs.value(kFieldDescription).toString();
            rs.MoveNext();
        }
        QCOMPARE(seen, (QStringList {"Apple=A.", "mother's house=M.", "zebra=Z."}));
        // The reading connection refuses writes.
        QVERIFY_THROWS_EXCEPTION(data::DbError, rs.setValue(kFieldKeyword, QStringLiteral("x")),
                                 rs.Update());
    }
    // Once the file is closed, its bytes are unchanged and the journal is still there, neither
    // applied nor removed.
    QCOMPARE(keywordfixture::fileHash(path), before);
    QVERIFY(QFile::exists(path + QStringLiteral("-journal")));
}

void TestKeywordUpdate::fieldNamesIgnoreCase()
{
    const QString path = udj(QStringLiteral("case.udj"));
    // The table and field names are written in other letter cases, and there is an extra field,
    // Extra. The file is accepted all the same.
    keywordfixture::makeStore(
        path,
        {"CREATE TABLE TBLKEYWORDS (keyword TEXT, DESCRIPTION TEXT, Extra INT)",
         "INSERT INTO TBLKEYWORDS VALUES ('cat', 'A cat.', 1)"});
    UpdateFile file(path);
    QCOMPARE(file.recordset().RecordCount(), 1);
    // No MoveFirst is called: the recordset is already on its first record after opening.
    QCOMPARE(file.recordset().value(kFieldDescription).toString(), QStringLiteral("A cat."));
}

void TestKeywordUpdate::marksWhatTheLibraryHas()
{
    keywordfixture::makeLibrary(m_library, {{"Cat", "C."}, {"mother's house", "M."}});
    LibraryUpdater updater(data::KeywordRecordset());
    // has() ignores letter case but needs every other character to match, apostrophe and blanks
    // included. A part of a keyword, a longer word or a trailing blank is not found.
    QVERIFY(updater.has(QStringLiteral("cat")));
    QVERIFY(updater.has(QStringLiteral("CAT")));
    QVERIFY(updater.has(QStringLiteral("Mother's House")));
    QVERIFY(!updater.has(QStringLiteral("mother")));
    QVERIFY(!updater.has(QStringLiteral("cats")));
    QVERIFY(!updater.has(QStringLiteral("cat ")));
    QVERIFY(!updater.has(QStringLiteral("'")));

    keywordfixture::makeLibrary(m_library, {});
    // The library file was replaced, so the kept recordset is reset before the second updater
    // reads it.
    data::ResetProgramRecordsets();
    LibraryUpdater empty(data::KeywordRecordset());
    QVERIFY(!empty.has(QStringLiteral("cat")));
}

void TestKeywordUpdate::everyLetterIgnoresCase_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("has");
    QTest::newRow("accented capitals") << QStringLiteral("\u00c9TOILE") << true;
    QTest::newRow("accented capital first") << QStringLiteral("\u00c9toile") << true;
    QTest::newRow("accent missing") << "etoile" << false;
    QTest::newRow("Danish") << QStringLiteral("\u00e6R\u00d8") << true;
    QTest::newRow("Greek small") << QStringLiteral("\u03bf\u03b4\u03bf\u03c2") << true;
    QTest::newRow("Cyrillic capitals") << QStringLiteral("\u041b\u0423\u041d\u0410") << true;
    // U+1E9E, the capital sharp s, matches the stored straße, while "SS" does not.
    QTest::newRow("capital sharp s") << QStringLiteral("STRA\u1e9eE") << true;
    QTest::newRow("ss is no sharp s") << "STRASSE" << false;
    QTest::newRow("Deseret capital") << QStringLiteral("\U00010400") << true;
}

// The library's keywords are compared with letter case ignored for every letter, not
// only A to Z.
void TestKeywordUpdate::everyLetterIgnoresCase()
{
    QFETCH(QString, keyword);
    QFETCH(bool, has);
    // The library stores one case of each word, and the rows ask for other cases of the same
    // letters. The Deseret entry is stored small and asked for as a capital.
    keywordfixture::makeLibrary(m_library,
                                {{QStringLiteral("\u00e9toile"), "Star."},
                                 {QStringLiteral("\u00c6r\u00f8"), "Island."},
                                 {QStringLiteral("\u039f\u0394\u039f\u03a3"), "Road."},
                                 {QStringLiteral("\u043b\u0443\u043d\u0430"), "Moon."},
                                 {QStringLiteral("stra\u00dfe"), "Street."},
                                 {QStringLiteral("\U00010428"), "Letter."}});
    LibraryUpdater updater(data::KeywordRecordset());
    QCOMPARE(updater.has(keyword), has);
}

void TestKeywordUpdate::importOptions_data()
{
    QTest::addColumn<ExistingKeyword>("option");
    // library is the expected lines in Id order. cat and mother's house exist in other cases, moon
    // is not in the file, and dog and don't are new, so they get the next Ids at the end.
    QTest::addColumn<QStringList>("library");
    QTest::newRow("overwrite") << ExistingKeyword::Overwrite
                               << QStringList {"cat=new cat", "mother's house=new house",
                                               "moon=old moon", "dog=new dog", "don't=new don't"};
    QTest::newRow("keep") << ExistingKeyword::Keep
                          << QStringList {"cat=old cat", "mother's house=old house",
                                          "moon=old moon", "dog=new dog", "don't=new don't"};
    // With no option chosen, existing keywords are left as they are, the same as Keep.
    QTest::newRow("no option chosen")
        << ExistingKeyword::NotChosen
        << QStringList {"cat=old cat", "mother's house=old house", "moon=old moon", "dog=new dog",
                        "don't=new don't"};
    // Append joins the old and the new description with " ; ".
    QTest::newRow("append") << ExistingKeyword::Append
                            << QStringList {"cat=old cat ; new cat",
                                            "mother's house=old house ; new house", "moon=old moon",
                                            "dog=new dog", "don't=new don't"};
}

void TestKeywordUpdate::importOptions()
{
    QFETCH(ExistingKeyword, option);
    QFETCH(QStringList, library);
    keywordfixture::makeLibrary(
        m_library, {{"cat", "old cat"}, {"mother's house", "old house"}, {"moon", "old moon"}});
    LibraryUpdater updater(data::KeywordRecordset());
    const ImportResult result = updater.import(rows({{"CAT", "new cat"},
                                                     {"Mother's House", "new house"},
                                                     {"dog", "new dog"},
                                                     {"don't", "new don't"}}),
                                               option);
    QVERIFY(!result.failed);
    // imported counts every ticked row, including those Keep leaves unchanged, so it is 4 under
    // each option.
    QCOMPARE(result.imported, 4);
    // Existing keywords keep their spelling; new ones come as the file spells them.
    QCOMPARE(libraryLines(m_library), library);
}

// The first "sun" is added. The second, "Sun", then finds that new record and is appended to it,
// so the updater sees the rows it has just written.
void TestKeywordUpdate::duplicateInFileWithAppend()
{
    keywordfixture::makeLibrary(m_library, {{"moon", "M."}});
    LibraryUpdater updater(data::KeywordRecordset());
    QVERIFY(!updater.has(QStringLiteral("sun")));
    const ImportResult result
        = updater.import(rows({{"sun", "first"}, {"Sun", "second"}}), ExistingKeyword::Append);
    QCOMPARE(result.imported, 2);
    QCOMPARE(libraryLines(m_library), (QStringList {"moon=M.", "sun=first ; second"}));
}

void TestKeywordUpdate::accentedKeywordsImport_data()
{
    QTest::addColumn<ExistingKeyword>("option");
    QTest::addColumn<QStringList>("library");
    // Rows in the file that are the same keyword act one after the other: under Overwrite the last
    // one wins, so Ærø ends as "second island" and été as "second summer".
    QTest::newRow("overwrite") << ExistingKeyword::Overwrite
                               << QStringList {QStringLiteral("\u00e9toile=new star"),
                                               QStringLiteral("\u00c6r\u00f8=second island"),
                                               QStringLiteral("\u00e9t\u00e9=second summer")};
    QTest::newRow("keep") << ExistingKeyword::Keep
                          << QStringList {QStringLiteral("\u00e9toile=old star"),
                                          QStringLiteral("\u00c6r\u00f8=old island"),
                                          QStringLiteral("\u00e9t\u00e9=first summer")};
    // Under Append each repeat is added in file order: "old island ; first island ; second
    // island".
    QTest::newRow("append") << ExistingKeyword::Append
                            << QStringList {
                                   QStringLiteral("\u00e9toile=old star ; new star"),
                                   QStringLiteral("\u00c6r\u00f8=old island ; first island ; "
                                                  "second island"),
                                   QStringLiteral("\u00e9t\u00e9=first summer ; second summer")};
}

// A keyword the library has in another case, or that the file repeats in another case,
// is the same keyword for every letter: never added beside it.
void TestKeywordUpdate::accentedKeywordsImport()
{
    QFETCH(ExistingKeyword, option);
    QFETCH(QStringList, library);
    keywordfixture::makeLibrary(m_library,
                                {{QStringLiteral("\u00e9toile"), "old star"},
                                 {QStringLiteral("\u00c6r\u00f8"), "old island"}});
    LibraryUpdater updater(data::KeywordRecordset());
    const ImportResult result
        = updater.import(rows({{QStringLiteral("\u00c9TOILE"), "new star"},
                               {QStringLiteral("\u00e6r\u00f8"), "first island"},
                               {QStringLiteral("\u00e9t\u00e9"), "first summer"},
                               {QStringLiteral("\u00c9T\u00c9"), "second summer"},
                               {QStringLiteral("\u00c6R\u00d8"), "second island"}}),
                         option);
    QVERIFY(!result.failed);
    // All five rows count as imported, even though only one new record (été) is added.
    QCOMPARE(result.imported, 5);
    QCOMPARE(libraryLines(m_library), library);
}

void TestKeywordUpdate::libraryHoldingAKeywordTwice()
{
    // Ids are 1 star, 2 moon, 3 Star. The import changes only Id 1, and Id 3 keeps "two" both
    // times.
    keywordfixture::makeLibrary(m_library, {{"star", "one"}, {"moon", "M."}, {"Star", "two"}});
    LibraryUpdater updater(data::KeywordRecordset());
    updater.import(rows({{"STAR", "new"}}), ExistingKeyword::Overwrite);
    QCOMPARE(libraryLines(m_library), (QStringList {"star=new", "moon=M.", "Star=two"}));
    updater.import(rows({{"star", "more"}}), ExistingKeyword::Append);
    QCOMPARE(libraryLines(m_library), (QStringList {"star=new ; more", "moon=M.", "Star=two"}));
}

// Written before the library compared every letter: the import changes the first
// record, the one with the lowest Id.
void TestKeywordUpdate::libraryHoldingAnAccentedKeywordTwice()
{
    keywordfixture::makeLibrary(m_library,
                                {{QStringLiteral("\u00e9toile"), "one"},
                                 {"moon", "M."},
                                 {QStringLiteral("\u00c9TOILE"), "two"}});
    LibraryUpdater updater(data::KeywordRecordset());
    updater.import(rows({{QStringLiteral("\u00c9toile"), "new"}}), ExistingKeyword::Overwrite);
    QCOMPARE(libraryLines(m_library),
             (QStringList {QStringLiteral("\u00e9toile=new"), "moon=M.",
                           QStringLiteral("\u00c9TOILE=two")}));
}

void TestKeywordUpdate::appendToEmptyDescription()
{
    keywordfixture::makeLibrary(m_library, {{"moon", "M."}});
    // Two rows are added after moon (Ids 2 and 3): one with a NULL description and one with an
    // empty description.
    keywordfixture::exec(
        m_library,
        QStringLiteral(
            "INSERT INTO tblKeywords (Keyword, Description) VALUES ('sun', NULL), ('sea', '')"));
    LibraryUpdater updater(data::KeywordRecordset());
    updater.import(rows({{"sun", "S."}, {"sea", "W."}}), ExistingKeyword::Append);
    // Both the NULL and the empty description read back as empty, and the append still adds the "
    // ; " separator, giving "sun= ; S.".
    QCOMPARE(libraryLines(m_library), (QStringList {"moon=M.", "sun= ; S.", "sea= ; W."}));
}

void TestKeywordUpdate::untickedRowsAreNotWritten()
{
    keywordfixture::makeLibrary(m_library, {{"moon", "M."}});
    std::vector<UpdateRow> list = rows({{"moon", "new"}, {"sun", "S."}, {"sea", "W."}});
    list[0].ticked = false;
    list[2].ticked = false;
    LibraryUpdater updater(data::KeywordRecordset());
    // Unticked rows are skipped: moon keeps "M." and sea is not added, so only sun counts.
    const ImportResult result = updater.import(list, ExistingKeyword::Overwrite);
    QCOMPARE(result.imported, 1);
    QCOMPARE(libraryLines(m_library), (QStringList {"moon=M.", "sun=S."}));
}

void TestKeywordUpdate::progressFollowsEveryRow()
{
    keywordfixture::makeLibrary(m_library, {});
    std::vector<UpdateRow> list = rows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    list[1].ticked = false;
    QStringList steps;
    LibraryUpdater updater(data::KeywordRecordset());
    // The callback is called once per row, ticked or not, with rows done so far and rows imported
    // so far. a gives 1/1, unticked b gives 2/1, c gives 3/2 and d gives 4/3.
    updater.import(list, ExistingKeyword::Overwrite, [&](int done, int imported) {
        steps << QStringLiteral("%1/%2").arg(done).arg(imported);
    });
    QCOMPARE(steps, (QStringList {"1/1", "2/1", "3/2", "4/3"}));
}

void TestKeywordUpdate::failureKeepsEarlierRows_data()
{
    QTest::addColumn<QString>("raise");
    // ABORT undoes the failing statement; ROLLBACK makes the engine end the whole
    // transaction, and the earlier rows are written again.
    QTest::newRow("statement undone") << "ABORT";
    QTest::newRow("transaction undone") << "ROLLBACK";
}

void TestKeywordUpdate::failureKeepsEarlierRows()
{
    QFETCH(QString, raise);
    keywordfixture::makeLibrary(m_library, {{"moon", "M."}});
    // The trigger refuses only the keyword 'bad', which is the third row below, and passes its
    // message through RAISE.
    keywordfixture::exec(m_library,
                         QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblKeywords "
                                        "WHEN NEW.Keyword = 'bad' BEGIN SELECT RAISE(%1, "
                                        "'the library refuses bad keywords'); END")
                             .arg(raise));
    LibraryUpdater updater(data::KeywordRecordset());
    const ImportResult result
        = updater.import(rows({{"moon", "new"}, {"sun", "S."}, {"bad", "B."}, {"sea", "W."}}),
                         ExistingKeyword::Overwrite);
    // failedRow counts from 0: moon is 0, sun 1 and bad 2. Rows 0 and 1 count as imported, and sea
    // after the failure is never tried.
    QVERIFY(result.failed);
    QCOMPARE(result.failedRow, 2);
    QCOMPARE(result.imported, 2);
    QCOMPARE(result.error, QStringLiteral("the library refuses bad keywords"));
    QCOMPARE(libraryLines(m_library), (QStringList {"moon=new", "sun=S."}));
    // The library is usable afterwards.
    QCOMPARE(data::KeywordRecordset()->RecordCount(), 2);
    // The same updater can import again after a failure.
    QVERIFY(!updater.import(rows({{"sea", "W."}}), ExistingKeyword::Overwrite).failed);
    QCOMPARE(libraryLines(m_library), (QStringList {"moon=new", "sun=S.", "sea=W."}));
}

void TestKeywordUpdate::libraryRecordsetSeesTheImport()
{
    keywordfixture::makeLibrary(m_library, {{"moon", "M."}});
    data::RecordsetHandle &library = data::KeywordRecordset();
    QCOMPARE(library->RecordCount(), 1);
    // keywordFilter builds a Keyword='...' condition, doubling any apostrophe, as checked in
    // editorChanges.
    library->setFilter(keywordFilter(QStringLiteral("moon")));
    LibraryUpdater updater(library);
    updater.import(rows({{"sun", "S."}}), ExistingKeyword::Overwrite);
    // The import clears the recordset's filter, and afterwards the recordset counts the new record
    // as well.
    QCOMPARE(library->filter(), QString());
    QCOMPARE(library->RecordCount(), 2);
    const std::vector<LibraryKeyword> all = readLibrary(*library);
    QCOMPARE(int(all.size()), 2);
    // readLibrary lists the records in Id order, so the new record comes second.
    QCOMPARE(all[1].keyword, QStringLiteral("sun"));
}

void TestKeywordUpdate::editorChanges()
{
    // Ids are 1 moon, 2 mother's house, 3 Star and 4 star.
    keywordfixture::makeLibrary(
        m_library, {{"moon", "M."}, {"mother's house", "H."}, {"Star", "one"}, {"star", "two"}});
    data::ConnectionHandle connection = keywordfixture::open(m_library);
    data::RecordsetHandle rs;
    data::QueryInterpretation(rs, connection, data::kSelectKeywords);
    KeywordEditing editing(*rs);

    QCOMPARE(keywordFilter(QStringLiteral("mother's house")),
             QStringLiteral("Keyword='mother''s house'"));
    // idsOf ignores letter case and returns every matching Id, both 3 and 4 for "star". It leaves
    // the recordset unfiltered, with all four records.
    QCOMPARE(editing.idsOf(QStringLiteral("MOTHER'S HOUSE")), (std::vector<qint64> {2}));
    QCOMPARE(editing.idsOf(QStringLiteral("star")).size(), std::size_t(2));
    QCOMPARE(rs->filter(), QString());
    QCOMPARE(rs->RecordCount(), 4);

    // A new keyword must be new; a changed one may keep its own name in any case.
    QVERIFY(!editing.mayStore(QStringLiteral("Moon"), 0));
    QVERIFY(editing.mayStore(QStringLiteral("sun"), 0));
    QVERIFY(editing.mayStore(QStringLiteral("MOON"), 1));
    QVERIFY(!editing.mayStore(QStringLiteral("moon"), 2));
    QVERIFY(editing.mayStore(QStringLiteral("star"), 3));

    const qint64 id = editing.add(QStringLiteral("don't"), QStringLiteral("D."));
    // The new record gets the next Id after the four written ones.
    QCOMPARE(id, qint64(5));
    QVERIFY(editing.change(1, QStringLiteral("Moon"), QStringLiteral("Changed.")));
    // A second remove of the same Id returns false, and so does a change of the removed record.
    QVERIFY(editing.remove(2));
    QVERIFY(!editing.remove(2));
    QVERIFY(!editing.change(2, QStringLiteral("x"), QStringLiteral("y")));
    // Four records were written, one was added and one removed, leaving four.
    QCOMPARE(rs->RecordCount(), 4);
    QCOMPARE(libraryLines(m_library),
             (QStringList {"Moon=Changed.", "Star=one", "star=two", "don't=D."}));
}

void TestKeywordUpdate::editorComparesEveryLetter()
{
    // Ids are 1 étoile, 2 Ærø, 3 ΟΔΟΣ, 4 moon and 5 ÉTOILE.
    keywordfixture::makeLibrary(m_library,
                                {{QStringLiteral("\u00e9toile"), "Star."},
                                 {QStringLiteral("\u00c6r\u00f8"), "Island."},
                                 {QStringLiteral("\u039f\u0394\u039f\u03a3"), "Road."},
                                 {"moon", "Moon."},
                                 {QStringLiteral("\u00c9TOILE"), "Star again."}});
    data::ConnectionHandle connection = keywordfixture::open(m_library);
    data::RecordsetHandle rs;
    data::QueryInterpretation(rs, connection, data::kSelectKeywords);
    KeywordEditing editing(*rs);

    // The match works on every letter and not only A to Z: É/é, Æ/æ, Ø/ø and the three sigma
    // forms. Dropping the accent ("etoile") matches nothing.
    QCOMPARE(editing.idsOf(QStringLiteral("\u00c9toile")), (std::vector<qint64> {1, 5}));
    QCOMPARE(editing.idsOf(QStringLiteral("\u00e6R\u00d8")), (std::vector<qint64> {2}));
    QCOMPARE(editing.idsOf(QStringLiteral("\u03bf\u03b4\u03bf\u03c2")), (std::vector<qint64> {3}));
    QVERIFY(editing.idsOf(QStringLiteral("etoile")).empty());
    QCOMPARE(rs->filter(), QString());
    QCOMPARE(rs->RecordCount(), 5);

    // "ÆRØ" is refused as a new keyword and for record 4. Record 2 may keep it in another case,
    // and record 5 may keep "ÉTOILE" although record 1 matches too.
    QVERIFY(!editing.mayStore(QStringLiteral("\u00c6R\u00d8"), 0));
    QVERIFY(!editing.mayStore(QStringLiteral("\u00e6r\u00f8"), 4));
    QVERIFY(editing.mayStore(QStringLiteral("\u00c6R\u00d8"), 2));
    QVERIFY(editing.mayStore(QStringLiteral("\u00c9TOILE"), 5));
    QVERIFY(editing.mayStore(QStringLiteral("etoile"), 0));
}

void TestKeywordUpdate::validation_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("description");
    // problem holds the KeywordProblem as an int, so the column needs no metatype.
    QTest::addColumn<int>("problem");
    QTest::newRow("both") << "cat"
                          << "A cat." << int(KeywordProblem::None);
    // When both fields are blank, the keyword's problem is the one reported.
    QTest::newRow("keyword blank first") << "   "
                                         << "" << int(KeywordProblem::KeywordBlank);
    QTest::newRow("keyword empty") << ""
                                   << "A cat." << int(KeywordProblem::KeywordBlank);
    QTest::newRow("keyword of tabs") << "\t"
                                     << "A cat." << int(KeywordProblem::KeywordBlank);
    // Blanks around the keyword are accepted. A description of blanks and a newline counts as
    // blank.
    QTest::newRow("description blank") << " cat "
                                       << "  \n " << int(KeywordProblem::DescriptionBlank);
}

void TestKeywordUpdate::validation()
{
    QFETCH(QString, keyword);
    QFETCH(QString, description);
    QFETCH(int, problem);
    QCOMPARE(int(validateKeyword(keyword, description)), problem);
    QCOMPARE(kKeywordBlankMessage, QStringLiteral("Please enter a valid keyword."));
    QCOMPARE(kDescriptionBlankMessage, QStringLiteral("Please enter valid dewscription."));
}

// Builds main() with a non-GUI application object, so the tests run without a display.
QTEST_GUILESS_MAIN(TestKeywordUpdate)
#include "tst_keywordupdate.moc"
