// Checks the content shipped with the program: the three sources in content/ and
// the stores lunestore builds from them. Every problem names the file and line.
//
// LUNE_CONTENT_DIR points the checks at another copy of the sources (an edited
// batch before it goes into content/); by default they read the repository's.
#include "data/store.h"
#include "sourcetext.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <vector>

namespace {

// Source file names in the content folder; the same names key the sources map and the data rows.
const QString kDictionary = QStringLiteral("dream.tsv");
const QString kLibrary = QStringLiteral("keywords.tsv");
const QString kSample = QStringLiteral("sample-update.tsv");

// One source line that split into exactly two fields, with its line number as lunestore's reader
// reports it.
struct Row
{
    QString first;
    QString second;
    int line = 0;
};

// What one source holds: its two field names and how long each may be.
struct Format
{
    QString file;
    QString firstName;
    int firstMax;
    QString secondName;
    int secondMax;
};

// initTestCase and sourceFormat_data iterate these three in this order. The limits are compared
// with QString::size, in UTF-16 code units.
const std::vector<Format> &formats()
{
    static const std::vector<Format> all = {
        {kDictionary, QStringLiteral("Key"), 60, QStringLiteral("Link"), 600},
        {kLibrary, QStringLiteral("Keyword"), 60, QStringLiteral("Description"), 400},
        {kSample, QStringLiteral("Keyword"), 60, QStringLiteral("Description"), 400},
    };
    return all;
}

// The result of reading one source: rows hold only lines with two fields, and problems hold one
// located message each.
struct Source
{
    QString path;
    std::vector<Row> rows; // every line that split into two fields
    QStringList problems;

    QString at(int line) const
    {
        // Gives "path:line" with native separators, the prefix of per-line problem messages.
        return QStringLiteral("%1:%2").arg(QDir::toNativeSeparators(path)).arg(line);
    }
};

bool overridden()
{
    // An unset or empty LUNE_CONTENT_DIR counts as not overridden.
    return !qEnvironmentVariableIsEmpty("LUNE_CONTENT_DIR");
}

QString contentDir()
{
    if (overridden())
        return qEnvironmentVariable("LUNE_CONTENT_DIR");
    // Without the override, the repository's content folder under LUNE_TEST_SOURCE_DIR is read;
    // initTestCase fails first when that variable is unset.
    return qEnvironmentVariable("LUNE_TEST_SOURCE_DIR") + QStringLiteral("/content");
}

// Tabs and line breaks would split a field when the sources are read or exported;
// the Unicode line and paragraph separators count as line breaks too.
bool hasBreakOrControl(const QString &text)
{
    for (const QChar c : text) {
        // Other_Control covers tab, CR and LF. The two Unicode separators belong to other
        // categories, so they are tested by value.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

void checkField(Source &source, int line, const QString &name, const QString &value, int max)
{
    // Each problem is prefixed with the source location of this line.
    const auto problem = [&](const QString &what) {
        source.problems << source.at(line) + QStringLiteral(": ") + what;
    };
    // An empty field gets only this one message; the other checks would add nothing.
    if (value.isEmpty()) {
        problem(QStringLiteral("%1 is empty").arg(name));
        return;
    }
    // " cat" or "cat " differ from their trimmed form and are reported.
    if (value.trimmed() != value)
        problem(QStringLiteral("%1 has leading or trailing blanks").arg(name));
    // Length and the later checks all run, so one field can add several problems.
    if (value.size() > max)
        problem(QStringLiteral("%1 is %2 characters long (at most %3)")
                    .arg(name)
                    .arg(value.size())
                    .arg(max));
    if (hasBreakOrControl(value))
        problem(QStringLiteral("%1 holds a line break or control character").arg(name));
    if (value.contains(QLatin1Char('"')))
        problem(QStringLiteral("%1 holds a double quote").arg(name));
}

// Reads a source strictly: UTF-8 without byte-order mark, LF line ends, a final
// LF, no blank lines, exactly one tab a line. Lines come from lunestore's reader.
Source readSource(const Format &format)
{
    Source source;
    // The path is set even when reading fails, so messages can name it.
    source.path = QDir(contentDir()).filePath(format.file);
    const lune::storetool::SourceText text = lune::storetool::readSourceText(source.path);
    if (!text.readError.isEmpty()) {
        source.problems << QStringLiteral("%1: cannot read: %2").arg(source.path, text.readError);
        return source;
    }
    // A zero-byte file gets a single problem and no line checks.
    if (text.size == 0) {
        source.problems << QStringLiteral("%1: the file is empty").arg(source.path);
        return source;
    }
    if (text.byteOrderMark)
        source.problems << source.at(1) + QStringLiteral(": starts with a byte-order mark");
    // When lines are present but there is no final line feed, the last line's number locates the
    // problem.
    if (!text.lines.empty() && !text.finalLineFeed)
        source.problems << source.at(text.lines.back().number)
                + QStringLiteral(": the last line has no line feed");

    for (const lune::storetool::SourceLine &line : text.lines) {
        const int number = line.number;
        const auto problem = [&](const QString &what) {
            source.problems << source.at(number) + QStringLiteral(": ") + what;
        };
        // A line whose raw form ends in CR had a CR LF end; it is still checked further.
        if (line.raw.endsWith('\r'))
            problem(QStringLiteral("CR LF line end; the sources use LF only"));
        // The text of an undecodable line cannot be judged, so the remaining checks are skipped.
        if (line.invalidUtf8) {
            problem(QStringLiteral("invalid UTF-8"));
            continue;
        }
        if (line.text.isEmpty()) {
            problem(QStringLiteral("empty line"));
            continue;
        }
        // One field means no tab, reported as found 0; three fields mean two tabs, reported as
        // found 2.
        if (line.fields.size() != 2) {
            problem(
                QStringLiteral("expected exactly one tab, found %1").arg(line.fields.size() - 1));
            continue;
        }
        checkField(source, number, format.firstName, line.fields[0], format.firstMax);
        checkField(source, number, format.secondName, line.fields[1], format.secondMax);
        // The row is kept even when its fields had problems, so later tests still see it.
        source.rows.push_back({line.fields[0], line.fields[1], number});
    }
    return source;
}

QString report(const QStringList &problems)
{
    // With 30 problems, 25 are listed followed by "... and 5 more"; the header always gives the
    // full count.
    const int shown = 25;
    QStringList lines = problems.mid(0, shown);
    if (problems.size() > shown)
        lines << QStringLiteral("... and %1 more").arg(problems.size() - shown);
    return QStringLiteral("%1 problem(s):\n").arg(problems.size()) + lines.join(QLatin1Char('\n'));
}

// The words of a text without case, spacing or punctuation: two meanings that
// differ only in those would read as the same text in the program.
QString wording(const QString &text)
{
    // Word characters and apostrophes are kept, so "Falling, Fast!" and "falling fast" both give
    // "falling fast".
    static const QRegularExpression nonWord(QStringLiteral("[^\\w']+"));
    return text.toCaseFolded().split(nonWord, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// The decoded value of parameter name in link's query, or a null string.
QString queryValue(const QString &link, const QString &name)
{
    // For "s?a=1&q=red+cat%2Bx#top", name q gives "red cat+x"; no '?' or no q item gives a null
    // string.
    const int start = link.indexOf(QLatin1Char('?'));
    if (start < 0)
        return {};
    int end = link.indexOf(QLatin1Char('#'), start);
    if (end < 0)
        end = link.size();
    // Only the text between '?' and '#' (or the end) is split into items.
    const QStringList items = link.mid(start + 1, end - start - 1).split(QLatin1Char('&'));
    for (const QString &item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        // Items without '=' and items with other names are skipped; the first match wins.
        if (eq < 0 || item.left(eq) != name)
            continue;
        // A form-encoded query: '+' is a space, "%2B" a plus sign.
        QByteArray value = item.mid(eq + 1).toUtf8();
        // '+' becomes a space before percent-decoding, so an encoded %2B survives as a plus.
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return {};
}

} // namespace

class TestContent : public QObject
{
    Q_OBJECT
private:
    // Each source is read once in initTestCase, keyed by file name, for all the tests below.
    QMap<QString, Source> sources;

    const Source &source(const QString &file) const { return sources.find(file).value(); }

private slots:
    void initTestCase()
    {
        // ctest supplies this variable; without it contentDir could not find the repository's
        // sources.
        QVERIFY2(!qEnvironmentVariableIsEmpty("LUNE_TEST_SOURCE_DIR"),
                 "LUNE_TEST_SOURCE_DIR is not set; run the test through ctest");
        for (const Format &format : formats())
            sources.insert(format.file, readSource(format));
    }

    void sourceFormat_data()
    {
        QTest::addColumn<QString>("file");
        // One data row per source, named after its file.
        for (const Format &format : formats())
            QTest::newRow(qPrintable(format.file)) << format.file;
    }

    void sourceFormat()
    {
        QFETCH(QString, file);
        const Source &src = source(file);
        // Format problems fail the row with up to 25 of them listed; a clean but row-less source
        // fails next.
        QVERIFY2(src.problems.isEmpty(), qPrintable(report(src.problems)));
        QVERIFY2(!src.rows.empty(), qPrintable(src.path + QStringLiteral(": no rows")));
    }

    // The sample is not checked here: it must give one keyword twice, as sampleUpdateMix requires.
    void uniqueIgnoringCase_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("dictionary keys") << kDictionary;
        QTest::newRow("library keywords") << kLibrary;
    }

    void uniqueIgnoringCase()
    {
        QFETCH(QString, file);
        const Source &src = source(file);
        QHash<QString, int> seen;
        QStringList problems;
        for (const Row &row : src.rows) {
            // Case folding makes "Cat" and "cat" collide; the later line is reported with the
            // earlier one's number.
            const QString folded = row.first.toCaseFolded();
            if (seen.contains(folded))
                problems << src.at(row.line)
                        + QStringLiteral(": \"%1\" is already on line %2")
                              .arg(row.first)
                              .arg(seen.value(folded));
            else
                seen.insert(folded, row.line);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
    }

    void dictionaryInAlphabeticalOrder()
    {
        const Source &src = source(kDictionary);
        QStringList problems;
        // Only neighbouring rows are compared, each row against the one before it.
        for (std::size_t i = 1; i < src.rows.size(); ++i) {
            const Row &before = src.rows[i - 1];
            const Row &row = src.rows[i];
            // A case-insensitive compare puts "apple" before "Banana". Keys equal up to case pass
            // here and are left to uniqueIgnoringCase.
            if (QString::compare(before.first, row.first, Qt::CaseInsensitive) > 0)
                problems << src.at(row.line)
                        + QStringLiteral(": \"%1\" belongs before \"%2\" (line %3)")
                              .arg(row.first, before.first)
                              .arg(before.line);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
    }

    void libraryKeywordsAreDictionaryKeys()
    {
        // Case-folded dictionary keys; a library keyword must match one of them up to case.
        QSet<QString> keys;
        for (const Row &row : source(kDictionary).rows)
            keys.insert(row.first.toCaseFolded());
        const Source &library = source(kLibrary);
        QStringList problems;
        for (const Row &row : library.rows) {
            if (!keys.contains(row.first.toCaseFolded()))
                problems << library.at(row.line)
                        + QStringLiteral(": \"%1\" is not a key of %2").arg(row.first, kDictionary);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
    }

    // Every link opens the same search service's results for "<key> dream meaning".
    void linksAreSearchPages()
    {
        const Source &dictionary = source(kDictionary);
        QVERIFY(!dictionary.rows.empty());
        // The first row's address sets the host and path that every row must share.
        const QUrl first(dictionary.rows.front().second, QUrl::StrictMode);
        QStringList problems;
        for (const Row &row : dictionary.rows) {
            const auto problem = [&](const QString &what) {
                problems << dictionary.at(row.line) + QStringLiteral(": ") + what;
            };
            // StrictMode makes malformed addresses invalid instead of having them corrected.
            const QUrl url(row.second, QUrl::StrictMode);
            // An invalid address skips the remaining checks for that row.
            if (!url.isValid()) {
                problem(QStringLiteral("not a well-formed address: %1").arg(url.errorString()));
                continue;
            }
            if (url.scheme() != QLatin1String("https"))
                problem(QStringLiteral("the address is not https"));
            // The host and path comparison runs only for addresses that have a host.
            if (url.host().isEmpty())
                problem(QStringLiteral("the address has no host"));
            else if (url.host() != first.host() || url.path() != first.path())
                problem(QStringLiteral("page %1%2 differs from line %3's %4%5")
                            .arg(url.host(), url.path())
                            .arg(dictionary.rows.front().line)
                            .arg(first.host(), first.path()));
            // For key "Cat", the q parameter must decode to exactly "Cat dream meaning", case
            // included.
            const QString expected = row.first + QStringLiteral(" dream meaning");
            const QString searched = queryValue(row.second, QStringLiteral("q"));
            if (searched != expected)
                problem(
                    QStringLiteral("searches for \"%1\", expected \"%2\"").arg(searched, expected));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
    }

    // The sample is what the user guide walks through: enough new and existing
    // keywords that Overwrite, Do not overwrite and Append give visibly different
    // libraries, one keyword given twice and one with an apostrophe (quoted filters).
    void sampleUpdateMix()
    {
        const Source &sample = source(kSample);
        const Source &library = source(kLibrary);
        // Maps each case-folded library keyword to its row, for the existing-keyword checks.
        QHash<QString, const Row *> inLibrary;
        for (const Row &row : library.rows)
            inLibrary.insert(row.first.toCaseFolded(), &row);

        QStringList problems;
        const int count = int(sample.rows.size());
        // The sample must have 100 to 140 rows, counting repeated keywords.
        if (count < 100 || count > 140)
            problems
                << QStringLiteral("%1: %2 rows, expected 100 to 140").arg(sample.path).arg(count);

        // Groups rows by folded keyword in source order, so front() is the keyword's first
        // occurrence.
        QMap<QString, std::vector<const Row *>> byKeyword;
        for (const Row &row : sample.rows)
            byKeyword[row.first.toCaseFolded()].push_back(&row);

        int fresh = 0;
        int existing = 0;
        QStringList twice;
        bool apostrophe = false;
        // Counts are per distinct keyword: a keyword given twice counts once, as either fresh or
        // existing.
        for (auto it = byKeyword.cbegin(); it != byKeyword.cend(); ++it) {
            const std::vector<const Row *> &rows = it.value();
            const Row &firstRow = *rows.front();
            // Only each keyword's first spelling is tested for an apostrophe.
            apostrophe = apostrophe || firstRow.first.contains(QLatin1Char('\''));
            if (rows.size() > 1) {
                twice << firstRow.first;
                // Three or more rows for one keyword are reported, besides counting it in twice.
                if (rows.size() > 2)
                    problems << sample.at(firstRow.line)
                            + QStringLiteral(": \"%1\" is given %2 times")
                                  .arg(firstRow.first)
                                  .arg(rows.size());
                // The first row adds the keyword; the second must then meet it as an existing one.
                if (inLibrary.contains(it.key()))
                    problems << sample.at(firstRow.line)
                            + QStringLiteral(
                                  ": \"%1\" is given twice but is already in the library")
                                  .arg(firstRow.first);
                for (std::size_t i = 1; i < rows.size(); ++i) {
                    // Each repeat must say something new: meanings equal after wording() are
                    // reported.
                    if (wording(rows[i]->second) == wording(firstRow.second))
                        problems << sample.at(rows[i]->line)
                                + QStringLiteral(": same meaning as line %1").arg(firstRow.line);
                }
            }
            // A keyword absent from the library counts as fresh and needs no meaning comparison.
            const auto known = inLibrary.constFind(it.key());
            if (known == inLibrary.constEnd()) {
                ++fresh;
                continue;
            }
            ++existing;
            // Every row of an existing keyword must differ in wording from the library's meaning.
            for (const Row *row : rows) {
                if (wording(row->second) == wording((*known)->second))
                    problems << sample.at(row->line)
                            + QStringLiteral(": the meaning of \"%1\" repeats the library's (%2)")
                                  .arg(row->first, library.at((*known)->line));
            }
        }
        // Both thresholds apply together, so at least 80 distinct keywords are needed.
        if (fresh < 40)
            problems << QStringLiteral("%1: %2 keywords new to the library, expected at least 40")
                            .arg(sample.path)
                            .arg(fresh);
        if (existing < 40)
            problems << QStringLiteral(
                            "%1: %2 keywords already in the library, expected at least 40")
                            .arg(sample.path)
                            .arg(existing);
        // twice lists the first spelling of every repeated keyword; exactly one entry is required.
        if (twice.size() != 1)
            problems << QStringLiteral(
                            "%1: expected exactly one keyword given twice, found %2 (%3)")
                            .arg(sample.path)
                            .arg(twice.size())
                            .arg(twice.join(QStringLiteral(", ")));
        if (!apostrophe)
            problems << QStringLiteral("%1: no keyword with an apostrophe").arg(sample.path);
        QVERIFY2(problems.isEmpty(), qPrintable(report(problems)));
    }

    void storesHoldSourceRows_data()
    {
        QTest::addColumn<QString>(
            "command"); // lunestore command building a fresh store; empty: read built
        QTest::addColumn<QString>(
            "store"); // file name in a temporary folder, or path of the built store
        QTest::addColumn<QString>("file"); // source
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("numbered"); // Ids run 1, 2, ... in source order

        const QStringList dictionaryFields = {QStringLiteral("Key"), QStringLiteral("Link")};
        const QStringList keywordFields
            = {QStringLiteral("Keyword"), QStringLiteral("Description")};
        const QString readDictionary = QStringLiteral("Select * from dreams");
        const QString readKeywords = QStringLiteral("SELECT * FROM tblKeywords");
        // The build's output folder; rows with an empty command read stores from here instead of
        // building them.
        const QString built
            = qEnvironmentVariable("LUNE_TEST_BINARY_DIR") + QStringLiteral("/bin/");

        // A command builds a fresh store with lunestore; the store column is then just a file
        // name.
        QTest::newRow("dictionary") << QStringLiteral("dictionary") << QStringLiteral("dream.dll")
                                    << kDictionary << readDictionary << dictionaryFields << false;
        // Only the keyword library is read in Id order and checked for Ids 1, 2, ... in source
        // order.
        QTest::newRow("keyword library")
            << QStringLiteral("keywords") << QStringLiteral("keywords.dll") << kLibrary
            << readKeywords + QStringLiteral(" ORDER BY Id") << keywordFields << true;
        QTest::newRow("sample update")
            << QStringLiteral("update") << QStringLiteral("sample-update.udj") << kSample
            << readKeywords << keywordFields << false;
        QTest::newRow("built dictionary")
            << QString() << built + QStringLiteral("dream.dll") << kDictionary << readDictionary
            << dictionaryFields << false;
        QTest::newRow("built sample update")
            << QString() << built + QStringLiteral("samples/sample-update.udj") << kSample
            << readKeywords << keywordFields << false;
    }

    void storesHoldSourceRows()
    {
        QFETCH(QString, command);
        QFETCH(QString, store);
        QFETCH(QString, file);
        QFETCH(QString, statement);
        QFETCH(QStringList, fields);
        QFETCH(bool, numbered);
        // The rows to compare against always come from the source file, also for built stores.
        const Source &src = source(file);

        // The temporary folder and any store built in it are removed when the test returns.
        QTemporaryDir folder;
        QString path = store;
        if (command.isEmpty()) {
            if (overridden())
                QSKIP("the build folder's stores come from the repository's sources, not "
                      "LUNE_CONTENT_DIR");
            QVERIFY2(QFile::exists(path),
                     qPrintable(path + QStringLiteral(": missing; build the project first")));
        } else {
            QVERIFY(folder.isValid());
            path = folder.filePath(store);
            QProcess tool;
            // lunestore gets the command, the source path and the output path, in that order.
            tool.start(QStringLiteral(LUNESTORE_PATH), {command, src.path, path});
            // Allows the tool two minutes (120000 ms) before failing with its error string.
            QVERIFY2(
                tool.waitForFinished(120000),
                qPrintable(QStringLiteral("lunestore %1: %2").arg(command, tool.errorString())));
            // A crash or a non-zero exit fails with the tool's trimmed standard error.
            QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                     qPrintable(
                         QStringLiteral("lunestore %1 failed: %2")
                             .arg(command,
                                  QString::fromLocal8Bit(tool.readAllStandardError()).trimmed())));
        }

        lune::data::ConnectionHandle connection;
        lune::data::RecordsetHandle records;
        QString mismatch;
        try {
            // Database errors from these calls are caught below as DbError and fail the row with
            // their message.
            lune::data::ConnectInterpretation(connection, path);
            lune::data::QueryInterpretation(records, connection, statement);
            const int count = records->RecordCount();
            // The record count must equal the row count before any row is compared.
            if (count != int(src.rows.size()))
                QFAIL(qPrintable(QStringLiteral("%1 holds %2 records, %3 has %4 rows")
                                     .arg(path)
                                     .arg(count)
                                     .arg(src.path)
                                     .arg(src.rows.size())));
            records->MoveFirst();
            // The walk stops at the first mismatch, so only one difference is reported per store.
            for (std::size_t i = 0; i < src.rows.size() && mismatch.isEmpty(); ++i) {
                const Row &row = src.rows[i];
                // Running out of records before the rows end is reported with the 1-based record
                // number.
                if (records->Eof()) {
                    mismatch = QStringLiteral("%1 ends before record %2").arg(path).arg(i + 1);
                    break;
                }
                // Fields are matched by name: the first source field with fields[0] and the second
                // with fields[1].
                const QString expected[] = {row.first, row.second};
                for (int f = 0; f < 2; ++f) {
                    // Values are compared as strings, exactly, with no trimming or case folding.
                    const QString stored = records->value(fields[f]).toString();
                    if (stored != expected[f]) {
                        mismatch = QStringLiteral("%1 record %2: %3 is \"%4\", %5 has \"%6\"")
                                       .arg(path)
                                       .arg(i + 1)
                                       .arg(fields[f], stored, src.at(row.line), expected[f]);
                        break;
                    }
                }
                // Ids are checked only for numbered rows and only when both fields matched.
                if (mismatch.isEmpty() && numbered
                    && records->value(QStringLiteral("Id")).toLongLong() != qint64(i + 1))
                    mismatch = QStringLiteral("%1 record %2 has Id %3 (%4)")
                                   .arg(path)
                                   .arg(i + 1)
                                   .arg(records->value(QStringLiteral("Id")).toLongLong())
                                   .arg(src.at(row.line));
                records->MoveNext();
            }
            // A store with more records than source rows is also a mismatch.
            if (mismatch.isEmpty() && !records->Eof())
                mismatch = QStringLiteral("%1 holds records after the last source row").arg(path);
        } catch (const lune::data::DbError &e) {
            QFAIL(qPrintable(path + QStringLiteral(": ") + e.message()));
        }
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_GUILESS_MAIN(TestContent)
#include "tst_content.moc"
