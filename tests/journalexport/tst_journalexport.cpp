// Export files without windows: each format from a journal full of awkward characters,
// compared byte for byte with files written by hand; the Markdown and HTML read back
// by Qt's own readers; the date range; symbols and meanings; PDF pages, page size and
// text; and exports that fail or are cancelled half way leaving nothing behind.

#include "journal/journalexport.h"

#include "data/store.h"
#include "exportfixture.h"
#include "journalfixture.h"
#include "keywordfixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <sys/stat.h>

using namespace lune;
using journal::DateRange;
using journal::ExportFormat;

namespace {

// A failed read returns a marker naming the path, so a missing file shows up in a byte comparison
// as readable text instead of matching an empty expected file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("(cannot read ") + path.toUtf8() + ")";
    return f.readAll();
}

// The expected files are written by hand and kept in the source tree, found through
// LUNE_TEST_SOURCE_DIR.
QString expectedPath(const QString &name)
{
    return qEnvironmentVariable("LUNE_TEST_SOURCE_DIR")
        + QStringLiteral("/tests/journalexport/expected/") + name;
}

// The first line where two texts part, for a readable failure.
QByteArray firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : QByteArray("(end)");
        const QByteArray y = i < e.size() ? e[i] : QByteArray("(end)");
        if (x != y)
            return "line " + QByteArray::number(i + 1) + ": got [" + x + "] expected [" + y + "]";
    }
    return "same lines";
}

// Searched on the PATH; an empty result means the tool is absent, which initTestCase checks before
// any test runs.
QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Waits up to 60 seconds and returns only standard output; if the tool fails to start the output
// is empty, so the parsers below return -1 or an empty string.
QString runTool(const QString &name, const QStringList &args)
{
    QProcess p;
    p.start(tool(name), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the number after "Pages:" in pdfinfo's report, or -1 when no such line came back.
int pdfPages(const QString &path)
{
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Returns the rest of pdfinfo's "Page size:" line, which the locale test expects to end in
// "(letter)" or "(A4)".
QString pdfPageSize(const QString &path)
{
    const QRegularExpression re(QStringLiteral("Page size:\\s+(.*)"));
    const auto m = re.match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// With page above 0, -f and -l limit the text to that one page; "-" sends the text to standard
// output.
QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

// The text of each page (pdftotext ends every page with a form feed).
QStringList pdfPageTexts(const QString &path)
{
    // The form feed after the last page leaves an empty piece at the end, which is dropped so the
    // list has one text per page.
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace

// Each test gets a fresh temporary folder holding the awkward journal and library, with US English
// as the default locale; tests call exportJournal directly or through write and check the files,
// the callbacks or the errors thrown.
class TestJournalExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textFormats_data();
    void textFormats();
    void markdownReadsBackAsTyped();
    void htmlReadsBackAsTyped();
    void htmlStandsAlone();
    void filesAreUtf8WithoutMark_data();
    void filesAreUtf8WithoutMark();
    void dateRangeSelects_data();
    void dateRangeSelects();
    void progressPerEntry();
    void storedNumbersOutOfRangeKeepDateOrder();
    void pdfProgressNeverGoesBack();

    void pdfPagesAndText_data();
    void pdfPagesAndText();
    void pdfPageSizeFollowsLocale_data();
    void pdfPageSizeFollowsLocale();
    void pdfFootersCountEveryPage_data();
    void pdfFootersCountEveryPage();
    void pdfWithoutEntriesIsTitlePage();
    void pdfAsksAgainThroughLongEntry();
    void pdfCancelInsideLongEntry_data();
    void pdfCancelInsideLongEntry();

    void cancelHalfWayLeavesNothing_data();
    void cancelHalfWayLeavesNothing();
    void unwritableTargetFails_data();
    void unwritableTargetFails();
    void wholeExportReplacesExistingFile();
    void storeErrorsPassOut();

private:
    // Returns the target path, named name plus the format's suffix; a result of 0 or less only
    // warns, leaving the failure to the comparison that reads the file.
    QString write(ExportFormat format, bool symbols, const DateRange &range = {},
                  const QString &name = QStringLiteral("out"));
    void addNights(int count);
    void makeLongEntryJournal();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_journal;
    QString m_keywords;
};

// The PDF tests read their results through pdfinfo and pdftotext, so missing tools stop the run
// here with a hint instead of failing later as -1 page counts.
void TestJournalExport::initTestCase()
{
    QVERIFY2(!tool(QStringLiteral("pdfinfo")).isEmpty(),
             "pdfinfo is missing: run scripts/install-deps.sh");
    QVERIFY2(!tool(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing: run scripts/install-deps.sh");
}

void TestJournalExport::init()
{
    // The expected files and the long dates such as "Monday, March 7, 2011" are US English;
    // pdfPageSizeFollowsLocale changes the default, which is why cleanup sets it back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_journal = m_dir->filePath(QStringLiteral("Dreams.dll"));
    m_keywords = m_dir->filePath(QStringLiteral("keywords.dll"));
    journalfixture::makeJournal(m_journal, exportfixture::awkwardEntries());
    keywordfixture::makeLibrary(m_keywords, exportfixture::awkwardLibrary());
}

void TestJournalExport::cleanup()
{
    m_dir.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Thin wrapper: the options carry only format and symbols, and the range defaults to open at both
// ends.
QString TestJournalExport::write(ExportFormat format, bool symbols, const DateRange &range,
                                 const QString &name)
{
    const QString target = m_dir->filePath(name + QLatin1Char('.') + journal::exportSuffix(format));
    journal::ExportOptions options;
    options.format = format;
    options.includeSymbols = symbols;
    const int written = journal::exportJournal(m_journal, m_keywords, range, target, options);
    if (written <= 0)
        qWarning("nothing written to %s", qPrintable(target));
    return target;
}

void TestJournalExport::textFormats_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected");

    const QDate none;
    QTest::newRow("markdown") << ExportFormat::Markdown << false << none << none << "all.md";
    QTest::newRow("html") << ExportFormat::Html << false << none << none << "all.html";
    QTest::newRow("text") << ExportFormat::PlainText << false << none << none << "all.txt";
    QTest::newRow("markdown, symbols")
        << ExportFormat::Markdown << true << none << none << "symbols.md";
    QTest::newRow("html, symbols") << ExportFormat::Html << true << none << none << "symbols.html";
    QTest::newRow("text, symbols")
        << ExportFormat::PlainText << true << none << none << "symbols.txt";
    // From 10 March 2011 to 1 August 2012 holds the second and third awkward entries.
    QTest::newRow("text, range") << ExportFormat::PlainText << false << QDate(2011, 3, 10)
                                 << QDate(2012, 8, 1) << "range.txt";
}

void TestJournalExport::textFormats()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, symbols);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);

    const QByteArray actual = readFile(write(format, symbols, {from, to}));
    const QByteArray wanted = readFile(expectedPath(expected));
    QVERIFY2(actual == wanted, firstDifference(actual, wanted).constData());

    // The renderers give the same bytes as the file.
    journal::ExportOptions options;
    options.format = format;
    options.includeSymbols = symbols;
    // The same path the export takes: entries read for the range, then joined with the library's
    // meanings or marked as without symbols, and rendered by the format's renderer.
    auto records = journal::readJournalEntries(m_journal, {from, to});
    const auto entries = symbols
        ? journal::withSymbols(std::move(records), journal::readExportLibrary(m_keywords))
        : journal::withoutSymbols(std::move(records));
    // Only the three text formats reach here, so anything not Markdown or HTML is plain text.
    const QByteArray rendered = format == ExportFormat::Markdown
        ? journal::renderMarkdown(entries, options)
        : format == ExportFormat::Html ? journal::renderHtml(entries, options)
                                       : journal::renderPlainText(entries, options);
    QCOMPARE(rendered, wanted);
}

// Read back by Qt's CommonMark reader (md4c), every line of every entry shows with
// its characters as typed and nothing became a heading, list, link or code. That
// reader turns character references through HTML, which folds white space, so lines
// are compared without their outer spaces here; the references themselves are in the
// expected files.
void TestJournalExport::markdownReadsBackAsTyped()
{
    QTextDocument document;
    // Read in CommonMark, the dialect the written Markdown has to survive.
    document.setMarkdown(QString::fromUtf8(readFile(write(ExportFormat::Markdown, true))),
                         QTextDocument::MarkdownDialectCommonMark);
    QString raw = document.toRawText();
    // Qt's reader gives line and paragraph separators; both become line breaks so the texts split
    // into lines.
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    auto trimmedLines = [](const QString &text) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &l : lines)
            l = l.trimmed();
        return lines.join(QLatin1Char('\n'));
    };
    const QString shown = trimmedLines(raw);

    for (const journalfixture::Entry &e : exportfixture::awkwardEntries()) {
        // The file has no carriage returns (filesAreUtf8WithoutMark), so the stored CR LF is
        // turned into a plain line break before comparing.
        QString text = e.text.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (text.endsWith(QLatin1Char('\n'))) // a paragraph cannot end with a break
            text.chop(1);
        QVERIFY2(shown.contains(trimmedLines(text)),
                 qPrintable(QStringLiteral("text not shown as typed:\n") + text
                            + QStringLiteral("\n--- shown:\n") + shown));
        // The name is trimmed because "  Spaced name  " loses its outer spaces, and framed by line
        // breaks so it must stand on a line of its own.
        QVERIFY2(
            shown.contains(QLatin1Char('\n') + e.name.toString().trimmed() + QLatin1Char('\n')),
            qPrintable(e.name.toString()));
    }
    QVERIFY(shown.contains(QStringLiteral("\nMonday, March 7, 2011\n")));
    // A library meaning keeps its line break and characters when listed after its keyword.
    QVERIFY(shown.contains(
        QStringLiteral("\nsea: The unconscious: <deep> & \"wide\"\n*Calm* or stormy.\n")));
    // Nothing became a heading, list item, link or code but the title, the entry names,
    // their symbol headings and the symbol lists.
    int headings = 0;
    QStringList listed;
    // Every block is walked: headings are counted, list items collected, and each fragment checked
    // for formatting.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() > 0)
            ++headings;
        if (b.textList())
            listed << b.text();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A fragment outside a heading may carry no link, fixed pitch, strike-out or bold;
            // italic is allowed only where the text holds ", 20", as the long dates do and no
            // entry text does.
            const bool plain = !f.isAnchor() && !f.fontFixedPitch() && !f.fontStrikeOut()
                && f.fontWeight() <= QFont::Normal;
            QVERIFY2(plain || b.blockFormat().headingLevel() > 0, qPrintable(it.fragment().text()));
            QVERIFY2(!f.fontItalic() || it.fragment().text().contains(QStringLiteral(", 20")),
                     qPrintable(it.fragment().text()));
        }
    }
    // One title, then for each of the 4 entries its name and its symbols heading: 1 + 2 × 4 = 9.
    QCOMPARE(headings, 1 + 2 * int(exportfixture::awkwardEntries().size()));
    // (Qt's reader makes the line after a break in a list item a block of its own.)
    const QStringList symbols {QStringLiteral("Moon: Intuition and cycles."),
                               QStringLiteral("sea: The unconscious: <deep> & \"wide\""),
                               QStringLiteral("*Calm* or stormy."),
                               QStringLiteral("water: Feelings."),
                               QStringLiteral("מים: Water, in Hebrew.")};
    // The second entry gives Moon, sea and water, the third gives מים; "dragon" is in the library
    // but in no entry, so it is not listed.
    QCOMPARE(listed, symbols);
}

// Qt's HTML reader keeps the texts' white space (pre-wrap) and finds no markup in them.
void TestJournalExport::htmlReadsBackAsTyped()
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(readFile(write(ExportFormat::Html, true))));
    // The plain text of the read document, in which every entry's text and name must appear as
    // typed.
    const QString shown = document.toPlainText();
    for (const journalfixture::Entry &e : exportfixture::awkwardEntries()) {
        QString text = e.text.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (text.endsWith(QLatin1Char('\n'))) // the reader drops a block's last breaks
            text.chop(1);
        QVERIFY2(shown.contains(text), qPrintable(text));
        QVERIFY2(shown.contains(e.name.toString()), qPrintable(e.name.toString()));
    }
    QVERIFY(
        shown.contains(QStringLiteral("The unconscious: <deep> & \"wide\"\n*Calm* or stormy.")));
}

void TestJournalExport::htmlStandsAlone()
{
    const QString html = QString::fromUtf8(readFile(write(ExportFormat::Html, true)));
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>\n")));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("<style>")));
    // None of these may appear, so the page loads nothing from outside the file.
    for (const char *outside : {"src=", "href=", "@import", "url(", "<link", "<script"})
        QVERIFY2(!html.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
    // Every text block finds its own direction.
    QCOMPARE(html.count(QStringLiteral("<div class=\"text\" dir=\"auto\">")), 4);
    QCOMPARE(html.count(QStringLiteral("<h2 dir=\"auto\">")), 4);
}

void TestJournalExport::filesAreUtf8WithoutMark_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("markdown") << ExportFormat::Markdown;
    QTest::newRow("html") << ExportFormat::Html;
    QTest::newRow("text") << ExportFormat::PlainText;
}

void TestJournalExport::filesAreUtf8WithoutMark()
{
    QFETCH(ExportFormat, format);
    const QByteArray bytes = readFile(write(format, true));
    // No byte order mark at the start.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Stateless, so hasError reports only this decode of the whole file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    QVERIFY(!utf8.hasError());
    QVERIFY(bytes.contains("\xF0\x9F\x8C\x99")); // the moon, as UTF-8
    QVERIFY(text.contains(QStringLiteral("حلمت بالبحر")));
    // Not one carriage return, although the second entry was stored with CR LF.
    QVERIFY(!bytes.contains('\r'));
}

void TestJournalExport::dateRangeSelects_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("names");

    // Both ends invalid: the whole journal; names are parts of the entry names, searched for in
    // date order.
    QTest::newRow("all") << QDate() << QDate() << QStringList {"Flying", "Moon", "חלום", "Spaced"};
    // Both ends fall exactly on entry dates, and both of those entries are included.
    QTest::newRow("both ends included")
        << QDate(2011, 3, 20) << QDate(2012, 8, 1) << QStringList {"Moon", "חלום"};
    QTest::newRow("one day") << QDate(2013, 1, 5) << QDate(2013, 1, 5) << QStringList {"Spaced"};
    // Ends the day before the Moon entry, so only the first entry is left.
    QTest::newRow("open start") << QDate() << QDate(2011, 3, 19) << QStringList {"Flying"};
    // The range falls between the second and third entries: the count is 0 and no file is made.
    QTest::newRow("no entries: no file")
        << QDate(2011, 3, 21) << QDate(2012, 7, 31) << QStringList {};
}

void TestJournalExport::dateRangeSelects()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, names);

    const QString target = m_dir->filePath(QStringLiteral("range.md"));
    journal::ExportOptions options;
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {from, to}, target, options),
             int(names.size()));
    if (names.isEmpty()) {
        QVERIFY(!QFile::exists(target));
        return;
    }
    const QString md = QString::fromUtf8(readFile(target));
    // One level-two heading per entry, counted by the line start "## ".
    QCOMPARE(md.count(QStringLiteral("\n## ")), names.size());
    qsizetype at = 0;
    for (const QString &name : names) { // in date order
        // Each name must be found after the one before; the first must also lie after position 0,
        // where the title is.
        const qsizetype found = md.indexOf(name, at);
        QVERIFY2(found > at, qPrintable(name));
        at = found;
    }
}

// Rows written by other programs may hold a month or day out of range; the entry is
// shown on the nearest real date, and the export keeps date order by that date.
void TestJournalExport::storedNumbersOutOfRangeKeepDateOrder()
{
    // Month 13 becomes December 1 and February 31 becomes February 28 of 2011, so the order by
    // date is ids 4, 3, 2, 1, the opposite of the stored order.
    journalfixture::makeJournal(
        m_journal,
        {{1, 2011, 12, 5, QStringLiteral("Fifth"), QStringLiteral("a")},
         {2, 2011, 13, 1, QStringLiteral("First"), QStringLiteral("b")},
         {3, 2011, 2, 31, QStringLiteral("Last of February"), QStringLiteral("c")},
         {4, 2011, 2, 20, QStringLiteral("Twentieth"), QStringLiteral("d")}});
    const QString target = m_dir->filePath(QStringLiteral("order.txt"));
    journal::ExportOptions options;
    options.format = ExportFormat::PlainText;
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options), 4);
    const QString txt = QString::fromUtf8(readFile(target));
    qsizetype at = 0;
    for (const QString &line : {QStringLiteral("Twentieth\nSunday, February 20, 2011"),
                                QStringLiteral("Last of February\nMonday, February 28, 2011"),
                                QStringLiteral("First\nThursday, December 1, 2011"),
                                QStringLiteral("Fifth\nMonday, December 5, 2011")}) {
        const qsizetype found = txt.indexOf(line, at);
        QVERIFY2(found >= at, qPrintable(line + QStringLiteral(" in\n") + txt));
        // Moving past the match makes the next line have to come later in the file.
        at = found + 1;
    }
}

void TestJournalExport::progressPerEntry()
{
    // The callback gets (done, total) and returns true to go on; for HTML it is called once per
    // entry, 1 to 4 of 4.
    QList<QPair<int, int>> calls;
    journal::ExportOptions options;
    options.format = ExportFormat::Html;
    const QString target = m_dir->filePath(QStringLiteral("p.html"));
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&calls](int done, int total) {
                                        calls.append({done, total});
                                        return true;
                                    }),
             4);
    const QList<QPair<int, int>> expected {{1, 4}, {2, 4}, {3, 4}, {4, 4}};
    QCOMPARE(calls, expected);
}

// Long entries make more pages than entries: the bar must still only move forward
// and end full.
void TestJournalExport::pdfProgressNeverGoesBack()
{
    QString longText;
    // Two entries of 600 lines each fill many pages, so the pages give more calls than the entries
    // do.
    for (int i = 0; i < 600; ++i)
        longText += QStringLiteral("Line %1 of a long dream about the sea.\n").arg(i);
    journalfixture::makeJournal(m_journal,
                                {{1, 2011, 3, 7, QStringLiteral("Long"), longText},
                                 {2, 2011, 3, 8, QStringLiteral("Longer"), longText}});
    QList<QPair<int, int>> calls;
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    const QString target = m_dir->filePath(QStringLiteral("p.pdf"));
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&calls](int done, int total) {
                                        calls.append({done, total});
                                        return true;
                                    }),
             2);
    QVERIFY(calls.size() > 2);
    double last = 0;
    for (const auto &[done, total] : calls) {
        QVERIFY(total > 0 && done <= total);
        // Compared as a share of the total, so the check holds however the total is counted.
        const double share = double(done) / total;
        QVERIFY2(share >= last,
                 qPrintable(QStringLiteral("%1 of %2 after %3").arg(done).arg(total).arg(last)));
        last = share;
    }
    // The last call has done equal to total, so the bar ends full.
    QCOMPARE(calls.last().first, calls.last().second);
}

void TestJournalExport::pdfPagesAndText_data()
{
    QTest::addColumn<int>("partLength");
    QTest::addColumn<int>("leastPages");
    QTest::newRow("one part") << 1000000 << 4;
    // A long journal is laid out in parts, each from a new page: every entry and page
    // is still there, numbered through.
    QTest::newRow("parts") << 3000 << 6;
}

void TestJournalExport::pdfPagesAndText()
{
    QFETCH(int, partLength);
    QFETCH(int, leastPages);
    // The awkward entries, then enough long ones for several pages.
    std::vector<journalfixture::Entry> more;
    for (int i = 0; i < 40; ++i) {
        QString text;
        for (int line = 0; line < 12; ++line)
            text += QStringLiteral("Line %1 of night %2 by the sea.\n").arg(line).arg(i);
        // A worked case: night 13 is dated month 2, day 2 of 2014.
        more.push_back({0, 2014, 1 + i % 12, 1 + i / 12, QStringLiteral("Night %1").arg(i), text});
    }
    journalfixture::addEntries(m_journal, more);

    QList<QPair<int, int>> calls;
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    options.includeSymbols = true;
    options.pdfPartLength = partLength;
    const QString target = m_dir->filePath(QStringLiteral("journal.pdf"));
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&calls](int done, int total) {
                                        calls.append({done, total});
                                        return true;
                                    }),
             44);
    QVERIFY(readFile(target).startsWith("%PDF-"));

    const int pages = pdfPages(target);
    QVERIFY2(pages >= leastPages, qPrintable(QString::number(pages)));
    // One call per entry, then one per page; the pages fill the second half of the
    // steps, and the last page ends it.
    QCOMPARE(calls.size(), 44 + pages);
    // The 44th call, at index 43, ends the entries at 44 of 88, the half-way mark of twice the
    // entry count.
    QCOMPARE(calls.at(43), qMakePair(44, 88));
    QCOMPARE(calls.last(), qMakePair(88, 88));

    const QString text = pdfText(target);
    // Every entry, in date order. (A heading pushed to the next page is also drawn,
    // clipped away, at the foot of the page before: pdftotext reads clipped text too.)
    QStringList byDate; // night i is dated month 1 + i % 12, day 1 + i / 12
    // The nights in date order by month, then day; i of 40 or more is skipped, e.g. month 5, day 4
    // would be night 40.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 4; ++day)
            if (const int i = (day - 1) * 12 + month - 1; i < 40)
                byDate << QStringLiteral("Night %1\n").arg(i);
    QStringList shownOrder = byDate;
    // Sorted by where each name first appears; a missing name would sort first, but the contains
    // check below reports it by name.
    std::sort(shownOrder.begin(), shownOrder.end(), [&text](const QString &a, const QString &b) {
        return text.indexOf(a) < text.indexOf(b);
    });
    for (const QString &night : byDate)
        QVERIFY2(text.contains(night), qPrintable(night));
    QCOMPARE(shownOrder, byDate);
    for (const char *shown :
         {"Dream Journal", "Flying *high* & <low> \"q\" 'a'", "Monday, March 7, 2011",
          "# Not a heading", "[link](x) & <b>bold</b> `tick` \\ back", "Symbols found",
          "sea: The unconscious: <deep> & \"wide\"", "No symbols found.", "Night 39",
          "Line 11 of night 39 by the sea."})
        QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
    QVERIFY(text.contains(QStringLiteral("מים")));
    // Page numbers: "n / pages" on each page.
    QVERIFY2(pdfText(target, 1).contains(QStringLiteral("1 / %1").arg(pages)),
             qPrintable(pdfText(target, 1)));
    QVERIFY(pdfText(target, pages).contains(QStringLiteral("%1 / %1").arg(pages)));
}

void TestJournalExport::pdfPageSizeFollowsLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("size");
    QTest::newRow("United States: Letter")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "(letter)";
    QTest::newRow("United Kingdom: A4")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << "(A4)";
    QTest::newRow("Germany: A4") << QLocale(QLocale::German, QLocale::Germany) << "(A4)";
}

void TestJournalExport::pdfPageSizeFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, size);
    // Changes the default for this test only; cleanup sets US English back.
    QLocale::setDefault(locale);
    const QString target = write(ExportFormat::Pdf, false);
    const QString pageSize = pdfPageSize(target);
    QVERIFY2(pageSize.endsWith(size), qPrintable(pageSize));
    // The date as that locale writes it out.
    QVERIFY(pdfText(target).contains(locale.toString(QDate(2011, 3, 7), QLocale::LongFormat)));
}

// The awkward entries, then count more of 12 lines each, dated through 2014.
void TestJournalExport::addNights(int count)
{
    // The nights' dates follow 1 + i % 12 for the month and 1 + i / 12 for the day, so 40 nights
    // run from January 1 to April 4 of 2014.
    std::vector<journalfixture::Entry> more;
    for (int i = 0; i < count; ++i) {
        QString text;
        for (int line = 0; line < 12; ++line)
            text += QStringLiteral("Line %1 of night %2 by the sea.\n").arg(line).arg(i);
        more.push_back({0, 2014, 1 + i % 12, 1 + i / 12, QStringLiteral("Night %1").arg(i), text});
    }
    journalfixture::addEntries(m_journal, more);
}

void TestJournalExport::pdfFootersCountEveryPage_data()
{
    QTest::addColumn<int>("partLength");
    QTest::addColumn<bool>("partPerEntry");
    QTest::newRow("one part") << 1000000 << false;
    QTest::newRow("parts") << 3000 << false;
    // Every entry a part of its own, and so on a page of its own.
    QTest::newRow("a part per entry") << 1 << true;
}

// Each footer holds its page's number and the total, on every page of a journal laid
// out in parts, however many.
void TestJournalExport::pdfFootersCountEveryPage()
{
    QFETCH(int, partLength);
    QFETCH(bool, partPerEntry);
    addNights(40);
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    options.includeSymbols = true;
    options.pdfPartLength = partLength;
    const QString target = m_dir->filePath(QStringLiteral("footers.pdf"));
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options), 44);

    const int pages = pdfPages(target);
    const QStringList texts = pdfPageTexts(target);
    QCOMPARE(texts.size(), pages);
    // With a part per entry each of the 44 entries starts a page, so at least 44 pages; otherwise
    // at least 5.
    QVERIFY2(pages >= (partPerEntry ? 44 : 5), qPrintable(QString::number(pages)));
    // A footer is a line holding only "n / total"; each page must have exactly one, with its own
    // number, so the numbering runs on across parts.
    const QRegularExpression footer(QStringLiteral("^(\\d+) / (\\d+)$"),
                                    QRegularExpression::MultilineOption);
    for (int i = 0; i < pages; ++i) {
        QStringList footers;
        for (auto it = footer.globalMatch(texts.at(i)); it.hasNext();)
            footers << it.next().captured(0);
        QCOMPARE(footers, QStringList {QStringLiteral("%1 / %2").arg(i + 1).arg(pages)});
    }
    if (partPerEntry) {
        // Each night opens a page: the first line of the page is its name.
        int opened = 0;
        // A page whose text begins "Night " opens with a night's name; all 40 must.
        for (const QString &text : texts)
            if (text.startsWith(QLatin1String("Night ")))
                ++opened;
        QCOMPARE(opened, 40);
    }
}

// Written without entries (the export itself writes no file then), a PDF is its
// title page.
void TestJournalExport::pdfWithoutEntriesIsTitlePage()
{
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    const QString target = m_dir->filePath(QStringLiteral("empty.pdf"));
    // writeExport takes the entries directly, so an empty list still writes a file, unlike
    // exportJournal.
    QVERIFY(journal::writeExport(target, {}, options));
    QCOMPARE(pdfPages(target), 1);
    const QString text = pdfText(target);
    QVERIFY2(text.contains(QStringLiteral("Dream Journal")), qPrintable(text));
    // (pdftotext may run the footer's narrow spaces together.)
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("^1 ?/ ?1$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(text));
}

// One entry of 6,000 lines (some 240,000 characters), then a short one.
void TestJournalExport::makeLongEntryJournal()
{
    QString longText;
    // Line numbers padded to four characters, so every line has the same length.
    for (int i = 0; i < 6000; ++i)
        longText += QStringLiteral("Line %1 of a long dream about the sea.\n").arg(i, 4);
    journalfixture::makeJournal(
        m_journal,
        {{1, 2011, 3, 7, QStringLiteral("Long"), longText},
         {2, 2011, 3, 8, QStringLiteral("Short"), QStringLiteral("A short dream.")}});
}

// Laying out a long entry asks again, at the same step, every few pages' worth of
// text; drawing asks once per page (and, while waiting for pages laid out ahead,
// again at the same step).
void TestJournalExport::pdfAsksAgainThroughLongEntry()
{
    makeLongEntryJournal();
    QList<QPair<int, int>> calls;
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    const QString target = m_dir->filePath(QStringLiteral("long.pdf"));
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&calls](int done, int total) {
                                        calls.append({done, total});
                                        return true;
                                    }),
             2);
    const int pages = pdfPages(target);
    QVERIFY2(pages > 100, qPrintable(QString::number(pages)));
    // 240,000 characters asked about at least every 32,768 and at each entry's end.
    const int whileLong = int(calls.count(qMakePair(0, 4)));
    QVERIFY2(whileLong >= 6, qPrintable(QString::number(whileLong)));
    // Layout ends with one call at 1 when the long entry is done, then 2 after the short one.
    QCOMPARE(calls.count(qMakePair(1, 4)), 1);
    QCOMPARE(calls.at(whileLong), qMakePair(1, 4));
    QCOMPARE(calls.at(whileLong + 1), qMakePair(2, 4));
    // Then one step per page, in order, the last page ending it.
    for (qsizetype i = whileLong + 2; i < calls.size(); ++i)
        QVERIFY(calls.at(i).first >= calls.at(i - 1).first);
    // At least one call for each page after the layout calls.
    QVERIFY2(calls.size() - whileLong - 2 >= pages, qPrintable(QString::number(calls.size())));
    QCOMPARE(calls.last(), qMakePair(4, 4));
    QVERIFY(pdfText(target, pages).contains(QStringLiteral("%1 / %1").arg(pages)));
}

void TestJournalExport::pdfCancelInsideLongEntry_data()
{
    QTest::addColumn<int>("cancelAt");
    // The callback returns false on call number cancelAt: calls 1 and 3 fall in the long entry's
    // layout at step 0, call 12 in drawing at step 2.
    QTest::newRow("laying out") << 1;
    QTest::newRow("laying out, later") << 3;
    QTest::newRow("drawing") << 12;
}

// A cancel while the long entry is laid out or drawn stops the export at once: the
// callback is not asked again and nothing is left.
void TestJournalExport::pdfCancelInsideLongEntry()
{
    QFETCH(int, cancelAt);
    makeLongEntryJournal();
    journal::ExportOptions options;
    options.format = ExportFormat::Pdf;
    const QString target = m_dir->filePath(QStringLiteral("long.pdf"));
    QList<QPair<int, int>> calls;
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&calls, cancelAt](int done, int total) {
                                        calls.append({done, total});
                                        return calls.size() < cancelAt;
                                    }),
             -1);
    // Exactly cancelAt calls, so the export was not asked again after the refusal.
    QCOMPARE(calls.size(), cancelAt);
    // Cancelled inside the long entry's layout, or on one of its first pages.
    QVERIFY2(
        cancelAt < 12 ? calls.last().first == 0 : calls.last().first == 2,
        qPrintable(QStringLiteral("%1 of %2").arg(calls.last().first).arg(calls.last().second)));
    // No file whose name starts with "long": neither the target nor anything beside it.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("long*")}, QDir::Files | QDir::Hidden),
             QStringList {});
}

void TestJournalExport::cancelHalfWayLeavesNothing_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<bool>("existing");
    QTest::newRow("markdown, new file") << ExportFormat::Markdown << 2 << false;
    QTest::newRow("html, existing file") << ExportFormat::Html << 3 << true;
    QTest::newRow("text, existing file, first entry") << ExportFormat::PlainText << 1 << true;
    QTest::newRow("pdf, while adding entries") << ExportFormat::Pdf << 2 << true;
    QTest::newRow("pdf, while drawing pages") << ExportFormat::Pdf << 5 << true;
}

void TestJournalExport::cancelHalfWayLeavesNothing()
{
    QFETCH(ExportFormat, format);
    QFETCH(int, cancelAt);
    QFETCH(bool, existing);

    QDir folder(m_dir->filePath(QStringLiteral("out")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString target
        = folder.filePath(QStringLiteral("journal.") + journal::exportSuffix(format));
    // An older file the cancelled export must leave byte for byte.
    const QByteArray before = "an older export that must survive\n";
    if (existing) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }

    journal::ExportOptions options;
    options.format = format;
    int steps = 0;
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options,
                                    [&steps, cancelAt](int done, int) {
                                        ++steps;
                                        return done < cancelAt;
                                    }),
             -1);
    // Done rises by one each step, so with cancelAt 2 the calls are done 1 (go on) and done 2
    // (stop): 2 steps.
    QCOMPARE(steps, cancelAt);
    if (existing)
        QCOMPARE(readFile(target), before);
    else
        QVERIFY(!QFile::exists(target));
    // No temporary left beside it either.
    const QStringList left = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The folder holds only the older file, or nothing when there was none.
    QCOMPARE(left, existing ? QStringList {QFileInfo(target).fileName()} : QStringList {});
}

void TestJournalExport::unwritableTargetFails_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("missing folder") << "missing/journal.md" << ExportFormat::Markdown;
    QTest::newRow("missing folder, pdf") << "missing/journal.pdf" << ExportFormat::Pdf;
    QTest::newRow("a folder") << "folder.html" << ExportFormat::Html;
    // Never replaced by a regular file.
    QTest::newRow("a named pipe") << "pipe.txt" << ExportFormat::PlainText;
    QTest::newRow("a named pipe, pdf") << "pipe.txt" << ExportFormat::Pdf;
}

void TestJournalExport::unwritableTargetFails()
{
    QFETCH(QString, target);
    QFETCH(ExportFormat, format);
    // Both the folder and the pipe are made for every row, so each target's obstacle is there.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.html")));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe.txt"))).constData(), 0600),
        0);
    const QString path = m_dir->filePath(target);

    journal::ExportOptions options;
    options.format = format;
    QString why;
    // The failure comes as an ExportError whose text starts "Cannot write", the path in native
    // separators and a colon.
    try {
        journal::exportJournal(m_journal, m_keywords, {}, path, options);
    } catch (const journal::ExportError &e) {
        why = QString::fromUtf8(e.what());
    }
    QVERIFY2(why.startsWith(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path)
                            + QLatin1Char(':')),
             qPrintable(why));
    // Longer than the prefix, path and separator together, so some reason text follows the colon.
    QVERIFY(why.size()
            > QStringLiteral("Cannot write ").size() + path.size() + 3); // a reason follows
    // The target is not a regular file afterwards: a folder stays a folder and a pipe a pipe.
    QVERIFY(!QFileInfo(path).isFile());
    if (target.startsWith(QLatin1String("pipe"))) {
        QVERIFY2(why.endsWith(QLatin1String(": it is a named pipe (FIFO), not a file.")),
                 qPrintable(why));
        // stat shows the pipe is still a FIFO.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }
}

void TestJournalExport::wholeExportReplacesExistingFile()
{
    const QString target = m_dir->filePath(QStringLiteral("all.txt"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written and closed before the export, so its length is on disk when the export replaces it.
    f.write(QByteArray(100000, 'x')); // longer than the export: nothing of it may stay
    f.close();
    journal::ExportOptions options;
    options.format = ExportFormat::PlainText;
    QCOMPARE(journal::exportJournal(m_journal, m_keywords, {}, target, options), 4);
    // Equal to the expected file, so no tail of the 100,000 bytes stays.
    QCOMPARE(readFile(target), readFile(expectedPath(QStringLiteral("all.txt"))));
}

void TestJournalExport::storeErrorsPassOut()
{
    const QString target = m_dir->filePath(QStringLiteral("x.md"));
    journal::ExportOptions options;
    // A journal that is not a store.
    const QString notAStore = m_dir->filePath(QStringLiteral("junk.dll"));
    QFile f(notAStore);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes of one letter, a file the store layer cannot read.
    f.write(QByteArray(4096, 'j'));
    f.close();
    // The store's DbError passes out of exportJournal as it is.
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             journal::exportJournal(notAStore, m_keywords, {}, target, options));
    // Symbols asked, the library cannot be read.
    options.includeSymbols = true;
    // The same junk file, now given as the library, is read only because symbols are asked.
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             journal::exportJournal(m_journal, notAStore, {}, target, options));
    // Neither failed export created the target.
    QVERIFY(!QFile::exists(target));
}

QTEST_MAIN(TestJournalExport)
#include "tst_journalexport.moc"
