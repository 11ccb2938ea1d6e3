#include "journalexport.h"

#include "data/safefile.h"
#include "data/store.h"
#include "keywords/keywordlibrary.h"
#include "keywords/keywordmatcher.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>

namespace lune::journal {

namespace {

const QString kSymbolsHeading = QStringLiteral("Symbols found");
const QString kNoSymbols = QStringLiteral("No symbols found.");

// Stored texts may come with CR LF or a lone CR (rows written by other programs); every
// format writes line feeds.
QStringList textLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

QString normalisedText(const QString &text)
{
    return textLines(text).join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------
// Markdown
//
// Markdown keeps each text verbatim this way: every line of the text is a line of one
// paragraph, ended by a backslash (a hard line break) except the paragraph's last; an
// empty line is a lone backslash, so blank lines stay inside the paragraph instead of
// ending it. Spaces and tabs at the start or end of a line become character references
// (&#32; and &#9;), which no reader strips or takes for indentation (no code block).
// Characters that Markdown reads as syntax anywhere in a line (\ ` * _ [ ] < > & ~ | #)
// get a backslash, and so does a line's first character when it could open a block
// (+ - =, or the dot or parenthesis after a number: a list). Taking these escapes away
// gives the text back exactly, and a CommonMark reader shows it exactly; only empty
// lines at the very end of a text are left out, since a paragraph cannot end with a
// break.

bool isMarkdownSyntax(QChar c)
{
    switch (c.unicode()) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '<':
    case '>':
    case '&':
    case '~':
    case '|':
    case '#': return true;
    default: return false;
    }
}

QString whitespaceReference(QChar c)
{
    return c == QLatin1Char('\t') ? QStringLiteral("&#9;") : QStringLiteral("&#32;");
}

bool isBlankCharacter(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString markdownLine(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlankCharacter(line.at(begin)))
        ++begin;
    while (end > begin && isBlankCharacter(line.at(end - 1)))
        --end;

    QString out;
    out.reserve(line.size() + 16);
    for (qsizetype i = 0; i < begin; ++i)
        out += whitespaceReference(line.at(i));

    // A block marker only counts at the start of a line; leading white space is a
    // reference now, so only a line that starts with the text itself needs this.
    qsizetype listMarker = -1;
    if (begin == 0) {
        qsizetype d = 0;
        while (d < end && d < 9 && line.at(d).isDigit() && line.at(d).unicode() < 128)
            ++d;
        if (d > 0 && d < end && (line.at(d) == QLatin1Char('.') || line.at(d) == QLatin1Char(')')))
            listMarker = d;
    }
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = line.at(i);
        const bool opensBlock
            = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('='));
        if (isMarkdownSyntax(c) || opensBlock || i == listMarker)
            out += QLatin1Char('\\');
        out += c;
    }
    for (qsizetype i = end; i < line.size(); ++i)
        out += whitespaceReference(line.at(i));
    return out;
}

// The lines of a paragraph that shows text line by line; indent starts every line
// after the first (inside a list item).
QString markdownParagraph(const QString &text, const QString &indent = QString())
{
    QStringList lines = textLines(text);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += indent;
        out += markdownLine(lines.at(i));
        if (i + 1 < lines.size())
            out += QLatin1Char('\\');
        out += QLatin1Char('\n');
    }
    return out;
}

QString markdownHeader(const ExportOptions &options)
{
    return QStringLiteral("# ") + markdownLine(options.title) + QStringLiteral("\n");
}

QString markdownEntry(const ExportEntry &entry, const ExportOptions &options)
{
    const JournalRecord &r = entry.record;
    QString out = QStringLiteral("\n## ");
    // A heading is one line.
    out += markdownLine(textLines(r.name).join(QLatin1Char(' ')));
    out += QStringLiteral("\n\n*") + markdownLine(exportDateText(r.date)) + QStringLiteral("*\n");
    const QString text = markdownParagraph(r.text);
    if (!text.isEmpty())
        out += QLatin1Char('\n') + text;
    if (options.includeSymbols) {
        out += QStringLiteral("\n### ") + kSymbolsHeading + QStringLiteral("\n\n");
        if (entry.symbols.empty())
            out += kNoSymbols + QLatin1Char('\n');
        for (const FoundSymbol &s : entry.symbols) {
            out += QStringLiteral("- ");
            out += markdownParagraph(s.keyword + QStringLiteral(": ") + s.meaning,
                                     QStringLiteral("  "));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// HTML: one file with its style inside and no outside reference. Texts keep their
// white space and line breaks (white-space: pre-wrap) and each block finds its own
// direction (dir="auto"), so right-to-left entries read right.

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// The user's language and country ("en-US"), which the dates are written in.
QString htmlLanguage()
{
    const QLocale locale;
    return locale.language() == QLocale::C
        ? QStringLiteral("en")
        : locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString htmlHeader(const ExportOptions &options)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html lang=\"%1\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<meta name=\"generator\" content=\"Lune Dream\">\n"
               "<title>%2</title>\n"
               "<style>\n"
               "body { font-family: Georgia, \"Times New Roman\", serif; line-height: 1.5;"
               " color: #222; background: #fff; max-width: 46em; margin: 2em auto; padding: 0 1em; "
               "}\n"
               "h1 { font-size: 1.8em; margin: 0 0 1em; padding-bottom: 0.3em;"
               " border-bottom: 1px solid #ccc; }\n"
               "article { margin: 0 0 2em; padding-top: 1em; border-top: 1px solid #e4e4e4; }\n"
               "h2 { font-size: 1.3em; margin: 0; white-space: pre-wrap; }\n"
               ".date { color: #666; font-style: italic; margin: 0.2em 0 1em; }\n"
               ".text { white-space: pre-wrap; overflow-wrap: break-word; }\n"
               "h3 { font-size: 1em; margin: 1.2em 0 0.4em; }\n"
               "dl { margin: 0; }\n"
               "dt { font-weight: bold; white-space: pre-wrap; }\n"
               "dd { margin: 0 0 0.5em 1.5em; white-space: pre-wrap; }\n"
               "</style>\n"
               "</head>\n"
               "<body>\n"
               "<h1 dir=\"auto\">%2</h1>\n")
        .arg(htmlEscaped(htmlLanguage()), htmlEscaped(options.title));
}

QString htmlEntry(const ExportEntry &entry, const ExportOptions &options)
{
    const JournalRecord &r = entry.record;
    // The text follows its start tag at once: a line feed there would show.
    QString out = QStringLiteral("<article>\n<h2 dir=\"auto\">")
        + htmlEscaped(normalisedText(r.name))
        + QStringLiteral("</h2>\n<p class=\"date\" dir=\"auto\">")
        + htmlEscaped(exportDateText(r.date))
        + QStringLiteral("</p>\n<div class=\"text\" dir=\"auto\">")
        + htmlEscaped(normalisedText(r.text)) + QStringLiteral("</div>\n");
    if (options.includeSymbols) {
        out += QStringLiteral("<section class=\"symbols\">\n<h3>") + kSymbolsHeading
            + QStringLiteral("</h3>\n");
        if (entry.symbols.empty()) {
            out += QStringLiteral("<p>") + kNoSymbols + QStringLiteral("</p>\n");
        } else {
            out += QStringLiteral("<dl>\n");
            for (const FoundSymbol &s : entry.symbols)
                out += QStringLiteral("<dt dir=\"auto\">") + htmlEscaped(normalisedText(s.keyword))
                    + QStringLiteral("</dt>\n<dd dir=\"auto\">")
                    + htmlEscaped(normalisedText(s.meaning)) + QStringLiteral("</dd>\n");
            out += QStringLiteral("</dl>\n");
        }
        out += QStringLiteral("</section>\n");
    }
    out += QStringLiteral("</article>\n");
    return out;
}

QString htmlFooter()
{
    return QStringLiteral("</body>\n</html>\n");
}

// ---------------------------------------------------------------------------
// Plain text: the texts exactly as typed, entries apart by a line of three stars.

QString plainHeader(const ExportOptions &options)
{
    return options.title + QLatin1Char('\n');
}

QString plainEntry(const ExportEntry &entry, const ExportOptions &options)
{
    const JournalRecord &r = entry.record;
    QString out = QStringLiteral("\n* * *\n\n") + normalisedText(r.name) + QLatin1Char('\n')
        + exportDateText(r.date) + QLatin1Char('\n');
    if (!r.text.isEmpty())
        out += QLatin1Char('\n') + normalisedText(r.text) + QLatin1Char('\n');
    if (options.includeSymbols) {
        out += QLatin1Char('\n');
        if (entry.symbols.empty()) {
            out += kNoSymbols + QLatin1Char('\n');
        } else {
            out += kSymbolsHeading + QStringLiteral(":\n");
            for (const FoundSymbol &s : entry.symbols) {
                const QStringList meaning = textLines(s.meaning);
                out += QStringLiteral("- ") + normalisedText(s.keyword) + QStringLiteral(": ")
                    + meaning.join(QStringLiteral("\n  ")) + QLatin1Char('\n');
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Writing

// The target file, written under a temporary name and moved into place by commit().
class TargetFile
{
public:
    explicit TargetFile(const QString &target) : m_file(target)
    {
        // Only a regular file is ever replaced: a pipe, a socket or a device picked as
        // the target would otherwise be renamed over with the export.
        const data::FileType type = data::fileType(target);
        if (type != data::FileType::Missing && type != data::FileType::Regular)
            throw ExportError(
                QStringLiteral("Cannot write %1: it is %2, not a file.")
                    .arg(QDir::toNativeSeparators(target), data::fileTypeProblem(type)));
        // Unbuffered: a failed write reports the system's reason (a full disk says
        // so), which a buffer flushed later loses.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail();
    }
    QSaveFile &device() { return m_file; }
    void write(const QString &text)
    {
        if (!tryWrite(text.toUtf8()))
            fail();
    }
    // False once a write failed; fail() then tells why.
    bool tryWrite(const QByteArray &bytes) { return data::writeAll(m_file, bytes); }
    void commit()
    {
        if (!m_file.commit())
            fail();
    }
    // The temporary goes with the object unless committed.

    [[noreturn]] void fail()
    {
        const QString why = m_file.errorString();
        m_file.cancelWriting();
        throw ExportError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(m_file.fileName()), why));
    }

private:
    QSaveFile m_file;
};

// What QPdfWriter writes, passed on to the target a quarter megabyte at a time: the writer's
// many small writes would each be a call to the system. Called from inside the
// writer, it throws nothing: the first failed write is kept, nothing more is written,
// and the caller asks failed() between pages.
class PdfSink : public QIODevice
{
public:
    explicit PdfSink(TargetFile &file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool failed() const { return m_failed; }
    // Passes on what is held; false when a write failed, now or before.
    bool passOn()
    {
        if (!m_failed && !m_held.isEmpty())
            m_failed = !m_file.tryWrite(m_held);
        m_held.clear();
        return !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_failed) {
            m_held.append(data, size);
            if (m_held.size() >= kPassOnSize)
                passOn();
        }
        return size;
    }

private:
    static constexpr qsizetype kPassOnSize = 256 * 1024;
    TargetFile &m_file;
    QByteArray m_held;
    bool m_failed = false;
};

using EntryText = QString (*)(const ExportEntry &, const ExportOptions &);

bool writeTextFormat(TargetFile &file, const std::vector<ExportEntry> &entries,
                     const ExportOptions &options, const ExportProgress &progress)
{
    EntryText entryText = nullptr;
    QString footer;
    switch (options.format) {
    case ExportFormat::Markdown:
        file.write(markdownHeader(options));
        entryText = markdownEntry;
        break;
    case ExportFormat::Html:
        file.write(htmlHeader(options));
        entryText = htmlEntry;
        footer = htmlFooter();
        break;
    case ExportFormat::PlainText:
    case ExportFormat::Pdf:
        file.write(plainHeader(options));
        entryText = plainEntry;
        break;
    }
    const int total = int(entries.size());
    for (int i = 0; i < total; ++i) {
        file.write(entryText(entries[std::size_t(i)], options));
        if (progress && !progress(i + 1, total))
            return false;
    }
    file.write(footer);
    return true;
}

// The page size of the user's locale: Letter where it measures in inches the US way,
// A4 elsewhere.
QPageSize localePageSize()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                      : QPageSize(QPageSize::A4);
}

// A text document's positions are fixed-point numbers that overflow some 30 million
// device pixels down: a long journal is laid out in parts of at most partLength
// characters, each a document of its own starting on a new page, so that any journal
// fits. 300 dots per inch keep glyphs placed finely and a part's pages well inside.
constexpr int kPdfResolution = 300;

// A part's document is built and laid out this many characters at a time, so that
// the progress callback is asked again after a few pages' work at most.
constexpr qsizetype kPdfChunkLength = 32768;

QPageLayout pdfPageLayout()
{
    return QPageLayout(localePageSize(), QPageLayout::Portrait, QMarginsF(20, 20, 20, 15),
                       QPageLayout::Millimeter);
}

// The writer's page, below which the page number sits.
qreal pdfFooterHeight(const QPdfWriter &writer)
{
    return writer.logicalDpiY() * 0.35;
}

QSizeF pdfTextArea(const QPdfWriter &writer)
{
    return QSizeF(writer.width(), writer.height() - pdfFooterHeight(writer));
}

std::unique_ptr<QTextDocument> newPdfPart(QPaintDevice *device, const QSizeF &page)
{
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(device);
    document->setDocumentMargin(0);
    document->setPageSize(page);
    return document;
}

void insertPdfTitle(QTextCursor &cursor, const QString &title)
{
    QTextBlockFormat titleBlock;
    titleBlock.setBottomMargin(12);
    QTextCharFormat titleText;
    titleText.setFontPointSize(20);
    titleText.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(titleBlock);
    cursor.setCharFormat(titleText);
    cursor.insertText(title);
}

// The characters an entry's units add to a document, as characterCount() counts
// them: every text inserted and one for each block started.
qsizetype pdfEntryLength(const ExportEntry &entry, const ExportOptions &options, bool firstOfPart,
                         bool firstOfAll)
{
    qsizetype n = (firstOfPart && !firstOfAll ? 0 : 1) + normalisedText(entry.record.name).size();
    n += 1 + exportDateText(entry.record.date).size();
    for (const QString &line : textLines(entry.record.text))
        n += 1 + line.size();
    if (options.includeSymbols) {
        n += 1 + (entry.symbols.empty() ? kNoSymbols : kSymbolsHeading).size();
        for (const FoundSymbol &s : entry.symbols)
            n += 1 + normalisedText(s.keyword).size() + 2 + normalisedText(s.meaning).size();
    }
    return n;
}

// The entries [begin, end) that one part's document holds.
struct PdfPart
{
    int begin = 0;
    int end = 0;
};

// Where the parts start: a part ends before the first entry that finds it partLength
// characters long or more.
std::vector<PdfPart> pdfParts(const std::vector<ExportEntry> &entries, const ExportOptions &options)
{
    QTextDocument titleOnly;
    QTextCursor cursor(&titleOnly);
    insertPdfTitle(cursor, options.title);
    qsizetype length = titleOnly.characterCount();
    std::vector<PdfPart> parts(1);
    bool firstOfPart = true;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (!firstOfPart && length >= options.pdfPartLength) {
            parts.back().end = i;
            parts.push_back({i, i});
            length = 1; // an empty document's one block
            firstOfPart = true;
        }
        length += pdfEntryLength(entries[std::size_t(i)], options, firstOfPart, i == 0);
        firstOfPart = false;
    }
    parts.back().end = int(entries.size());
    return parts;
}

// A line laid out across the foot of a page instead of moved to the next one.
bool crossesPageFoot(const QTextBlock &block, qreal pageHeight)
{
    const QTextLayout *layout = block.layout();
    const qreal top = layout->position().y();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const qreal y = top + line.y();
        const qreal foot = (std::floor(y / pageHeight) + 1) * pageHeight;
        if (y + line.height() > foot && line.height() <= pageHeight)
            return true;
    }
    return false;
}

// The first of the blocks whose tops lie less than distance above block's.
QTextBlock blockAbove(QTextBlock block, qreal distance)
{
    const qreal top = block.layout()->position().y();
    for (QTextBlock b = block.previous();
         b.isValid() && b.layout()->position().y() > top - distance; b = b.previous())
        block = b;
    return block;
}

// A place in a part: unit `unit` of entry `entry`. Each unit starts a block: an
// entry's name (0), its date (1), each line of its text, then, with symbols, their
// heading and each symbol found; the title is unit -1 of the first entry.
struct PdfUnit
{
    int entry = 0;
    int unit = 0;
};

bool operator==(PdfUnit a, PdfUnit b)
{
    return a.entry == b.entry && a.unit == b.unit;
}

// The entries' units, one entry's lines kept at a time.
class PdfUnits
{
public:
    PdfUnits(const std::vector<ExportEntry> &entries, const ExportOptions &options)
        : m_entries(entries), m_options(options)
    { }

    PdfUnit after(PdfUnit u)
    {
        if (u.unit == -1 || u.unit + 1 < count(u.entry))
            return {u.entry, u.unit + 1};
        return {u.entry + 1, 0};
    }

    // Adds unit u at the cursor and returns the number of its block; first: the
    // document's own empty block takes it.
    int append(QTextCursor &cursor, PdfUnit u, const PdfPart &part, bool first)
    {
        if (u.unit == -1) {
            insertPdfTitle(cursor, m_options.title);
            return 0;
        }
        const ExportEntry &entry = m_entries[std::size_t(u.entry)];
        const qsizetype lines = lineCount(u.entry);
        QTextCharFormat text;
        text.setFontPointSize(11);
        QTextCharFormat bold = text;
        bold.setFontWeight(QFont::Bold);
        QTextBlockFormat block;
        QTextCharFormat chars = text;
        QString shown;
        if (u.unit == 0) {
            // A part's first entry opens its first page, where the heading has no space
            // above it.
            const bool opensPart = u.entry == part.begin && u.entry != 0;
            block.setTopMargin(opensPart ? 0 : 18);
            block.setBottomMargin(2);
            chars = QTextCharFormat();
            chars.setFontPointSize(14);
            chars.setFontWeight(QFont::Bold);
            // A heading is one line.
            shown = normalisedText(entry.record.name).replace(QLatin1Char('\n'), QLatin1Char(' '));
        } else if (u.unit == 1) {
            block.setBottomMargin(8);
            chars = QTextCharFormat();
            chars.setFontPointSize(10);
            chars.setFontItalic(true);
            chars.setForeground(QColor(0x55, 0x55, 0x55));
            shown = exportDateText(entry.record.date);
        } else if (u.unit < 2 + lines) {
            // One block per line: white space, tabs and empty lines stay, and each line
            // finds its own direction.
            shown = m_lines.at(u.unit - 2);
        } else if (u.unit == 2 + lines) {
            block.setTopMargin(8);
            chars = bold;
            shown = entry.symbols.empty() ? kNoSymbols : kSymbolsHeading;
        } else {
            block.setLeftMargin(18);
            chars = bold;
        }
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
            cursor.setCharFormat(chars);
        } else {
            cursor.insertBlock(block, chars);
        }
        // The unit's text may hold paragraph separators of its own: its block is the
        // first it makes.
        const int number = cursor.blockNumber();
        if (u.unit <= 2 + lines) {
            cursor.insertText(shown);
            return number;
        }
        const FoundSymbol &s = entry.symbols[std::size_t(u.unit - 3 - lines)];
        cursor.insertText(normalisedText(s.keyword) + QStringLiteral(": "));
        cursor.setCharFormat(text);
        cursor.insertText(
            normalisedText(s.meaning).replace(QLatin1Char('\n'), QChar::LineSeparator));
        return number;
    }

private:
    qsizetype lineCount(int entry)
    {
        if (entry != m_linesOf) {
            m_lines = textLines(m_entries[std::size_t(entry)].record.text);
            m_linesOf = entry;
        }
        return m_lines.size();
    }
    int count(int entry)
    {
        const qsizetype symbols = m_options.includeSymbols
            ? 1 + qsizetype(m_entries[std::size_t(entry)].symbols.size())
            : 0;
        return int(2 + lineCount(entry) + symbols);
    }

    const std::vector<ExportEntry> &m_entries;
    const ExportOptions &m_options;
    QStringList m_lines;
    int m_linesOf = -1;
};

PdfUnit pdfPartStart(const PdfPart &part)
{
    return {part.begin, part.begin == 0 ? -1 : 0};
}

PdfUnit pdfPartEnd(const PdfPart &part)
{
    return {part.end, 0};
}

// Units [from, to) of a part as a document of their own, built and laid out a chunk
// at a time.
//
// Each chunk is laid out on from the layout's last checkpoint before it (a block
// start, one at least every 2000 device pixels). Qt finds the page such a restart
// lies on by a division that rounds to 1/64: from a checkpoint in the last 1/128 of
// a page it takes the next page for the current one, and the first line across the
// page's foot stays there. Laid out whole, as one chunk, no document has such a
// line; where a restart left one, the document is laid out again from the checkpoint
// before.
class PdfPartDocument
{
public:
    // keepGlyphs: each block keeps the glyphs its layout shaped until it is drawn,
    // instead of shaping its text again to draw it. starts: where each unit's block
    // is, as (block number, unit).
    PdfPartDocument(QPaintDevice *device, const QSizeF &page, const PdfPart &part, PdfUnit from,
                    PdfUnit to, const std::vector<ExportEntry> &entries,
                    const ExportOptions &options, bool keepGlyphs,
                    std::vector<std::pair<int, PdfUnit>> *starts = nullptr)
        : m_document(newPdfPart(device, page)), m_pageHeight(page.height()), m_part(part),
          m_at(from), m_end(to), m_units(entries, options), m_keepGlyphs(keepGlyphs),
          m_starts(starts)
    {
        m_document->setUndoRedoEnabled(false);
    }

    QTextDocument &document() { return *m_document; }
    std::unique_ptr<QTextDocument> release() { return std::move(m_document); }
    bool whole() const { return m_at == m_end; }
    // The entries whole in the document.
    int entriesDone() const { return m_at.entry - m_part.begin; }
    // The characters the last chunk added.
    int chunkLength() const { return m_chunkLength; }
    // The block of the last unit added.
    int lastUnitBlock() const { return m_lastUnitBlock; }

    // Adds the next units, about a chunk's length, and lays them out: a long entry
    // is spread over several chunks.
    void appendChunk()
    {
        QTextCursor cursor(m_document.get());
        cursor.movePosition(QTextCursor::End);
        const QTextBlock last = cursor.block();
        // The restart's checkpoint lies at most 2000 pixels (and a margin) above it.
        const QTextBlock restart = blockAbove(last, kCheckpointSpacing);
        cursor.beginEditBlock();
        const int before = m_document->characterCount();
        while (!whole() && m_document->characterCount() - before < kPdfChunkLength) {
            m_lastUnitBlock = m_units.append(cursor, m_at, m_part, m_first);
            m_first = false;
            if (m_starts)
                m_starts->push_back({m_lastUnitBlock, m_at});
            m_at = m_units.after(m_at);
        }
        m_chunkLength = m_document->characterCount() - before;
        if (m_keepGlyphs) {
            for (QTextBlock b = last; b.isValid(); b = b.next())
                b.layout()->setCacheEnabled(true);
        }
        cursor.endEditBlock(); // lays the new blocks out
        mendPageFeet(restart);
    }

private:
    static constexpr qreal kCheckpointSpacing = 2100;

    // Lays the document out again wherever a line from `from` on crosses a page's
    // foot, each time from a checkpoint further back, until none does.
    void mendPageFeet(QTextBlock from)
    {
        for (int attempt = 1;; ++attempt) {
            QTextBlock crossing = from;
            while (crossing.isValid() && !crossesPageFoot(crossing, m_pageHeight))
                crossing = crossing.next();
            if (!crossing.isValid())
                return;
            // The restart goes to the last checkpoint before the block marked.
            from = blockAbove(crossing, (attempt - 1) * kCheckpointSpacing);
            m_document->markContentsDirty(from.position(), 1);
        }
    }

    std::unique_ptr<QTextDocument> m_document;
    qreal m_pageHeight;
    PdfPart m_part;
    PdfUnit m_at;
    PdfUnit m_end;
    PdfUnits m_units;
    bool m_keepGlyphs;
    std::vector<std::pair<int, PdfUnit>> *m_starts;
    bool m_first = true;
    int m_chunkLength = 0;
    int m_lastUnitBlock = 0;
};

// A run of a part's pages that a document of its own lays out as the part does: it
// starts with a block whose first line was moved to the top of its first page, so
// that nothing before it reaches that page. It ends with the unit that starts the
// next run, whose first line, moved to the page after, is also drawn, clipped away,
// at the foot of the last page, as in the part.
struct PdfRun
{
    PdfUnit start;
    int firstPage = 0;
    int pages = 0;
    PdfUnit next; // the next run's start, or the part's end
    bool last = false;
};

// Runs shorter than this are joined to the next.
constexpr int kPdfRunPages = 4;
// A longer run is laid out without keeping its glyphs.
constexpr int kPdfKeptRunPages = 16;

// The runs of a part laid out whole; starts: each unit's block.
std::vector<PdfRun> pdfRuns(QTextDocument &document,
                            const std::vector<std::pair<int, PdfUnit>> &starts, const PdfPart &part,
                            int pages, qreal pageHeight)
{
    std::vector<PdfRun> runs;
    PdfRun run {pdfPartStart(part), 0, 0, pdfPartEnd(part), true};
    QTextBlock block = document.begin();
    for (const auto &[number, unit] : starts) {
        while (block.isValid() && block.blockNumber() < number)
            block = block.next();
        if (!block.isValid() || number == 0)
            continue;
        const QTextLayout *layout = block.layout();
        if (layout->lineCount() == 0)
            continue;
        const qreal top = layout->position().y();
        const qreal line = top + layout->lineAt(0).y();
        const int page = qRound(line / pageHeight);
        if (page - run.firstPage < kPdfRunPages || line != page * pageHeight || top >= line)
            continue;
        const QTextBlock previous = block.previous();
        if (previous.layout()->position().y() + previous.layout()->boundingRect().bottom() >= line)
            continue;
        run.pages = page - run.firstPage;
        run.next = unit;
        run.last = false;
        runs.push_back(run);
        run = {unit, page, 0, pdfPartEnd(part), true};
    }
    run.pages = pages - run.firstPage;
    runs.push_back(run);
    return runs;
}

// The page counts and runs of the parts, found by laying each out without drawing it;
// the parts are shared between this thread and, where there is a second core, one
// more, each with a writer of its own to lay out for. Only this thread calls
// progress: once per entry, in order, as the parts holding them are laid out, and
// again at the same step after every chunk's worth of a long entry.
class PdfPageCounter
{
public:
    PdfPageCounter(QPdfWriter &writer, const std::vector<PdfPart> &parts,
                   const std::vector<ExportEntry> &entries, const ExportOptions &options)
        : m_writer(writer), m_parts(parts), m_entries(entries), m_options(options),
          m_pages(parts.size(), 0), m_runs(parts.size()), m_laidOut(parts.size())
    { }

    ~PdfPageCounter()
    {
        // Also when this thread throws: the helper must not outlive what it reads.
        m_cancel = true;
        if (m_helper)
            m_helper->wait();
    }

    // Returns false when progress cancelled the count.
    bool run(const ExportProgress &progress, int steps)
    {
        m_progress = &progress;
        m_steps = steps;
        if (m_parts.size() > 1 && QThread::idealThreadCount() > 1) {
            const QPageLayout layout = m_writer.pageLayout();
            m_helper.reset(QThread::create([this, layout] {
                try {
                    QBuffer sink;
                    QPdfWriter writer(&sink);
                    writer.setResolution(kPdfResolution);
                    writer.setPageLayout(layout);
                    countParts(writer, false);
                } catch (...) {
                    m_failure = std::current_exception();
                    m_cancel = true;
                }
            }));
            m_helper->start();
        }
        countParts(m_writer, true);
        while (!m_cancel && m_reported < int(m_entries.size())) {
            report();
            if (m_reported < int(m_entries.size()))
                QThread::msleep(5);
        }
        if (m_helper) {
            m_helper->wait();
            m_helper.reset();
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        return !m_cancel;
    }

    int pages(std::size_t part) const { return m_pages[part]; }
    int total() const { return std::accumulate(m_pages.begin(), m_pages.end(), 0); }
    const std::vector<PdfRun> &runs(std::size_t part) const { return m_runs[part]; }

private:
    // reports: this is the thread that calls progress.
    void countParts(QPdfWriter &writer, bool reports)
    {
        const QSizeF page = pdfTextArea(writer);
        for (std::size_t p; !m_cancel && (p = m_nextPart++) < m_parts.size();) {
            const PdfPart &part = m_parts[p];
            std::vector<std::pair<int, PdfUnit>> starts;
            PdfPartDocument document(&writer, page, part, pdfPartStart(part), pdfPartEnd(part),
                                     m_entries, m_options, false, &starts);
            while (!document.whole() && !m_cancel) {
                document.appendChunk();
                m_laidOut[p] = document.entriesDone();
                m_charactersLaidOut += document.chunkLength();
                if (reports)
                    report();
            }
            m_pages[p] = document.document().pageCount();
            m_runs[p] = pdfRuns(document.document(), starts, part, m_pages[p], page.height());
        }
    }

    // Tells progress of the entries laid out since, in order, and asks again at the
    // same step after every chunk's worth of a long entry; this thread only.
    void report()
    {
        while (!m_cancel && m_reported < int(m_entries.size())) {
            while (m_reportPart + 1 < m_parts.size() && m_reported >= m_parts[m_reportPart].end)
                ++m_reportPart;
            const PdfPart &part = m_parts[m_reportPart];
            if (m_reported - part.begin >= m_laidOut[m_reportPart])
                break;
            ++m_reported;
            tell();
        }
        if (!m_cancel && m_charactersLaidOut - m_charactersTold >= kPdfChunkLength)
            tell();
    }

    void tell()
    {
        m_charactersTold = m_charactersLaidOut;
        if (*m_progress && !(*m_progress)(m_reported, m_steps))
            m_cancel = true;
    }

    QPdfWriter &m_writer;
    const std::vector<PdfPart> &m_parts;
    const std::vector<ExportEntry> &m_entries;
    const ExportOptions &m_options;
    std::vector<int> m_pages;
    std::vector<std::vector<PdfRun>> m_runs;
    // Per part: how many of its entries are laid out.
    std::vector<std::atomic<int>> m_laidOut;
    std::atomic<std::size_t> m_nextPart {0};
    std::atomic<bool> m_cancel {false};
    std::exception_ptr m_failure;
    std::unique_ptr<QThread> m_helper;
    const ExportProgress *m_progress = nullptr;
    int m_steps = 0;
    int m_reported = 0;
    std::size_t m_reportPart = 0;
    std::atomic<qint64> m_charactersLaidOut {0};
    qint64 m_charactersTold = 0;
};

// A run laid out, ready to be drawn.
struct PdfSheet
{
    std::unique_ptr<QTextDocument> document;
    // Laid out as the part: the next run's start where it began.
    bool matches = false;
};

// Lays out a run for the drawing thread; goOn, asked after each chunk, stops it. A
// block's layout remembers the font engine it last looked up, which is this
// thread's: that is forgotten, so that the drawing thread looks up its own.
PdfSheet layOutRun(QPaintDevice *device, const QSizeF &page, const PdfPart &part, const PdfRun &run,
                   const std::vector<ExportEntry> &entries, const ExportOptions &options,
                   std::atomic<qint64> &charactersLaidOut, const std::function<bool()> &goOn)
{
    const PdfUnit end = run.last ? run.next : PdfUnits(entries, options).after(run.next);
    PdfPartDocument document(device, page, part, run.start, end, entries, options,
                             run.pages <= kPdfKeptRunPages);
    while (!document.whole()) {
        document.appendChunk();
        charactersLaidOut += document.chunkLength();
        if (!goOn())
            return {};
    }
    PdfSheet sheet;
    const qreal height = page.height();
    if (run.last) {
        sheet.matches = document.document().pageCount() == run.pages;
    } else {
        const QTextLayout *next
            = document.document().findBlockByNumber(document.lastUnitBlock()).layout();
        sheet.matches = next->lineCount() > 0
            && next->position().y() + next->lineAt(0).y() == run.pages * height;
    }
    for (QTextBlock b = document.document().begin(); b.isValid(); b = b.next())
        b.layout()->setFont(b.layout()->font());
    sheet.document = document.release();
    return sheet;
}

// Lays the runs out ahead of the drawing, on a helper thread where there is a
// second core, at most a few runs ahead.
class PdfRunQueue
{
public:
    PdfRunQueue(const PdfPageCounter &counter, const std::vector<PdfPart> &parts,
                const std::vector<ExportEntry> &entries, const ExportOptions &options,
                const QPageLayout &layout)
        : m_counter(counter), m_parts(parts), m_entries(entries), m_options(options)
    {
        m_device.setResolution(kPdfResolution);
        m_device.setPageLayout(layout);
        m_page = pdfTextArea(m_device);
        if (QThread::idealThreadCount() > 1) {
            QThread *drawing = QThread::currentThread();
            m_helper.reset(QThread::create([this, drawing] {
                try {
                    produce(drawing);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_failure = std::current_exception();
                    m_cancel = true;
                    m_changed.notify_all();
                }
            }));
            m_helper->start();
        }
    }

    ~PdfRunQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancel = true;
        }
        m_changed.notify_all();
        if (m_helper)
            m_helper->wait();
    }

    // The next run's sheet; an empty one when the export stops. heartbeat is called
    // while waiting, after every chunk's worth laid out.
    PdfSheet next(std::size_t part, std::size_t run, const std::function<bool()> &heartbeat)
    {
        m_charactersTold = m_charactersLaidOut; // the pages drawn since were told
        if (!m_helper) {
            return layOutRun(&m_device, m_page, m_parts[part], m_counter.runs(part)[run], m_entries,
                             m_options, m_charactersLaidOut, [&] {
                                 if (m_charactersLaidOut - m_charactersTold < kPdfChunkLength)
                                     return true;
                                 m_charactersTold = m_charactersLaidOut;
                                 return heartbeat();
                             });
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_failure) {
                lock.unlock();
                std::rethrow_exception(m_failure);
            }
            if (!m_ready.empty()) {
                PdfSheet sheet = std::move(m_ready.front());
                m_ready.pop_front();
                m_changed.notify_all();
                return sheet;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
            if (m_charactersLaidOut - m_charactersTold >= kPdfChunkLength) {
                m_charactersTold = m_charactersLaidOut;
                lock.unlock();
                const bool goOn = heartbeat();
                lock.lock();
                if (!goOn)
                    return {};
            }
        }
    }

private:
    static constexpr std::size_t kAhead = 2;

    void produce(QThread *drawing)
    {
        for (std::size_t p = 0; p < m_parts.size(); ++p) {
            for (const PdfRun &run : m_counter.runs(p)) {
                PdfSheet sheet = layOutRun(&m_device, m_page, m_parts[p], run, m_entries, m_options,
                                           m_charactersLaidOut, [this] { return !m_cancel; });
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_cancel || m_ready.size() < kAhead; });
                if (m_cancel)
                    return;
                // Handed over: from here on the drawing thread's alone.
                sheet.document->moveToThread(drawing);
                m_ready.push_back(std::move(sheet));
                m_changed.notify_all();
            }
        }
    }

    const PdfPageCounter &m_counter;
    const std::vector<PdfPart> &m_parts;
    const std::vector<ExportEntry> &m_entries;
    const ExportOptions &m_options;
    // The layouts' paint device: the drawing looks at it too, when it picks fonts.
    QBuffer m_sink;
    QPdfWriter m_device {&m_sink};
    QSizeF m_page;
    std::unique_ptr<QThread> m_helper;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PdfSheet> m_ready;
    std::atomic<bool> m_cancel {false};
    std::exception_ptr m_failure;
    std::atomic<qint64> m_charactersLaidOut {0};
    qint64 m_charactersTold = 0;
};

bool writePdf(TargetFile &file, const std::vector<ExportEntry> &entries,
              const ExportOptions &options, const ExportProgress &progress)
{
    PdfSink sink(file);
    QPdfWriter writer(&sink);
    writer.setCreator(QStringLiteral("Lune Dream"));
    writer.setResolution(kPdfResolution);
    writer.setTitle(options.title);
    writer.setPageLayout(pdfPageLayout());

    const int total = int(entries.size());
    // Laying out is the first half, one step per entry; drawing the pages, known only
    // then, the second half, so that the bar never moves back.
    const int steps = total * 2;

    // Every footer holds the page total: the parts are laid out once to count their
    // pages, and then once more, a run of pages at a time, each run drawn and let go
    // while the next is laid out.
    const std::vector<PdfPart> parts = pdfParts(entries, options);
    PdfPageCounter counter(writer, parts, entries, options);
    if (!counter.run(progress, steps))
        return false;
    const int pages = counter.total();

    const qreal footer = pdfFooterHeight(writer);
    const QSizeF page = pdfTextArea(writer);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ExportError(QStringLiteral("Cannot write %1: the PDF could not be started.")
                              .arg(QDir::toNativeSeparators(file.device().fileName())));
    QFont numberFont = QTextDocument().defaultFont();
    numberFont.setPointSizeF(9);
    painter.setFont(numberFont);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    int number = 0;
    int told = total;
    bool cancelled = false;
    auto tell = [&](int done) {
        told = done;
        cancelled = progress && !progress(done, steps);
        return !cancelled;
    };
    // Draws pages [from, to) of a document.
    auto draw = [&](QTextDocument &document, int from, int to) {
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        // The first block whose glyphs may still be kept.
        QTextBlock kept = document.begin();
        for (int p = from; p < to; ++p) {
            const qreal bottom = (p + 1) * page.height();
            // A block drawn for the last time lets its glyphs go.
            for (; kept.isValid() && layout->blockBoundingRect(kept).bottom() <= bottom;
                 kept = kept.next())
                kept.layout()->setCacheEnabled(false);
            if (number > 0)
                writer.newPage();
            ++number;
            painter.save();
            painter.translate(0, -p * page.height());
            context.clip = QRectF(QPointF(0, p * page.height()), page);
            // A block that crosses the page's edge is drawn whole: keep this page's part.
            painter.setClipRect(context.clip);
            layout->draw(&painter, context);
            painter.restore();
            painter.setPen(QColor(0x55, 0x55, 0x55));
            painter.drawText(QRectF(0, page.height(), page.width(), footer),
                             Qt::AlignHCenter | Qt::AlignBottom,
                             QStringLiteral("%1 / %2").arg(number).arg(pages));
            if (sink.failed())
                file.fail();
            if (!tell(total + int(qint64(number) * total / pages)))
                return false;
        }
        return true;
    };
    {
        PdfRunQueue queue(counter, parts, entries, options, writer.pageLayout());
        for (std::size_t p = 0; p < parts.size() && !cancelled; ++p) {
            const std::vector<PdfRun> &runs = counter.runs(p);
            for (std::size_t r = 0; r < runs.size() && !cancelled; ++r) {
                PdfSheet sheet = queue.next(p, r, [&] { return tell(told); });
                if (cancelled || !sheet.document)
                    break;
                if (!sheet.matches) {
                    // Not laid out as the part: the part is, from its start, here.
                    sheet.document.reset();
                    PdfPartDocument whole(&writer, page, parts[p], pdfPartStart(parts[p]),
                                          pdfPartEnd(parts[p]), entries, options, false);
                    while (!whole.whole())
                        whole.appendChunk();
                    if (!draw(whole.document(), runs[r].firstPage, counter.pages(p)))
                        break;
                    for (++r; r < runs.size() && !cancelled; ++r)
                        queue.next(p, r, [&] { return tell(told); });
                    break;
                }
                if (!draw(*sheet.document, 0, runs[r].pages))
                    break;
            }
        }
    }
    painter.end();
    if (cancelled)
        return false;
    if (!sink.passOn())
        file.fail();
    return true;
}

QByteArray renderWith(EntryText entryText, const QString &header, const QString &footer,
                      const std::vector<ExportEntry> &entries, const ExportOptions &options)
{
    QString out = header;
    for (const ExportEntry &e : entries)
        out += entryText(e, options);
    out += footer;
    return out.toUtf8();
}

} // namespace

QString exportSuffix(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Markdown: return QStringLiteral("md");
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::PlainText: return QStringLiteral("txt");
    }
    return QString();
}

QString exportDateText(const QDate &date)
{
    return QLocale().toString(date, QLocale::LongFormat);
}

std::vector<LibraryEntry> readExportLibrary(const QString &path)
{
    data::ConnectionHandle connection;
    QString cleaned = path;
    data::ConnectInterpretation(connection, cleaned);
    data::RecordsetHandle library;
    data::QueryInterpretation(library, connection, data::kSelectKeywords);
    std::vector<LibraryEntry> out;
    for (keywords::LibraryKeyword &k : keywords::readLibrary(*library))
        out.push_back({std::move(k.keyword), std::move(k.description)});
    return out;
}

std::vector<ExportEntry> withSymbols(std::vector<JournalRecord> records,
                                     const std::vector<LibraryEntry> &library)
{
    QStringList words;
    words.reserve(qsizetype(library.size()));
    for (const LibraryEntry &k : library)
        words << k.keyword;
    const keywords::KeywordMatcher matcher(words);
    std::vector<ExportEntry> out;
    out.reserve(records.size());
    for (JournalRecord &r : records) {
        ExportEntry e;
        const auto found = matcher.find(r.text);
        for (std::size_t i = 0; i < library.size(); ++i)
            if (!found[i].empty())
                e.symbols.push_back({library[i].keyword, library[i].meaning});
        e.record = std::move(r);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ExportEntry> withoutSymbols(std::vector<JournalRecord> records)
{
    std::vector<ExportEntry> out;
    out.reserve(records.size());
    for (JournalRecord &r : records)
        out.push_back({std::move(r), {}});
    return out;
}

QByteArray renderMarkdown(const std::vector<ExportEntry> &entries, const ExportOptions &options)
{
    return renderWith(markdownEntry, markdownHeader(options), QString(), entries, options);
}

QByteArray renderHtml(const std::vector<ExportEntry> &entries, const ExportOptions &options)
{
    return renderWith(htmlEntry, htmlHeader(options), htmlFooter(), entries, options);
}

QByteArray renderPlainText(const std::vector<ExportEntry> &entries, const ExportOptions &options)
{
    return renderWith(plainEntry, plainHeader(options), QString(), entries, options);
}

bool writeExport(const QString &target, const std::vector<ExportEntry> &entries,
                 const ExportOptions &options, const ExportProgress &progress)
{
    TargetFile file(target);
    const bool whole = options.format == ExportFormat::Pdf
        ? writePdf(file, entries, options, progress)
        : writeTextFormat(file, entries, options, progress);
    if (!whole)
        return false; // the temporary goes; target is as it was
    file.commit();
    return true;
}

int exportJournal(const QString &journalPath, const QString &keywordsPath, const DateRange &range,
                  const QString &target, const ExportOptions &options,
                  const ExportProgress &progress)
{
    std::vector<JournalRecord> records = readJournalEntries(journalPath, range);
    if (records.empty())
        return 0;
    const int count = int(records.size());
    const std::vector<ExportEntry> entries = options.includeSymbols
        ? withSymbols(std::move(records), readExportLibrary(keywordsPath))
        : withoutSymbols(std::move(records));
    return writeExport(target, entries, options, progress) ? count : -1;
}

} // namespace lune::journal
