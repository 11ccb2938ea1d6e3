#pragma once
// Printing from the program: the print library loaded on first use, the printer
// dialog through the platform, and what a printed journal entry holds.

#include "keywordlibrary.h"
#include "printlibrary.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;
class QWidget;

namespace lune {

// The print library, loaded the first time it is asked for; nullptr (and why) when it
// cannot be loaded.
const PrintLibrary *printLibrary(QString *why = nullptr);
// True once the print library is loaded.
bool printLibraryLoaded();

// What the progress window says while a document prints.
inline const QString kPrintingText = QStringLiteral("Printing...");

// Offers the printer dialog (no page range, no printing to a file); when the user
// confirms, prints the document that makeDocument returns, page by page with its
// progress shown (platform().progressWindow()); cancelling it stops the printing. why
// says what failed.
PrintOutcome printWithDialog(QWidget *parent,
                             const std::function<std::unique_ptr<QTextDocument>()> &makeDocument,
                             QString *why);

// A journal entry as printed: its name, its date, its text with the analysis's marks,
// then the keywords found, each followed by its meaning (nothing when the list is
// empty). Unbroken text wraps anywhere to fit the page; a paragraph longer than
// kPrintPieceLength is laid out in pieces (keywords/longtext.h), each starting a line.
inline constexpr qsizetype kPrintPieceLength = 16384;
std::unique_ptr<QTextDocument> entryPrintout(const QString &name, const QDate &date,
                                             const QTextDocument &text,
                                             const QList<QPair<QString, QString>> &keywords);

} // namespace lune
