/*
 * Loads the print module and builds the printed form of an entry as a text document.
 * printLibrary() tries the module on its first call only and caches either its table or the reason
 * it failed, and printWithDialog() goes through it. printWithDialog() asks for a printer through
 * the platform's dialog, only then builds the document, and hands both to the module with a
 * progress window. entryPrintout() lays out the name, date, body and keyword meanings, then cuts
 * overlong paragraphs into pieces.
 */
#include "printing.h"

#include "longtext.h"
#include "printlibrary.h"

#include "platform/platform.h"
#include "shell/privatemodule.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <vector>

namespace lune {

namespace {

struct Loaded
{
    const PrintLibrary *library = nullptr;
    QString why;
    bool tried = false;
};

Loaded &loaded()
{
    // One state for the whole process, created on first use.
    static Loaded state;
    return state;
}

} // namespace

const PrintLibrary *printLibrary(QString *why)
{
    Loaded &state = loaded();
    if (!state.tried) {
        // Marked before the attempt, so a failed load is never retried: later calls return the
        // cached table or the cached reason.
        state.tried = true;
        const PrintLibrary *table = nullptr;
        QString problems;
        // A module is accepted only when its entry returns a non-null table whose version equals
        // kPrintLibraryVersion.
        const auto accept = [&table](ModuleEntry entry) {
            table = reinterpret_cast<PrintLibraryEntry>(entry)();
            return table && table->version == kPrintLibraryVersion;
        };
        if (loadPrivateModule(QStringLiteral("lune_print"), kPrintLibraryEntry, accept, &problems))
            state.library = table;
        else
            state.why = QStringLiteral("Printing is not available: %1").arg(problems);
    }
    // why is written only when printing is unavailable, and is left untouched on success.
    if (!state.library && why)
        *why = state.why;
    return state.library;
}

bool printLibraryLoaded()
{
    return loaded().library != nullptr;
}

PrintOutcome printWithDialog(QWidget *parent,
                             const std::function<std::unique_ptr<QTextDocument>()> &makeDocument,
                             QString *why)
{
    const PrintLibrary *library = printLibrary(why);
    if (!library)
        return PrintOutcome::Failed;
    std::unique_ptr<PrinterDialog> dialog(library->newPrinterDialog());
    // The dialog offers neither a page range nor printing to a file.
    dialog->pageRange = false;
    dialog->printToFile = false;
    if (!platform().printerDialog(parent, *dialog))
        return PrintOutcome::Cancelled;
    // The document is built only after the dialog is accepted, so cancelling costs no layout.
    const std::unique_ptr<QTextDocument> document = makeDocument();
    const std::unique_ptr<ProgressWindow> progress
        = platform().progressWindow(parent, kPrintingText);
    return library->printDocument(
        dialog.get(), document.get(),
        [&progress](int done, int total) { return progress->advance(done, total); }, why);
}

namespace {

// Cuts every paragraph of document longer than kPrintPieceLength into pieces, so that
// none costs long to lay out; the pieces after the first keep its format without the
// space above it.
void cutLongParagraphs(QTextDocument *document)
{
    struct Cuts
    {
        int position;
        std::vector<qsizetype> at;
    };
    std::vector<Cuts> all;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // length() counts the block's separator, so with a limit of 4096 a paragraph of 4097
        // characters has length 4098 and is cut.
        if (block.length() > kPrintPieceLength + 1)
            all.push_back(
                {block.position(), keywords::pieceBreaks(block.text(), kPrintPieceLength)});
    }
    // From the end, so that the positions before each cut stay as they were.
    QTextCursor cursor(document);
    for (auto cuts = all.rbegin(); cuts != all.rend(); ++cuts) {
        // Within one paragraph the cuts are also taken last first, since each inserted block
        // shifts every later position by one.
        for (auto at = cuts->at.rbegin(); at != cuts->at.rend(); ++at) {
            cursor.setPosition(cuts->position + int(*at));
            // The new piece takes the format of the paragraph it is cut from, with its top margin
            // set to zero.
            QTextBlockFormat piece = cursor.blockFormat();
            piece.setTopMargin(0);
            cursor.insertBlock(piece, cursor.blockCharFormat());
        }
    }
}

} // namespace

std::unique_ptr<QTextDocument> entryPrintout(const QString &name, const QDate &date,
                                             const QTextDocument &text,
                                             const QList<QPair<QString, QString>> &keywords)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(text.defaultFont());
    QTextOption wrapping = document->defaultTextOption();
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(wrapping);
    QTextCursor cursor(document.get());

    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(text.defaultFont().pointSizeF() * 1.6);
    cursor.insertText(name, title);

    QTextBlockFormat spaced;
    spaced.setTopMargin(6);
    QTextCharFormat plain;
    cursor.insertBlock(spaced, plain);
    cursor.insertText(QLocale().toString(date, QLocale::LongFormat), plain);

    QTextBlockFormat body;
    body.setTopMargin(14);
    cursor.insertBlock(body, plain);
    // The body is inserted as a fragment of the source document, so its paragraphs keep their own
    // formats.
    cursor.insertFragment(QTextDocumentFragment(&text));

    if (!keywords.isEmpty()) {
        QTextBlockFormat heading;
        heading.setTopMargin(18);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // The keyword heading is placed at the document's end, after the body's last paragraph.
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(heading, bold);
        cursor.insertText(QStringLiteral("Keywords found"), bold);

        // Paragraphs, not a table: a table is laid out whole at once, however long its
        // meanings, where paragraphs are laid out a page at a time as they print.
        QTextBlockFormat keyword;
        keyword.setTopMargin(8);
        for (const auto &[word, meaning] : keywords) {
            cursor.insertBlock(keyword, bold);
            cursor.insertText(word, bold);
            // Each meaning gets a plain paragraph with no top margin, so it sits directly under
            // its keyword.
            cursor.insertBlock(QTextBlockFormat(), plain);
            cursor.insertText(meaning, plain);
        }
    }
    // Cutting runs last, so it reaches the body and the meanings alike.
    cutLongParagraphs(document.get());
    return document;
}

} // namespace lune
