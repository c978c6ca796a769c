/*
 * Puts a finished invoice image on paper at the size it was made for. printInvoicePage() sets up a
 * printer, shows the dialog and, when it is accepted, passes printer and invoice to
 * printInvoiceOn(), which sets the layout again and draws. A handler, when one is set, takes the
 * place of printer and dialog alike.
 */
#include "counter/invoice_printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

QPageLayout invoiceLayout(const InvoicePage &page)
{
    // ExactMatch keeps the given size; the default policy may swap it for a standard size close to
    // it.
    QPageLayout layout(QPageSize(page.size, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // The whole sheet is ours: the invoice page already holds its margins.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

std::unique_ptr<QPrinter> invoicePrinter(const PrintableInvoice &invoice)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(invoice.jobName);
    printer->setCreator(QStringLiteral("Lumara Laundry"));
    printer->setPageLayout(invoiceLayout(invoice.page));
    return printer;
}

bool printInvoiceOn(QPrinter &printer, const PrintableInvoice &invoice)
{
    printer.setPageLayout(invoiceLayout(invoice.page));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // The page is in points; the printer counts device dots.
    const double dotsPerPoint = printer.resolution() / 72.0;
    // At 600 dots per inch the factor is 600 / 72 = 8.33, so a page 595 points wide covers about
    // 4958 dots.
    painter.scale(dotsPerPoint, dotsPerPoint);
    painter.drawImage(invoice.page.image, invoice.image);
    return painter.end();
}

namespace {
std::function<bool(const PrintableInvoice &)> &printHandler()
{
    static std::function<bool(const PrintableInvoice &)> handler;
    return handler;
}
} // namespace

void setInvoicePrintHandler(std::function<bool(const PrintableInvoice &)> handler)
{
    printHandler() = std::move(handler);
}

void printInvoicePage(const PrintableInvoice &invoice, std::function<void(bool printed)> done, QWidget *parent)
{
    if (printHandler()) {
        const bool printed = printHandler()(invoice);
        if (done)
            done(printed);
        return;
    }
    // The dialog holds only a raw pointer, so the printer is shared with the closure below, which
    // keeps it alive until the dialog's connection is gone.
    std::shared_ptr<QPrinter> printer = invoicePrinter(invoice);
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // One finished page: no ranges or selections to offer.
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The invoice is copied in because this function returns before the dialog closes. A cancelled
    // dialog gives done(false).
    QObject::connect(dialog, &QDialog::finished, dialog, [printer, invoice, done = std::move(done)](int result) {
        const bool printed = result == QDialog::Accepted && printInvoiceOn(*printer, invoice);
        if (done)
            done(printed);
    });
    dialog->open();
}
