#pragma once
// The print library (lune_print): everything that needs Qt's printing, in a library
// of its own that the program loads the first time the user prints, so that starting
// the program never loads Qt's print support. It exports one C function,
// lune_print_library(), that hands out this table.

#include "platform/platform.h"

class QTextDocument;

namespace lune {

struct PrintLibrary
{
    int version;
    // A printer dialog with its own printer (the caller deletes it).
    PrinterDialog *(*newPrinterDialog)();
    // Prints document on the dialog's printer; false, with why, when it could not.
    bool (*printDocument)(PrinterDialog *dialog, const QTextDocument *document, QString *why);
};

inline constexpr int kPrintLibraryVersion = 1;
inline constexpr char kPrintLibraryEntry[] = "lune_print_library";
using PrintLibraryEntry = const PrintLibrary *(*)();

} // namespace lune
