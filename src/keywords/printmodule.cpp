// The print library itself: the printer dialog and printing on Qt's print support.

#include "printlibrary.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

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

// The resolution text documents are measured in, which their layout scales to the
// printer's (as Qt's own printing assumes).
qreal documentDpi(bool vertical)
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX());
    return 100;
}

lune::PrintOutcome failed(QPrinter *printer, QString *why)
{
    if (why) {
        *why = printer->outputFileName().isEmpty()
            ? QStringLiteral("The printer \"%1\" reported an error.").arg(printer->printerName())
            : QStringLiteral("The file \"%1\" could not be written.")
                  .arg(printer->outputFileName());
    }
    return lune::PrintOutcome::Failed;
}

lune::PrintOutcome printDocument(lune::PrinterDialog *dialog, QTextDocument *document,
                                 const lune::PrintProgress &progress, QString *why)
{
    QPrinter *printer = dialog->printer();
    // As QTextDocument::print(): a printer without margins of its own gets 2 mm, and the
    // text 2 cm more, measured at the document's resolution.
    if (printer->pageLayout().margins(QPageLayout::Millimeter).isNull())
        printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer))
        return failed(printer, why);

    const qreal dpiX = documentDpi(false);
    const qreal dpiY = documentDpi(true);
    const int horizontalMargin = int((2 / 2.54) * dpiX);
    const int verticalMargin = int((2 / 2.54) * dpiY);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setLeftMargin(horizontalMargin);
    frame.setRightMargin(horizontalMargin);
    frame.setTopMargin(verticalMargin);
    frame.setBottomMargin(verticalMargin);
    document->rootFrame()->setFrameFormat(frame);
    const QRectF body(0, 0, printer->width(), printer->height());
    // Paged before its layout is made: a paged layout goes only as far as it is asked
    // to (each page, as it is drawn), where an unpaged one lays the whole text out.
    document->setPageSize(body.size());
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    layout->setPaintDevice(painter.device());
    document->markContentsDirty(0, document->characterCount()); // again, on the printer
    const QPointF pageNumberAt(
        body.width() - horizontalMargin * printer->logicalDpiX() / dpiX,
        body.height() - verticalMargin * printer->logicalDpiY() / dpiY
            + QFontMetrics(document->defaultFont(), painter.device()).ascent()
            + 5 * painter.device()->logicalDpiY() / 72.0);

    const int total = document->characterCount();
    bool going = !progress || progress(0, total);
    for (int page = 1; going; ++page) {
        painter.save();
        painter.translate(body.left(), body.top() - (page - 1) * body.height());
        const QRectF view(0, (page - 1) * body.height(), body.width(), body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        painter.setClipRect(view);
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, context); // laid out as far as the page's foot
        painter.restore();
        const QString number = QString::number(page);
        painter.setFont(document->defaultFont());
        painter.drawText(QPointF(pageNumberAt.x() - painter.fontMetrics().horizontalAdvance(number),
                                 pageNumberAt.y()),
                         number);

        // Once the last paragraph is laid out, the number of pages is known.
        const bool laidOut = document->lastBlock().layout()->lineCount() > 0;
        const bool last = laidOut && page >= document->pageCount();
        const int done = last
            ? total
            : qBound(0, layout->hitTest(QPointF(body.width(), page * body.height()), Qt::FuzzyHit),
                     total - 1);
        going = !progress || progress(done, total);
        if (last)
            break;
        if (going && !printer->newPage())
            break;
    }

    if (!going) {
        // Stopped: the run is aborted, or, printing to a file, the file goes.
        const QString file = printer->outputFileName();
        const bool aborted = printer->abort();
        painter.end();
        if (!aborted && !file.isEmpty())
            QFile::remove(file);
        return lune::PrintOutcome::Cancelled;
    }
    painter.end();
    if (printer->printerState() == QPrinter::Error)
        return failed(printer, why);
    return lune::PrintOutcome::Printed;
}

const lune::PrintLibrary kLibrary = {lune::kPrintLibraryVersion, &newPrinterDialog, &printDocument};

} // namespace

extern "C" Q_DECL_EXPORT const lune::PrintLibrary *lune_print_library()
{
    return &kLibrary;
}
