#include "printing/color_invoice.h"

#include "domain/vocabulary.h"
#include "printing/brand_logo.h"
#include "printing/png_writer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

using Part = ColorItem::Part;
namespace C = InvoiceColours;

constexpr double kWidth = 420;
constexpr double kLeft = 18;    // cards and text blocks
constexpr double kRight = 402;
constexpr double kBlock = kRight - kLeft;
constexpr double kRowLeft = 30; // rows inside cards
constexpr double kRowRight = 390;
constexpr double kScale = 3;
constexpr Qt::Alignment kStart = Qt::AlignRight | Qt::AlignAbsolute;
constexpr Qt::Alignment kLeftAlign = Qt::AlignLeft | Qt::AlignAbsolute;

TextStyle style(double size, bool bold, const QColor &colour, Qt::Alignment align = kStart, bool rightToLeft = true)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.lineHeight = 1.35;
    s.colour = colour;
    s.align = align;
    s.rightToLeft = rightToLeft;
    return s;
}

TextBlock fixedText(const QString &text, double size, bool bold, const QColor &colour, double width,
                    Qt::Alignment align = kStart, bool rightToLeft = true)
{
    return TextBlock::fixed(text, style(size, bold, colour, align, rightToLeft), width);
}

TextBlock naturalText(const QString &text, double size, bool bold, const QColor &colour, double maxWidth = kBlock)
{
    return TextBlock::natural(text, style(size, bold, colour), maxWidth);
}

class Builder {
public:
    double y = 0;

    void text(Part part, const TextBlock &block, QPointF at)
    {
        ColorItem item;
        item.part = part;
        item.text = block;
        item.box = QRectF(at, QSizeF(block.width(), block.height()));
        items_ << item;
    }

    void shape(Part part, const QRectF &box, const QColor &fill, double radius, const QColor &edge = QColor())
    {
        items_ << shapeItem(part, box, fill, radius, edge);
    }

    // Cards are drawn after their content, once their height is known, but
    // painted behind it.
    qsizetype mark() const { return items_.size(); }
    void behind(qsizetype mark, Part part, const QRectF &box, const QColor &fill, double radius,
                const QColor &edge = QColor())
    {
        items_.insert(mark, shapeItem(part, box, fill, radius, edge));
    }

    void symbol(Part part, SymbolKind kind, const QString &payload, const QRectF &box)
    {
        ColorItem item;
        item.part = part;
        item.box = box;
        item.payload = payload;
        item.symbol = encodeSymbol(kind, payload);
        item.fill = C::ink;
        items_ << item;
    }

    // Key at the right ending at x1, value at the left from x0, both at y.
    // Returns the row's height; the caller adds it and a gap.
    double row(const QString &key, const QString &value, double size = 13, bool bold = false,
               const QColor &keyColour = C::grey, const QColor &valueColour = C::ink, double x0 = kRowLeft,
               double x1 = kRowRight)
    {
        const double span = x1 - x0;
        // A value that would squeeze the key below its minimum wraps instead of
        // running under it.
        const TextBlock v = TextBlock::natural(value, style(size, bold, valueColour, kLeftAlign), span - 40 - 10);
        const double keyWidth = std::clamp(span - v.width() - 10, 40.0, span);
        const TextBlock k = fixedText(key, size, bold, keyColour, keyWidth);
        text(Part::Key, k, QPointF(x1 - keyWidth, y));
        text(Part::Value, v, QPointF(x0, y));
        return std::max(k.height(), v.height());
    }

    ColorInvoiceLayout finish()
    {
        ColorInvoiceLayout layout;
        layout.height = y;
        // White behind everything.
        items_.prepend(shapeItem(Part::Background, QRectF(0, 0, kWidth, y), Qt::white, 0, QColor()));
        layout.items = items_;
        return layout;
    }

private:
    static ColorItem shapeItem(Part part, const QRectF &box, const QColor &fill, double radius, const QColor &edge)
    {
        ColorItem item;
        item.part = part;
        item.box = box;
        item.fill = fill;
        item.radius = radius;
        item.edge = edge;
        return item;
    }

    QList<ColorItem> items_;
};

QString invoiceKindText(const InvoiceData &d)
{
    if (d.isCreditNote())
        return QStringLiteral("إشعار دائن");
    return d.isTaxInvoice() ? QStringLiteral("فاتورة ضريبية") : QStringLiteral("فاتورة رقم");
}

} // namespace

ColorInvoiceLayout layoutColorInvoice(const InvoiceData &d)
{
    Builder b;

    // 1. Header band.
    const TextBlock number = naturalText(QStringLiteral("#") + QString::number(d.orderNo), 21, true, C::navy);
    const double n = number.width(), h = number.height();
    const double c = 318 - (n + 24) - 12;
    const TextBlock title = fixedText(d.laundryName.isEmpty() ? QStringLiteral("فاتورة") : d.laundryName, 21, true,
                                      C::headerText, c);
    QStringList sub;
    if (!d.locationText.isEmpty())
        sub << d.locationText;
    if (!d.shopPhone.isEmpty())
        sub << QStringLiteral("للتواصل: ") + d.shopPhone;
    const TextBlock subLines = sub.isEmpty() ? TextBlock() : fixedText(sub.join(QLatin1Char('\n')), 11, false,
                                                                       C::headerSubText, c);
    const double t = title.height() + subLines.height();
    const double band = 20 + std::max(t, 54.0) + 22;
    b.shape(Part::Band, QRectF(0, 0, kWidth, band), C::navy, 24);
    // The brand mark in white, 54 units, beside the title.
    b.shape(Part::Logo, QRectF(348, 20, 54, 54), Qt::white, 0);
    const double titleY = 20 + (t < 54 ? (54 - t) / 2 : 0);
    b.text(Part::Title, title, QPointF(336 - c, titleY));
    if (!subLines.isEmpty())
        b.text(Part::SubLines, subLines, QPointF(336 - c, titleY + title.height()));
    b.shape(Part::NumberPill, QRectF(18, 22, n + 24, h + 2), Qt::white, (h + 2) / 2);
    b.text(Part::Number, number, QPointF(30, 23));
    const TextBlock kind = naturalText(invoiceKindText(d), 10, false, C::headerSubText);
    b.text(Part::InvoiceKind, kind, QPointF(18 + (n + 24 - kind.width()) / 2, 22 + h + 4));
    b.y = band;

    // 2. Information card.
    const double infoTop = band + 14;
    const qsizetype infoMark = b.mark();
    b.y = infoTop + 10;
    b.y += b.row(QStringLiteral("العميل"), d.customerName.value_or(QStringLiteral("عميل عابر")), 13, true) + 2;
    if (d.customerPhone)
        b.y += b.row(QStringLiteral("الجوال"), *d.customerPhone) + 2;
    b.y += b.row(QStringLiteral("التاريخ"), dateTime(d.createdAt)) + 2;
    if (d.tax) {
        if (!d.tax->sellerName.isEmpty())
            b.y += b.row(QStringLiteral("المنشأة"), d.tax->sellerName) + 2;
        b.y += b.row(QStringLiteral("الرقم الضريبي"), d.tax->sellerVat) + 2;
        if (!d.tax->sellerAddress.isEmpty()) {
            const TextBlock address = fixedText(QStringLiteral("العنوان الوطني: ") + d.tax->sellerAddress, 10.5, false,
                                                C::grey, kRowRight - kRowLeft);
            b.text(Part::Address, address, QPointF(kRowLeft, b.y));
            b.y += address.height() + 2;
        }
        if (d.tax->isCreditNote()) {
            b.y += b.row(QStringLiteral("إشعار دائن رقم"), QStringLiteral("#") + QString::number(*d.tax->noteNo), 13,
                         true) + 2;
            b.y += b.row(QStringLiteral("عن الفاتورة رقم"), QStringLiteral("#") + QString::number(d.orderNo)) + 2;
        }
    }
    b.y += 8;
    b.behind(infoMark, Part::InfoCard, QRectF(kLeft, infoTop, kBlock, b.y - infoTop), C::cardFill, 12, C::cardEdge);
    b.y += 12;

    // 3. Status pill.
    {
        QString text;
        QColor colour;
        if (d.cancelled) {
            text = QStringLiteral("ملغاة");
            colour = C::cancelledRed;
        } else if (d.due < 1) {
            text = QStringLiteral("مدفوعة");
            colour = C::paidGreen;
        } else {
            text = QStringLiteral("المتبقي للدفع ") + money(d.due);
            colour = C::dueAmber;
        }
        const TextBlock status = naturalText(text, 13, true, colour);
        const QRectF pill(kRight - status.width() - 24, b.y, status.width() + 24, status.height() + 4);
        b.shape(Part::StatusPill, pill, C::pill, 14);
        b.text(Part::Status, status, QPointF(pill.left() + 12, b.y + 2));
        b.y += status.height() + 12;
    }

    // 4. Special option chips, flowing from the right and wrapping.
    if (!d.specialLines.isEmpty()) {
        double x = kRight;
        double lineTop = b.y;
        double lineHeight = 0; // the tallest chip of the line
        for (const QString &option : d.specialLines) {
            const TextBlock chip = naturalText(option, 12, true, C::navy, kBlock - 20);
            const double w = chip.width() + 20, h = chip.height() + 6;
            if (x - w < kLeft && x < kRight) {
                lineTop += lineHeight + 6;
                lineHeight = 0;
                x = kRight;
            }
            b.shape(Part::Chip, QRectF(x - w, lineTop, w, h), C::tint, 12);
            b.text(Part::ChipText, chip, QPointF(x - w + 10, lineTop + 3));
            x -= w + 6;
            lineHeight = std::max(lineHeight, h);
        }
        b.y = lineTop + lineHeight + 12;
    }

    // 5. Sections.
    for (const InvoiceSection &section : invoiceSections(d.lines)) {
        const QString label = labelOf(serviceTypeLabels(), section.type);
        const TextBlock title = fixedText(label, 13, true, C::navy, 364);
        b.shape(Part::SectionBar, QRectF(kLeft, b.y, kBlock, title.height() + 6), C::tint, 9);
        b.text(Part::SectionTitle, title, QPointF(28, b.y + 3));
        b.y += title.height() + 10;
        for (qsizetype i = 0; i < section.lines.size(); ++i) {
            const LineView &line = section.lines.at(i);
            const qsizetype lineMark = b.mark();
            // The amount takes at most half the block, so a long line text keeps room.
            const TextBlock amount = naturalText(money(lineAmount(line)), 13, true, C::ink, kBlock / 2);
            const double a = amount.width();
            const TextBlock text = fixedText(lineText(line), 13, false, C::ink, kBlock - a - 34);
            b.text(Part::LineAmount, amount, QPointF(28, b.y + 1));
            b.text(Part::LineText, text, QPointF(28 + a + 14, b.y + 1));
            const double tall = std::max(amount.height(), text.height());
            if (i % 2 == 1)
                b.behind(lineMark, Part::Stripe, QRectF(kLeft, b.y, kBlock, tall + 2), C::cardFill, 6);
            b.y += tall + 4;
        }
        b.y += 2;
        const TextBlock sum = fixedText(sectionSumLabel(section.type) + QStringLiteral("  ") + money(section.subtotal),
                                        11, true, C::grey, kBlock);
        b.text(Part::SectionSum, sum, QPointF(kLeft, b.y));
        b.y += sum.height() + 8;
    }

    // 6. Totals card.
    {
        const double top = b.y;
        const qsizetype mark = b.mark();
        b.y += 10;
        if (d.discount > 0) {
            b.y += b.row(QStringLiteral("المجموع"), money(d.subtotal)) + 3;
            b.y += b.row(QStringLiteral("الخصم"), QStringLiteral("-") + money(d.discount), 13, false, C::grey,
                         C::paidGreen) + 3;
        }
        if (d.tax) {
            b.y += b.row(QStringLiteral("الإجمالي قبل الضريبة"), money(d.tax->netAmount)) + 3;
            b.y += b.row(vatLineLabel(d.tax->vatRateBp), money(d.tax->vatAmount)) + 3;
        }
        b.y += b.row(d.tax ? QStringLiteral("الإجمالي شامل الضريبة") : QStringLiteral("الإجمالي"), money(d.total), 17,
                     true, C::ink, C::navy) + 3;
        if (d.creditApplied >= 1)
            b.y += b.row(QStringLiteral("مخصوم من الاشتراك"), money(d.creditApplied)) + 3;
        if (d.paidAmount > 0)
            b.y += b.row(QStringLiteral("المدفوع"), money(d.paidAmount)) + 3;
        b.y += 8;
        b.behind(mark, Part::TotalsCard, QRectF(kLeft, top, kBlock, b.y - top), C::cardFill, 12, C::cardEdge);
        b.y += 12;
    }

    // 7. Subscription box.
    if (d.subscriptionCredit) {
        const TextBlock credit = fixedText(QStringLiteral("المتبقي من الاشتراك: ") + money(*d.subscriptionCredit), 14,
                                           true, C::navy, 360);
        const TextBlock expiry = d.subscriptionExpiry
                                     ? fixedText(QStringLiteral("ينتهي في ") + dateOnly(*d.subscriptionExpiry), 11,
                                                 false, C::grey, 360)
                                     : TextBlock();
        const double boxHeight = credit.height() + expiry.height() + 14;
        b.shape(Part::SubscriptionBox, QRectF(kLeft, b.y, kBlock, boxHeight), C::tint, 12);
        b.text(Part::SubscriptionText, credit, QPointF(30, b.y + 7));
        if (!expiry.isEmpty())
            b.text(Part::SubscriptionText, expiry, QPointF(30, b.y + 7 + credit.height()));
        b.y += boxHeight + 14;
    }

    // 8. Notes.
    if (d.notes) {
        const TextBlock notes = fixedText(QStringLiteral("ملاحظات: ") + *d.notes, 11, false, C::grey, kBlock);
        b.text(Part::Notes, notes, QPointF(kLeft, b.y));
        b.y += notes.height() + 10;
    }

    // 9. Code box.
    if (!d.tax) {
        b.shape(Part::CodeBox, QRectF(kLeft, b.y, kBlock, 126), Qt::white, 12, C::cardEdge);
        b.symbol(Part::Barcode, SymbolKind::Code128, d.scanToken, QRectF(60.24, b.y + 12, 299.52, 64));
        // Digits read left to right, so the two groups keep their order.
        const TextBlock token = fixedText(formatCode(d.scanToken), 15, true, C::ink, kBlock, Qt::AlignHCenter, false);
        b.text(Part::Token, token, QPointF(kLeft, b.y + 80));
        const TextBlock caption = fixedText(QStringLiteral("أبرز هذا الرمز عند استلام ملابسك"), 10, false, C::grey,
                                            kBlock, Qt::AlignHCenter);
        b.text(Part::Caption, caption, QPointF(kLeft, b.y + 80 + token.height()));
        b.y += 138;
    } else {
        b.shape(Part::CodeBox, QRectF(kLeft, b.y, kBlock, 160), Qt::white, 12, C::cardEdge);
        b.symbol(Part::QrCode, SymbolKind::Qr, d.qrText(), QRectF(150, b.y + 12, 120, 120));
        const TextBlock caption = fixedText(QStringLiteral("رمز الطلب والتحقق الضريبي • أبرزه عند استلام ملابسك"), 10,
                                            false, C::grey, kBlock, Qt::AlignHCenter);
        b.text(Part::Caption, caption, QPointF(kLeft, b.y + 138));
        b.y += 172;
    }

    // 10. Footer.
    const TextBlock footer = fixedText(d.footer.isEmpty() ? QStringLiteral("شكراً لثقتكم") : d.footer, 11, false, C::grey,
                                       kBlock, Qt::AlignHCenter);
    b.text(Part::Footer, footer, QPointF(kLeft, b.y));
    b.y += footer.height() + 18;

    ColorInvoiceLayout layout = b.finish();
    layout.bandHeight = band;
    return layout;
}

void paintColorInvoice(QPainter &painter, const ColorInvoiceLayout &layout)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ColorItem &item : layout.items) {
        if (item.isText()) {
            item.text.draw(painter, item.box.topLeft());
            continue;
        }
        switch (item.part) {
        case Part::Logo:
            paintBrandLogo(painter, item.box.topLeft(), item.box.width(), {0, 0, true});
            break;
        case Part::Band: {
            // Square top corners, rounded bottom ones.
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.fill);
            QPainterPath band;
            band.addRoundedRect(item.box, item.radius, item.radius);
            band.addRect(QRectF(item.box.left(), item.box.top(), item.box.width(), item.box.height() / 2));
            band.setFillRule(Qt::WindingFill);
            painter.drawPath(band.simplified());
            break;
        }
        case Part::Barcode:
        case Part::QrCode:
            paintSymbol(painter, item.symbol, item.box, item.fill);
            break;
        default:
            if (item.edge.isValid()) {
                // The 1-unit outline sits inside the box.
                painter.setPen(QPen(item.edge, 1));
                painter.setBrush(item.fill);
                painter.drawRoundedRect(item.box.adjusted(0.5, 0.5, -0.5, -0.5), item.radius, item.radius);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(item.fill);
                if (item.radius > 0)
                    painter.drawRoundedRect(item.box, item.radius, item.radius);
                else
                    painter.drawRect(item.box);
            }
            break;
        }
    }
}

QImage colorInvoiceImage(const ColorInvoiceLayout &layout)
{
    QImage image(int(std::lround(layout.width * kScale)), int(std::ceil(layout.height * kScale)), QImage::Format_RGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.scale(kScale, kScale);
    paintColorInvoice(painter, layout);
    return image;
}

RenderedReceipt renderColorInvoice(const ColorInvoiceLayout &layout)
{
    const QImage image = colorInvoiceImage(layout);
    return RenderedReceipt{encodePng(image), image.width(), image.height()};
}

RenderedReceipt renderColorInvoice(const InvoiceData &data)
{
    return renderColorInvoice(layoutColorInvoice(data));
}
