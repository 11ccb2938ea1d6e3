#pragma once
// Printing from the program: the print library loaded on first use, the printer
// dialog through the platform, and what a printed journal entry holds.

#include "keywordlibrary.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;
class QWidget;

namespace lune {

struct PrintLibrary;

// The print library, loaded the first time it is asked for; nullptr (and why) when it
// cannot be loaded.
const PrintLibrary *printLibrary(QString *why = nullptr);
// True once the print library is loaded.
bool printLibraryLoaded();

enum class PrintOutcome { Printed, Cancelled, Failed };

// Offers the printer dialog (no page range, no printing to a file); when the user
// confirms, prints the document that makeDocument returns. why says what failed.
PrintOutcome printWithDialog(QWidget *parent,
                             const std::function<std::unique_ptr<QTextDocument>()> &makeDocument,
                             QString *why);

// A journal entry as printed: its name, its date, its text with the analysis's marks,
// then the keywords found with their meanings (nothing when the list is empty).
std::unique_ptr<QTextDocument> entryPrintout(const QString &name, const QDate &date,
                                             const QTextDocument &text,
                                             const QList<QPair<QString, QString>> &keywords);

} // namespace lune
