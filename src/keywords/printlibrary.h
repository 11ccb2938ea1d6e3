#pragma once
// The print library (lune_print): everything that needs Qt's printing, in a library
// of its own that the program loads the first time the user prints, so that starting
// the program never loads Qt's print support. It exports one C function,
// lune_print_library(), that hands out this table.

#include "platform/platform.h"

#include <functional>

class QTextDocument;

namespace lune {

enum class PrintOutcome { Printed, Cancelled, Failed };

// done of total characters laid out and printed; false stops the print run.
using PrintProgress = std::function<bool(int done, int total)>;

struct PrintLibrary
{
    int version;
    // A printer dialog with its own printer (the caller deletes it).
    PrinterDialog *(*newPrinterDialog)();
    // Prints document on the dialog's printer as QTextDocument::print() would (2 cm
    // margins, page numbers), laying it out one page at a time as the pages are printed,
    // so that progress follows every page. When progress stops it, the print run is
    // aborted (a file being printed to is removed): Cancelled. Failed, with why, when it
    // could not print. The document is changed (margins, page size, layout).
    PrintOutcome (*printDocument)(PrinterDialog *dialog, QTextDocument *document,
                                  const PrintProgress &progress, QString *why);
};

inline constexpr int kPrintLibraryVersion = 2;
inline constexpr char kPrintLibraryEntry[] = "lune_print_library";
using PrintLibraryEntry = const PrintLibrary *(*)();

} // namespace lune
