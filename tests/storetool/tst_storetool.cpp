// The lunestore command, run as the build runs it.

#include "data/statement.h"
#include "data/store.h"
#include "storebuilder.h"
#include "support/storefixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <new>
#include <unistd.h>

using namespace lune::data;
using fixtures::columnValues;

namespace {

// exitCode stays -1 when the run times out or does not exit normally, so comparisons with 0, 1 or
// 2 fail.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The output is read only after the process has ended, and it is decoded as local 8-bit text.
Result lunestore(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(LUNESTORE_PATH), args);
    Result result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// The SHA-256 of the whole file, or an empty array if the file cannot be opened; tests compare
// digests to show that a store was left byte-for-byte unchanged.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestStoreTool : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void dictionaryKeepsSourceOrder();
    void keywordsGetIdsAndIndex();
    void ifMissingKeepsUserData_data();
    void ifMissingKeepsUserData();
    void journalIsEmpty();
    void malformedSource_data();
    void malformedSource();
    void updateFileReadable();
    void usageErrors_data();
    void usageErrors();
    void sourcesWithoutRows_data();
    void sourcesWithoutRows();
    void folderNamedLikeTheOutput_data();
    void folderNamedLikeTheOutput();
    void temporariesOfKilledRuns();
    void everyFailureIsReported_data();
    void everyFailureIsReported();

private:
    QString path(const QString &name) const { return dir_->filePath(name); }
    // Returns the file's path, or an empty string if it cannot be opened. WriteOnly truncates, so
    // writing the same name again replaces the content, as dictionaryKeepsSourceOrder relies on.
    QString writeSource(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return file.fileName();
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

// This runs before every test function and every data row; replacing the pointer destroys the
// previous folder, so each case starts empty.
void TestStoreTool::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestStoreTool::dictionaryKeepsSourceOrder()
{
    // Byte-order mark, blank lines and no final newline are all fine.
    const QString source
        = writeSource(QStringLiteral("dream.tsv"),
                      "\xEF\xBB\xBFzebra\thttps://z\n\n"
                      "Apple\thttps://a\n   \n"
                      "wedding ring\thttps://www.google.com/search?q=wedding+ring+dream+meaning\n"
                      "\xC3\xA4rger\thttps://ae");
    // The bin folder does not exist yet, so the tool must create the output's parent.
    const QString out = path(QStringLiteral("bin/dream.dll"));
    const Result result = lunestore({QStringLiteral("dictionary"), source, out});
    QCOMPARE(result.exitCode, 0);
    // Keys come back in file order, not sorted. The byte-order mark does not become part of
    // "zebra", blank and whitespace-only lines are skipped, and the last line is read without a
    // newline.
    QCOMPARE(columnValues(out, kSelectDictionary, QStringLiteral("Key")),
             (QStringList {QStringLiteral("zebra"), QStringLiteral("Apple"),
                           QStringLiteral("wedding ring"), QStringLiteral("ärger")}));
    QCOMPARE(columnValues(out, kSelectDictionary, QStringLiteral("Link")).at(2),
             QStringLiteral("https://www.google.com/search?q=wedding+ring+dream+meaning"));

    // Rebuilding replaces the store and leaves no temporary file behind.
    writeSource(QStringLiteral("dream.tsv"), "moon\thttps://m\n");
    QCOMPARE(lunestore({QStringLiteral("dictionary"), source, out}).exitCode, 0);
    QCOMPARE(columnValues(out, kSelectDictionary, QStringLiteral("Key")),
             QStringList {QStringLiteral("moon")});
    // Only the store itself is in bin; no temporary file is left.
    QCOMPARE(QDir(path(QStringLiteral("bin"))).entryList(QDir::Files),
             QStringList {QStringLiteral("dream.dll")});
}

void TestStoreTool::keywordsGetIdsAndIndex()
{
    const QString source
        = writeSource(QStringLiteral("keywords.tsv"),
                      "water\tFeelings.\nApple\tTemptation.\nmother's house\tChildhood.\n");
    const QString out = path(QStringLiteral("keywords.dll"));
    QCOMPARE(lunestore({QStringLiteral("keywords"), source, out}).exitCode, 0);

    ConnectionHandle connection;
    ConnectDictionary(connection, out);
    RecordsetHandle rs;
    QueryDictionary(rs, connection, kSelectKeywords);
    QStringList seen;
    for (; !rs->Eof(); rs->MoveNext())
        seen << rs->value(QStringLiteral("Id")).toString() + QLatin1Char(' ')
                + rs->value(QStringLiteral("Keyword")).toString();
    // Rows come back sorted by keyword, while Ids keep source order: water 1, Apple 2, mother's
    // house 3.
    QCOMPARE(seen,
             (QStringList {QStringLiteral("2 Apple"), QStringLiteral("3 mother's house"),
                           QStringLiteral("1 water")}));

    // The case-insensitive keyword lookup is answered from an index, not a scan.
    Statement plan(connection->handle(),
                   QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid, * FROM tblKeywords "
                                  "WHERE Keyword = ?1 COLLATE NOCASE ORDER BY Keyword"));
    QStringList details;
    // In SQLite's EXPLAIN QUERY PLAN output, column 3 is the detail text, which names any index
    // used.
    while (plan.step())
        details << plan.column(3).toString();
    QVERIFY2(details.join(QLatin1Char(' ')).contains(QStringLiteral("USING INDEX")),
             qPrintable(details.join(';')));

    // The store assigns the next Id.
    rs->AddNew();
    rs->setValue(QStringLiteral("Keyword"), QStringLiteral("owl"));
    rs->Update();
    // Three rows came from the source, so the next Id is 4.
    QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 4);
}

void TestStoreTool::ifMissingKeepsUserData_data()
{
    // The second element of the keywords command is a placeholder that the test replaces with the
    // written source.
    QTest::addColumn<QStringList>("command"); // OUT is appended by the test
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("field");

    QTest::newRow("keywords") << QStringList {QStringLiteral("keywords"),
                                              QStringLiteral("keywords.tsv")}
                              << kSelectKeywords << QStringLiteral("Keyword");
    QTest::newRow("journal") << QStringList {QStringLiteral("journal")} << kSelectJournal
                             << QStringLiteral("JournalName");
}

void TestStoreTool::ifMissingKeepsUserData()
{
    QFETCH(QStringList, command);
    QFETCH(QString, statement);
    QFETCH(QString, field);

    const QString source = writeSource(QStringLiteral("keywords.tsv"), "water\tFeelings.\n");
    // Only the keywords row has a source operand; the journal command is one element long.
    if (command.size() > 1)
        command[1] = source;
    const QString out = path(QStringLiteral("user.dll"));
    const QStringList run = command + QStringList {out, QStringLiteral("--if-missing")};
    QCOMPARE(lunestore(run).exitCode, 0);
    // The number of rows the tool made: 1 for the one-line keywords source, and 0 for the journal,
    // matching journalIsEmpty.
    const int made = columnValues(out, statement, field).size();

    {
        // The user's own entry.
        ConnectionHandle connection;
        ConnectDictionary(connection, out);
        RecordsetHandle rs;
        QueryDictionary(rs, connection, statement);
        rs->AddNew();
        rs->setValue(field, QStringLiteral("mine"));
        rs->Update();
    }
    const QByteArray before = digest(out);

    const Result again = lunestore(run);
    QCOMPARE(again.exitCode, 0);
    // The rerun must say it kept the store and must leave every byte as it was, including the
    // user's row.
    QVERIFY2(again.out.contains(QStringLiteral("kept")), qPrintable(again.out));
    QCOMPARE(digest(out), before);
    QVERIFY(columnValues(out, statement, field).contains(QStringLiteral("mine")));
    QCOMPARE(columnValues(out, statement, field).size(), made + 1);
}

void TestStoreTool::journalIsEmpty()
{
    const QString out = path(QStringLiteral("Dreams.dll"));
    QCOMPARE(lunestore({QStringLiteral("journal"), out}).exitCode, 0);
    ConnectionHandle connection;
    ConnectDictionary(connection, out);
    RecordsetHandle rs;
    QueryDictionary(rs, connection, kSelectJournal);
    QCOMPARE(rs->RecordCount(), 0);
    QVERIFY(rs->Eof());
    QCOMPARE(rs->fieldNames(),
             (QStringList {QStringLiteral("Id"), QStringLiteral("Year"), QStringLiteral("Month"),
                           QStringLiteral("Day"), QStringLiteral("JournalName"),
                           QStringLiteral("JournalText")}));
}

void TestStoreTool::malformedSource_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    const QString dictionary = QStringLiteral("dictionary");
    const QByteArray good = "apple\thttps://a\n";
    QTest::newRow("three fields") << dictionary << good + "\nmoon\thttps://m\textra\n"
                                  << 3
                                  << QStringLiteral("expected 2 tab-separated fields, found 3");
    QTest::newRow("one field") << dictionary << good + "moon https://m\n"
                               << 2 << QStringLiteral("expected 2 tab-separated fields, found 1");
    QTest::newRow("empty key") << dictionary << good + "\thttps://m\n"
                               << 2 << QStringLiteral("field 1 is empty");
    QTest::newRow("empty link") << dictionary << good + good + "moon\t  \n"
                                << 3 << QStringLiteral("field 2 is empty");
    QTest::newRow("invalid UTF-8") << dictionary << good + "m\xF6on\thttps://m\n"
                                   << 2 << QStringLiteral("invalid UTF-8");
    QTest::newRow("CRLF") << dictionary << QByteArray("apple\thttps://a\r\n") << 1
                          << QStringLiteral("LF line endings");
    QTest::newRow("keywords, one field") << QStringLiteral("keywords") << good + "owl\n"
                                         << 2 << QStringLiteral("expected 2 tab-separated fields");
    QTest::newRow("keywords, same keyword twice")
        << QStringLiteral("keywords") << good + "owl\tWisdom.\nOWL\tAgain.\n"
        << 3 << QStringLiteral("keyword \"OWL\" already given on line 2");
    QTest::newRow("keywords, same keyword in other case")
        << QStringLiteral("keywords") << good + "Apple\tAgain.\n"
        << 2 << QStringLiteral("keyword \"Apple\" already given on line 1");
    QTest::newRow("update, empty description") << QStringLiteral("update") << good + "owl\t\n"
                                               << 2 << QStringLiteral("field 2 is empty");
    // Explicit lengths are needed because these literals contain NUL bytes.
    QTest::newRow("NUL in a key") << dictionary << good + QByteArray("mo\0on\thttps://m\n", 14) << 2
                                  << QStringLiteral("NUL character found");
    QTest::newRow("NUL in a description")
        << QStringLiteral("keywords") << good + QByteArray("owl\tWis\0dom.\n", 14) << 2
        << QStringLiteral("NUL character found");
    QTest::newRow("update, NUL alone") << QStringLiteral("update") << QByteArray("owl\t\0\n", 6)
                                       << 1 << QStringLiteral("NUL character found");
}

// A malformed source must fail, report "path:line: " with the message, and create no store. The
// same source must also leave an existing store unchanged and leave no other *.dll* file behind.
void TestStoreTool::malformedSource()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(QString, message);

    const QString source = writeSource(QStringLiteral("src.tsv"), content);
    const QString fresh = path(QStringLiteral("fresh.dll"));
    Result result = lunestore({command, source, fresh});
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains(QStringLiteral("%1:%2: ").arg(source).arg(line)),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(fresh));

    // An existing store is left as it was.
    const QString good = writeSource(QStringLiteral("good.tsv"), "apple\thttps://a\n");
    const QString existing = path(QStringLiteral("existing.dll"));
    // The good source has two fields, so it is valid for every command in the table.
    QCOMPARE(lunestore({command, good, existing}).exitCode, 0);
    const QByteArray before = digest(existing);
    result = lunestore({command, source, existing});
    QVERIFY(result.exitCode != 0);
    QCOMPARE(digest(existing), before);
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*.dll*")}, QDir::Files),
             QStringList {QStringLiteral("existing.dll")});
}

void TestStoreTool::updateFileReadable()
{
    const QString source = writeSource(QStringLiteral("update.tsv"),
                                       "owl\tWisdom in the dark.\nmother's house\tChildhood.\n");
    // The output goes into a not-yet-existing folder and has a space in its name.
    const QString out = path(QStringLiteral("samples/keyword update.udj"));
    QCOMPARE(lunestore({QStringLiteral("update"), source, out}).exitCode, 0);

    // As an import opens it: a quoted file name from a file dialog.
    QString chosen = QLatin1Char('"') + out + QLatin1Char('"');
    ConnectionHandle connection;
    ConnectInterpretation(connection, chosen);
    RecordsetHandle rs;
    QueryInterpretation(rs, connection, QStringLiteral("SELECT * FROM tblKeywords"));
    QStringList seen;
    for (; !rs->Eof(); rs->MoveNext())
        seen << rs->value(QStringLiteral("Keyword")).toString() + QLatin1Char('=')
                + rs->value(QStringLiteral("Description")).toString();
    QCOMPARE(seen,
             (QStringList {QStringLiteral("owl=Wisdom in the dark."),
                           QStringLiteral("mother's house=Childhood.")}));

    // A repeated keyword is kept in order: the import adds the first row and
    // treats the second as existing.
    const QString repeated
        = writeSource(QStringLiteral("repeated.tsv"), "owl\tFirst.\nOwl\tSecond.\n");
    // Building to the same path again succeeds silently and keeps both rows in order, even though
    // the keywords command rejects the same pair as a duplicate.
    const Result result = lunestore({QStringLiteral("update"), repeated, out});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QCOMPARE(columnValues(out, QStringLiteral("SELECT * FROM tblKeywords"),
                          QStringLiteral("Description")),
             (QStringList {QStringLiteral("First."), QStringLiteral("Second.")}));
}

// Usage errors exit with 2; a failure at run time, such as a missing source, exits with 1. OUT and
// SRC are replaced with paths in the test folder.
void TestStoreTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString out = QStringLiteral("OUT");
    QTest::newRow("nothing") << QStringList {} << 2 << QStringLiteral("usage:");
    QTest::newRow("unknown command")
        << QStringList {QStringLiteral("build"), out} << 2 << QStringLiteral("usage:");
    QTest::newRow("missing operand")
        << QStringList {QStringLiteral("dictionary"), out} << 2 << QStringLiteral("usage:");
    QTest::newRow("unknown option")
        << QStringList {QStringLiteral("journal"), out, QStringLiteral("--force")} << 2
        << QStringLiteral("unknown option --force");
    QTest::newRow("if-missing on dictionary")
        << QStringList {QStringLiteral("dictionary"), QStringLiteral("SRC"), out,
                        QStringLiteral("--if-missing")}
        << 2 << QStringLiteral("usage:");
    // SRC is never written, so the source is missing.
    QTest::newRow("missing source")
        << QStringList {QStringLiteral("update"), QStringLiteral("SRC"), out} << 1
        << QStringLiteral("cannot read");
}

void TestStoreTool::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    for (QString &arg : args) {
        if (arg == QLatin1String("OUT") || arg == QLatin1String("SRC"))
            arg = path(arg);
    }
    const Result result = lunestore(args);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // No case may create the output.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("OUT"))));
}

void TestStoreTool::sourcesWithoutRows_data()
{
    QTest::addColumn<QStringList>("command"); // SRC and OUT are replaced by the test
    QTest::addColumn<QByteArray>("content");

    // Four commands times four contents gives sixteen rows, each named after its command words and
    // content.
    const QStringList commands[] = {
        {QStringLiteral("dictionary"), QStringLiteral("SRC"), QStringLiteral("OUT")},
        {QStringLiteral("update"), QStringLiteral("SRC"), QStringLiteral("OUT")},
        {QStringLiteral("keywords"), QStringLiteral("SRC"), QStringLiteral("OUT")},
        {QStringLiteral("keywords"), QStringLiteral("SRC"), QStringLiteral("OUT"),
         QStringLiteral("--if-missing")},
    };
    const std::pair<const char *, QByteArray> contents[] = {
        {"empty", QByteArray()},
        {"blank lines", QByteArray("\n  \n\t \n")},
        {"byte-order mark only", QByteArray("\xEF\xBB\xBF")},
        {"byte-order mark and a blank line", QByteArray("\xEF\xBB\xBF \n")},
    };
    for (const QStringList &command : commands) {
        for (const auto &[name, content] : contents)
            QTest::addRow("%s, %s", qPrintable(command.join(QLatin1Char(' '))), name)
                << command << content;
    }
}

void TestStoreTool::sourcesWithoutRows()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, content);

    const QString good = writeSource(QStringLiteral("good.tsv"), "apple\thttps://a\n");
    const QString empty = writeSource(QStringLiteral("empty.tsv"), content);
    const QString out = path(QStringLiteral("existing.out"));
    QStringList args = command;
    args.replaceInStrings(QStringLiteral("SRC"), good).replaceInStrings(QStringLiteral("OUT"), out);
    // A store is first built from the good source, so there is an existing file whose digest can
    // be compared.
    QCOMPARE(lunestore(args).exitCode, 0);
    const QByteArray before = digest(out);

    args = command;
    args.replaceInStrings(QStringLiteral("SRC"), empty)
        .replaceInStrings(QStringLiteral("OUT"), out);
    Result result = lunestore(args);
    // Exit code 1, with "<source>: no rows" on standard error and the existing store unchanged.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(empty + QStringLiteral(": no rows")), qPrintable(result.err));
    QCOMPARE(digest(out), before);

    // Nor is a new store made from it.
    const QString fresh = path(QStringLiteral("fresh.out"));
    args = command;
    args.replaceInStrings(QStringLiteral("SRC"), empty)
        .replaceInStrings(QStringLiteral("OUT"), fresh);
    result = lunestore(args);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(!QFileInfo::exists(fresh));
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*.out*")}, QDir::Files),
             QStringList {QStringLiteral("existing.out")});
}

void TestStoreTool::folderNamedLikeTheOutput_data()
{
    QTest::addColumn<QStringList>("command"); // OUT is appended by the test
    QTest::newRow("journal, if missing")
        << QStringList {QStringLiteral("journal"), QStringLiteral("--if-missing")};
    QTest::newRow("journal") << QStringList {QStringLiteral("journal")};
    QTest::newRow("keywords, if missing") << QStringList {
        QStringLiteral("keywords"), QStringLiteral("SRC"), QStringLiteral("--if-missing")};
    QTest::newRow("dictionary") << QStringList {QStringLiteral("dictionary"),
                                                QStringLiteral("SRC")};
    QTest::newRow("update") << QStringList {QStringLiteral("update"), QStringLiteral("SRC")};
}

void TestStoreTool::folderNamedLikeTheOutput()
{
    QFETCH(QStringList, command);
    const QString source = writeSource(QStringLiteral("src.tsv"), "owl\tWisdom.\n");
    const QString out = path(QStringLiteral("Dreams.dll"));
    QVERIFY(QDir().mkpath(out + QStringLiteral("/inside")));
    command.replaceInStrings(QStringLiteral("SRC"), source);
    // OUT goes before --if-missing when that option is present, and at the end otherwise; for
    // example, {"journal", "--if-missing"} becomes {"journal", out, "--if-missing"}.
    command.insert(command.indexOf(QStringLiteral("--if-missing")) < 0 ? command.size()
                                                                       : command.size() - 1,
                   out);

    const Result result = lunestore(command);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(out + QStringLiteral(": is a folder")), qPrintable(result.err));
    // Even with --if-missing, a folder at the output path does not count as an existing store that
    // can be kept.
    QVERIFY2(!result.out.contains(QStringLiteral("kept")), qPrintable(result.out));
    QVERIFY(QFileInfo(out + QStringLiteral("/inside")).isDir()); // untouched
    // Only the source is a file in the test folder; no temporary is left.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList {QStringLiteral("src.tsv")});
}

void TestStoreTool::temporariesOfKilledRuns()
{
    // The pid of a process that has ended.
    QProcess ended;
    // Run without arguments, lunestore stops at once with a usage error, which gives the pid of a
    // process known to have ended.
    ended.start(QStringLiteral(LUNESTORE_PATH), {});
    QVERIFY(ended.waitForStarted());
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished());
    const qint64 alive = QCoreApplication::applicationPid();

    // At 1 MiB, any truncation or rewrite of a file that must be kept shows up as a size
    // difference.
    const QByteArray big(1 << 20, 'x');
    // The stale names are this output's temporaries for the ended pid, including the -journal
    // companion. The kept names are a live pid (this test), malformed suffixes, another output's
    // temporary, and a file without a temporary suffix.
    const QStringList stale = {QStringLiteral("dream.dll.tmp-%1").arg(gone),
                               QStringLiteral("dream.dll.tmp-%1-journal").arg(gone)};
    const QStringList kept
        = {QStringLiteral("dream.dll.tmp-%1").arg(alive), // a run still going
           QStringLiteral("dream.dll.tmp-12x"), QStringLiteral("dream.dll.tmp-"),
           QStringLiteral("other.dll.tmp-%1").arg(gone), QStringLiteral("dream.dll.bak")};
    for (const QString &name : stale + kept)
        QVERIFY(!writeSource(name, big).isEmpty());

    const QString source = writeSource(QStringLiteral("dream.tsv"), "moon\thttps://m\n");
    QCOMPARE(lunestore({QStringLiteral("dictionary"), source, path(QStringLiteral("dream.dll"))})
                 .exitCode,
             0);
    for (const QString &name : stale)
        QVERIFY2(!QFileInfo::exists(path(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo(path(name)).size() == big.size(), qPrintable(name));
    // With the stale ones already gone, a direct call finds nothing to remove and returns 0.
    QCOMPARE(lune::storetool::removeStaleTemporaries(path(QStringLiteral("dream.dll"))), 0);
}

void TestStoreTool::everyFailureIsReported_data()
{
    // kind chooses what the callback does: 0 returns 0, and 1 to 4 throw a different kind of
    // exception each. Every failure gives exit code 1 and one message on the given stream.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("success") << 0 << 0 << QString();
    QTest::newRow("own error") << 1 << 1 << QStringLiteral("lunestore: out.dll: cannot write\n");
    QTest::newRow("store error") << 2 << 1
                                 << QStringLiteral("lunestore: disk I/O error\n/x/out.dll\n");
    QTest::newRow("standard error") << 3 << 1 << QStringLiteral("lunestore: std::bad_alloc\n");
    QTest::newRow("anything else")
        << 4 << 1 << QStringLiteral("lunestore: failed for an unknown reason\n");
}

void TestStoreTool::everyFailureIsReported()
{
    QFETCH(int, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // reportFailures writes to the stream it is given, so a temporary file lets the test read back
    // exactly what was written.
    std::FILE *err = std::tmpfile();
    QVERIFY(err);
    const int code = lune::storetool::reportFailures(
        [kind]() -> int {
            switch (kind) {
            case 1: throw lune::storetool::BuildError(QStringLiteral("out.dll: cannot write"));
            case 2: throw DbError("disk I/O error", QStringLiteral("/x/out.dll"), 10);
            case 3: throw std::bad_alloc();
            case 4: throw 42;
            default: return 0;
            }
        },
        err);
    std::rewind(err);
    // The buffer is zeroed and the read is capped at 255 bytes; the comparison uses only the bytes
    // actually read.
    char buffer[256] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, err);
    std::fclose(err);
    QCOMPARE(code, exitCode);
    QCOMPARE(QString::fromUtf8(buffer, qsizetype(read)), message);
}

QTEST_GUILESS_MAIN(TestStoreTool)
#include "tst_storetool.moc"
