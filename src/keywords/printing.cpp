#include "printing.h"

#include "printlibrary.h"

#include "platform/platform.h"
#include "shell/privatemodule.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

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
    static Loaded state;
    return state;
}

} // namespace

const PrintLibrary *printLibrary(QString *why)
{
    Loaded &state = loaded();
    if (!state.tried) {
        state.tried = true;
        const PrintLibrary *table = nullptr;
        QString problems;
        const auto accept = [&table](ModuleEntry entry) {
            table = reinterpret_cast<PrintLibraryEntry>(entry)();
            return table && table->version == kPrintLibraryVersion;
        };
        if (loadPrivateModule(QStringLiteral("lune_print"), kPrintLibraryEntry, accept, &problems))
            state.library = table;
        else
            state.why = QStringLiteral("Printing is not available: %1").arg(problems);
    }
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
    dialog->pageRange = false;
    dialog->printToFile = false;
    if (!platform().printerDialog(parent, *dialog))
        return PrintOutcome::Cancelled;
    const std::unique_ptr<QTextDocument> document = makeDocument();
    return library->printDocument(dialog.get(), document.get(), why) ? PrintOutcome::Printed
                                                                     : PrintOutcome::Failed;
}

std::unique_ptr<QTextDocument> entryPrintout(const QString &name, const QDate &date,
                                             const QTextDocument &text,
                                             const QList<QPair<QString, QString>> &keywords)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(text.defaultFont());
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
    cursor.insertFragment(QTextDocumentFragment(&text));

    if (!keywords.isEmpty()) {
        QTextBlockFormat heading;
        heading.setTopMargin(18);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(heading, bold);
        cursor.insertText(QStringLiteral("Keywords found"), bold);

        QTextTableFormat table;
        table.setBorder(0.5);
        table.setCellPadding(3);
        table.setCellSpacing(0);
        table.setHeaderRowCount(1);
        table.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                         QTextLength(QTextLength::PercentageLength, 75)});
        QTextTable *t = cursor.insertTable(int(keywords.size()) + 1, 2, table);
        t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Keywords"), bold);
        t->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("Meaning"), bold);
        for (int i = 0; i < keywords.size(); ++i) {
            t->cellAt(i + 1, 0).firstCursorPosition().insertText(keywords[i].first, plain);
            t->cellAt(i + 1, 1).firstCursorPosition().insertText(keywords[i].second, plain);
        }
    }
    return document;
}

} // namespace lune
