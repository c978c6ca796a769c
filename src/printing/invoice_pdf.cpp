#include "printing/invoice_pdf.h"

#include "domain/engine.h"
#include "printing/color_invoice.h"
#include "printing/invoice_content.h"
#include "printing/receipt_renderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kRollWidth = 80 * kPointsPerMm;          // 226.7717
constexpr double kRollContent = 74 * kPointsPerMm;        // 209.7638
constexpr double kRollMargin = 3 * kPointsPerMm;          // 8.5039
constexpr double kColourWidth = 105 * kPointsPerMm;       // 297.6378
constexpr QSizeF kA4{210 * kPointsPerMm, 297 * kPointsPerMm}; // 595.2756 × 841.8898
constexpr double kA4Margin = 24;

// "226.771654" for the box, padded with leading zeros to the width of the text
// it replaces, so every byte offset of the file stays valid.
QByteArray boxNumber(double value, qsizetype width)
{
    QByteArray text = QByteArray::number(value, 'f', 6);
    while (text.size() < width)
        text.prepend('0');
    return text;
}

// Qt 6.4 writes the page box in whole points. The content is already placed
// for the exact page (see imagePdf), so only the box needs its true size; the
// numbers are swapped in place at the same length.
QByteArray withExactMediaBox(QByteArray pdf, QSize written, QSizeF exact)
{
    const QByteArray w = QByteArray::number(double(written.width()), 'f', 6);
    const QByteArray h = QByteArray::number(double(written.height()), 'f', 6);
    const QByteArray box = "/MediaBox [0 0 " + w + ' ' + h + ']';
    const qsizetype at = pdf.indexOf(box);
    if (at < 0 || pdf.indexOf(box, at + 1) >= 0)
        return pdf; // not the layout we know: leave Qt's whole-point box
    const QByteArray exactBox = "/MediaBox [0 0 " + boxNumber(exact.width(), w.size()) + ' ' +
                                boxNumber(exact.height(), h.size()) + ']';
    if (exactBox.size() != box.size())
        return pdf;
    pdf.replace(at, box.size(), exactBox);
    return pdf;
}

} // namespace

InvoicePage receiptPage(QSize imagePixels, bool a4)
{
    const double w = imagePixels.width(), h = imagePixels.height();
    InvoicePage page;
    if (a4) {
        page.size = kA4;
        page.margins = QMarginsF(kA4Margin, kA4Margin, kA4Margin, kA4Margin);
        const QSizeF room(kA4.width() - 2 * kA4Margin, kA4.height() - 2 * kA4Margin);
        const double scale = std::min(room.width() / w, room.height() / h);
        const QSizeF size(w * scale, h * scale);
        page.image = QRectF(QPointF(kA4Margin + (room.width() - size.width()) / 2, kA4Margin), size);
    } else {
        const double imageHeight = kRollContent * h / w;
        page.size = QSizeF(kRollWidth, imageHeight + 2 * kRollMargin);
        page.margins = QMarginsF(kRollMargin, kRollMargin, kRollMargin, kRollMargin);
        page.image = QRectF(kRollMargin, kRollMargin, kRollContent, imageHeight);
    }
    return page;
}

InvoicePage colorInvoicePage(QSize imagePixels)
{
    InvoicePage page;
    page.size = QSizeF(kColourWidth, kColourWidth * imagePixels.height() / imagePixels.width());
    page.image = QRectF(QPointF(0, 0), page.size);
    return page;
}

void preparePdfWriter(QPdfWriter &writer, const QString &title, const QPageSize &size)
{
    writer.setResolution(72); // painter units are points
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Lumara Laundry"));
    writer.setPageSize(size);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QByteArray imagePdf(const QImage &image, const InvoicePage &page, const QString &title)
{
    QByteArray bytes;
    QSize written;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The margins are in the image's placement; the writer's own are whole
        // points only.
        preparePdfWriter(writer, title, QPageSize(page.size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        written = writer.pageLayout().fullRectPoints().size();
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The writer flips y about its whole-point height; shifting by the
        // rounding places the image on the exact page.
        painter.translate(0, written.height() - page.size.height());
        painter.drawImage(page.image, image);
    }
    return withExactMediaBox(bytes, written, page.size);
}

QString invoiceJobName(qint64 orderNo)
{
    return QStringLiteral("invoice-") + QString::number(orderNo);
}

PrintableInvoice printableInvoice(const InvoiceData &data, bool a4)
{
    PrintableInvoice out;
    out.image = receiptImage(layoutReceipt(data, a4));
    out.page = receiptPage(out.image.size(), a4);
    out.jobName = invoiceJobName(data.orderNo);
    return out;
}

PrintableInvoice printableInvoice(Engine &engine, const OrderDetail &order)
{
    return printableInvoice(InvoiceData::from(engine, order), engine.setting(SettingKey::paper) == Paper::a4);
}

QByteArray buildInvoicePdf(Engine &engine, const OrderDetail &order)
{
    const PrintableInvoice invoice = printableInvoice(engine, order);
    return imagePdf(invoice.image, invoice.page, invoice.jobName);
}

QByteArray colorInvoicePdf(const InvoiceData &data)
{
    const QImage image = colorInvoiceImage(layoutColorInvoice(data));
    return imagePdf(image, colorInvoicePage(image.size()), invoiceJobName(data.orderNo));
}

QByteArray buildColorInvoicePdf(Engine &engine, const OrderDetail &order)
{
    return colorInvoicePdf(InvoiceData::from(engine, order));
}
