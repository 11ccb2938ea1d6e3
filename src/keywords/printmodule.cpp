// The print library itself: the printer dialog and printing on Qt's print support.

#include "printlibrary.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace {

class QtPrinterDialog : public lune::PrinterDialog
{
public:
    QtPrinterDialog() : m_printer(QPrinter::HighResolution) { }

    QPrinter *printer() override { return &m_printer; }

    bool execDialog(QWidget *parent) override
    {
        QPrintDialog dialog(&m_printer, parent);
        QAbstractPrintDialog::PrintDialogOptions options
            = QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
        if (pageRange)
            options |= QAbstractPrintDialog::PrintPageRange;
        if (printToFile)
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    QPrinter m_printer;
};

lune::PrinterDialog *newPrinterDialog()
{
    return new QtPrinterDialog;
}

bool printDocument(lune::PrinterDialog *dialog, const QTextDocument *document, QString *why)
{
    QPrinter *printer = dialog->printer();
    document->print(printer);
    if (printer->printerState() == QPrinter::Error) {
        if (why) {
            *why = printer->outputFileName().isEmpty()
                ? QStringLiteral("The printer \"%1\" reported an error.")
                      .arg(printer->printerName())
                : QStringLiteral("The file \"%1\" could not be written.")
                      .arg(printer->outputFileName());
        }
        return false;
    }
    return true;
}

const lune::PrintLibrary kLibrary = {lune::kPrintLibraryVersion, &newPrinterDialog, &printDocument};

} // namespace

extern "C" Q_DECL_EXPORT const lune::PrintLibrary *lune_print_library()
{
    return &kLibrary;
}
