#pragma once
// Invoices as documents: one page holding one invoice image, as a PDF for
// WhatsApp and for printing. The page geometry is shared with the printer glue
// in ui/, so paper and PDF always agree.

#include "domain/models.h"

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

class Engine;
class QPdfWriter;
struct InvoiceData;

// A page in points (1/72 inch) and where the image sits on it, from the page's
// top-left corner.
struct InvoicePage {
    QSizeF size;
    QMarginsF margins;
    QRectF image;
};

// 80 mm roll: 226.7717 pt wide, as tall as the image scaled to the 74 mm content
// width plus 3 mm above and below. A4: 24 pt margins, the image scaled to fit,
// at the top centre.
InvoicePage receiptPage(QSize imagePixels, bool a4);
// 105 mm wide, as tall as the image's proportions ask, no margins.
InvoicePage colorInvoicePage(QSize imagePixels);

// A PDF writer of ours: points as painter units, the title, the creator, the
// page size, and no margins of its own (the drawing places everything).
void preparePdfWriter(QPdfWriter &writer, const QString &title, const QPageSize &size);

// A one-page PDF holding the image where the page says. Images go in losslessly,
// so bars and modules keep their edges.
QByteArray imagePdf(const QImage &image, const InvoicePage &page, const QString &title = QString());

// The print job of an order: "invoice-" and the order number.
QString invoiceJobName(qint64 orderNo);

// The printed invoice, ready for a printer or a PDF: the receipt image for the
// paper of the setting "paper" ("a4", anything else the roll) on its page.
struct PrintableInvoice {
    QImage image;
    InvoicePage page;
    QString jobName;
};
PrintableInvoice printableInvoice(Engine &engine, const OrderDetail &order);
// The same from an invoice's facts alone: no database, so it may run on any thread.
PrintableInvoice printableInvoice(const InvoiceData &data, bool a4);

// The printed invoice as a PDF.
QByteArray buildInvoicePdf(Engine &engine, const OrderDetail &order);
// The colour invoice as a PDF, for the customer's WhatsApp.
QByteArray buildColorInvoicePdf(Engine &engine, const OrderDetail &order);
// The same from an invoice's facts alone, on any thread.
QByteArray colorInvoicePdf(const InvoiceData &data);
