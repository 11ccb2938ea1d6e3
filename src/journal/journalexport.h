#pragma once
// Export Journal without widgets: journal entries written to one Markdown, HTML, PDF
// or plain-text file, each with its name, its date in the user's locale, its text as
// typed and, when asked, the library keywords found in it with their meanings.
//
// Files are UTF-8 without a byte-order mark (what Markdown tools, browsers and today's
// text editors expect; HTML also says so in its meta tag). A file is written under a
// temporary name beside the target and moved into place only when it is whole, so an
// export that fails or is cancelled leaves nothing under the chosen name and never
// touches a file already there.

#include "journalentries.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace lune::journal {

enum class ExportFormat { Markdown, Html, Pdf, PlainText };

// The file suffix without its dot ("md", "html", "pdf", "txt").
QString exportSuffix(ExportFormat format);

// A library keyword found in an entry, with its meaning.
struct FoundSymbol
{
    QString keyword;
    QString meaning;
};

struct ExportEntry
{
    JournalRecord record;
    std::vector<FoundSymbol> symbols;
};

struct ExportOptions
{
    ExportFormat format = ExportFormat::Markdown;
    // Write each entry's found symbols after its text.
    bool includeSymbols = false;
    QString title = QStringLiteral("Dream Journal");
    // PDF: a journal longer than this many characters is laid out in parts of about
    // this length, each starting on a new page (see journalexport.cpp).
    int pdfPartLength = 1000000;
};

// Told how far the export has come (done of total steps: one per entry; for a PDF
// twice as many, the second half for its pages); returns false to cancel it. While
// a PDF lays out a long entry it is asked again at the same step every few pages'
// worth of text.
using ExportProgress = std::function<bool(int done, int total)>;

// A failed export, with a description the user can act on.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &description) : std::runtime_error(description.toStdString())
    { }
};

// The entry's date as the user's locale writes it out.
QString exportDateText(const QDate &date);

// The keyword library of the store at path, in the order the analysis lists it.
// Throws DbError.
struct LibraryEntry
{
    QString keyword;
    QString meaning;
};
std::vector<LibraryEntry> readExportLibrary(const QString &path);

// Each record with the library keywords found in its text (the analysis's whole-word,
// case-ignoring rule), in library order.
std::vector<ExportEntry> withSymbols(std::vector<JournalRecord> records,
                                     const std::vector<LibraryEntry> &library);
std::vector<ExportEntry> withoutSymbols(std::vector<JournalRecord> records);

// The whole document of a text format (not PDF) as UTF-8.
QByteArray renderMarkdown(const std::vector<ExportEntry> &entries, const ExportOptions &options);
QByteArray renderHtml(const std::vector<ExportEntry> &entries, const ExportOptions &options);
QByteArray renderPlainText(const std::vector<ExportEntry> &entries, const ExportOptions &options);

// Writes entries to the file target in options.format. Returns false when progress
// cancelled it; throws ExportError when it cannot be written. Either way nothing is
// left under target's name unless the whole file was written.
bool writeExport(const QString &target, const std::vector<ExportEntry> &entries,
                 const ExportOptions &options, const ExportProgress &progress = {});

// Reads the entries of range from the journal store (and, for symbols, the library
// from the keyword store) and writes them to target. Returns the number of entries
// written, or -1 when cancelled. An empty selection writes nothing and returns 0.
// Throws DbError for the stores, ExportError for the file.
int exportJournal(const QString &journalPath, const QString &keywordsPath, const DateRange &range,
                  const QString &target, const ExportOptions &options,
                  const ExportProgress &progress = {});

} // namespace lune::journal
