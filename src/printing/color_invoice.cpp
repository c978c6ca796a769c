#include "printing/color_invoice.h"

#include "vocabulary/vocabulary.h"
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

// How a key/value row is drawn; rows are 13-point grey keys and ink values unless
// a row says otherwise.
struct RowStyle {
    double size = 13;
    bool bold = false;
    QColor key = C::grey;
    QColor value = C::ink;
};

// A card whose rows are placed first; its rounded box goes in behind them once
// their height is known.
struct Card {
    Part part;
    double top;
    qsizetype mark;   // where the box goes in the painting order
    double rowGap;    // after every row and paragraph inside
};

// The items placed so far and the running y where the next one goes.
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

    // A text block at x on the running y, then its height and `gap` further down.
    void paragraph(Part part, const TextBlock &block, double x, double gap)
    {
        text(part, block, QPointF(x, y));
        y += block.height() + gap;
    }

    void shape(Part part, const QRectF &box, const QColor &fill, double radius, const QColor &edge = QColor())
    {
        items_ << shapeItem(part, box, fill, radius, edge);
    }

    // Something placed later but painted behind what follows `mark`.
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

    // Rows start 10 units inside the card.
    Card openCard(Part part, double top, double rowGap)
    {
        const Card card{part, top, mark(), rowGap};
        y = top + 10;
        return card;
    }

    // 8 units of padding below the last row, then 12 to what follows the card.
    void closeCard(const Card &card)
    {
        y += 8;
        behind(card.mark, card.part, QRectF(kLeft, card.top, kBlock, y - card.top), C::cardFill, 12, C::cardEdge);
        y += 12;
    }

    // Key at the right ending at kRowRight, value at the left from kRowLeft, both
    // on the running y, which then moves past the taller of the two and the
    // card's row gap.
    void row(const Card &card, const QString &key, const QString &value, const RowStyle &s = {})
    {
        constexpr double span = kRowRight - kRowLeft;
        // A value that would squeeze the key below its minimum wraps instead of
        // running under it.
        const TextBlock v = TextBlock::natural(value, style(s.size, s.bold, s.value, kLeftAlign), span - 40 - 10);
        const double keyWidth = std::clamp(span - v.width() - 10, 40.0, span);
        const TextBlock k = fixedText(key, s.size, s.bold, s.key, keyWidth);
        text(Part::Key, k, QPointF(kRowRight - keyWidth, y));
        text(Part::Value, v, QPointF(kRowLeft, y));
        y += std::max(k.height(), v.height()) + card.rowGap;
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

// The navy band: brand mark and shop at the right, the number pill at the left.
// Returns the band's height, where the running y then stands.
double placeHeader(Builder &b, const InvoiceData &d)
{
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
    return band;
}

// Customer, date and, on tax invoices, the seller and the credit note's numbers.
void placeInfoCard(Builder &b, const InvoiceData &d)
{
    const Card card = b.openCard(Part::InfoCard, b.y + 14, 2);
    b.row(card, QStringLiteral("العميل"), d.customerName.value_or(QStringLiteral("عميل عابر")), {.bold = true});
    if (d.customerPhone)
        b.row(card, QStringLiteral("الجوال"), *d.customerPhone);
    b.row(card, QStringLiteral("التاريخ"), dateTime(d.createdAt));
    if (d.tax) {
        if (!d.tax->sellerName.isEmpty())
            b.row(card, QStringLiteral("المنشأة"), d.tax->sellerName);
        b.row(card, QStringLiteral("الرقم الضريبي"), d.tax->sellerVat);
        if (!d.tax->sellerAddress.isEmpty())
            b.paragraph(Part::Address,
                        fixedText(QStringLiteral("العنوان الوطني: ") + d.tax->sellerAddress, 10.5, false, C::grey,
                                  kRowRight - kRowLeft),
                        kRowLeft, card.rowGap);
        if (d.tax->isCreditNote()) {
            b.row(card, QStringLiteral("إشعار دائن رقم"), QStringLiteral("#") + QString::number(*d.tax->noteNo),
                  {.bold = true});
            b.row(card, QStringLiteral("عن الفاتورة رقم"), QStringLiteral("#") + QString::number(d.orderNo));
        }
    }
    b.closeCard(card);
}

// Cancelled, paid, or what is still due, ending at the right edge.
void placeStatusPill(Builder &b, const InvoiceData &d)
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

// Special option chips, flowing from the right and wrapping.
void placeOptionChips(Builder &b, const QStringList &options)
{
    double x = kRight;
    double lineTop = b.y;
    double lineHeight = 0; // the tallest chip of the line
    for (const QString &option : options) {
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

// One service type: its title bar, its lines (every second one shaded) and its sum.
void placeSection(Builder &b, const InvoiceSection &section)
{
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
    b.paragraph(Part::SectionSum,
                fixedText(sectionSumLabel(section.type) + QStringLiteral("  ") + money(section.subtotal), 11, true,
                          C::grey, kBlock),
                kLeft, 8);
}

void placeTotalsCard(Builder &b, const InvoiceData &d)
{
    const Card card = b.openCard(Part::TotalsCard, b.y, 3);
    if (d.discount > 0) {
        b.row(card, QStringLiteral("المجموع"), money(d.subtotal));
        b.row(card, QStringLiteral("الخصم"), money(-d.discount), {.value = C::paidGreen});
    }
    if (d.tax) {
        b.row(card, QStringLiteral("الإجمالي قبل الضريبة"), money(d.tax->netAmount));
        b.row(card, vatLineLabel(d.tax->vatRateBp), money(d.tax->vatAmount));
    }
    b.row(card, d.tax ? QStringLiteral("الإجمالي شامل الضريبة") : QStringLiteral("الإجمالي"), money(d.total),
          {.size = 17, .bold = true, .key = C::ink, .value = C::navy});
    if (d.creditApplied >= 1)
        b.row(card, QStringLiteral("مخصوم من الاشتراك"), money(d.creditApplied));
    if (d.paidAmount > 0)
        b.row(card, QStringLiteral("المدفوع"), money(d.paidAmount));
    b.closeCard(card);
}

void placeSubscriptionBox(Builder &b, qint64 credit, const std::optional<qint64> &expiry)
{
    const TextBlock creditText = fixedText(QStringLiteral("المتبقي من الاشتراك: ") + money(credit), 14, true, C::navy, 360);
    const TextBlock expiryText = expiry ? fixedText(QStringLiteral("ينتهي في ") + dateOnly(*expiry), 11, false, C::grey, 360)
                                        : TextBlock();
    const double boxHeight = creditText.height() + expiryText.height() + 14;
    b.shape(Part::SubscriptionBox, QRectF(kLeft, b.y, kBlock, boxHeight), C::tint, 12);
    b.text(Part::SubscriptionText, creditText, QPointF(30, b.y + 7));
    if (!expiryText.isEmpty())
        b.text(Part::SubscriptionText, expiryText, QPointF(30, b.y + 7 + creditText.height()));
    b.y += boxHeight + 14;
}

// A centred grey line over the block's width.
TextBlock centredCaption(const QString &text, double size)
{
    return fixedText(text, size, false, C::grey, kBlock, Qt::AlignHCenter);
}

// Plain invoices: the scan token as a Code 128 symbol and in digits.
void placeBarcodeBox(Builder &b, const QString &scanToken)
{
    b.shape(Part::CodeBox, QRectF(kLeft, b.y, kBlock, 126), Qt::white, 12, C::cardEdge);
    b.symbol(Part::Barcode, SymbolKind::Code128, scanToken, QRectF(60.24, b.y + 12, 299.52, 64));
    // Digits read left to right, so the two groups keep their order.
    const TextBlock token = fixedText(formatCode(scanToken), 15, true, C::ink, kBlock, Qt::AlignHCenter, false);
    b.text(Part::Token, token, QPointF(kLeft, b.y + 80));
    b.text(Part::Caption, centredCaption(QStringLiteral("أبرز هذا الرمز عند استلام ملابسك"), 10),
           QPointF(kLeft, b.y + 80 + token.height()));
    b.y += 138;
}

// Tax invoices: one QR that the scanner reads as the order and the tax authority as the invoice.
void placeQrBox(Builder &b, const QString &qrText)
{
    b.shape(Part::CodeBox, QRectF(kLeft, b.y, kBlock, 160), Qt::white, 12, C::cardEdge);
    b.symbol(Part::QrCode, SymbolKind::Qr, qrText, QRectF(150, b.y + 12, 120, 120));
    b.text(Part::Caption, centredCaption(QStringLiteral("رمز الطلب والتحقق الضريبي • أبرزه عند استلام ملابسك"), 10),
           QPointF(kLeft, b.y + 138));
    b.y += 172;
}

} // namespace

ColorInvoiceLayout layoutColorInvoice(const InvoiceData &d)
{
    Builder b;
    const double band = placeHeader(b, d);
    placeInfoCard(b, d);
    placeStatusPill(b, d);
    if (!d.specialLines.isEmpty())
        placeOptionChips(b, d.specialLines);
    for (const InvoiceSection &section : invoiceSections(d.lines))
        placeSection(b, section);
    placeTotalsCard(b, d);
    if (d.subscriptionCredit)
        placeSubscriptionBox(b, *d.subscriptionCredit, d.subscriptionExpiry);
    if (d.notes)
        b.paragraph(Part::Notes, fixedText(QStringLiteral("ملاحظات: ") + *d.notes, 11, false, C::grey, kBlock), kLeft, 10);
    if (d.tax)
        placeQrBox(b, d.qrText());
    else
        placeBarcodeBox(b, d.scanToken);
    b.paragraph(Part::Footer, centredCaption(d.footer.isEmpty() ? QStringLiteral("شكراً لثقتكم") : d.footer, 11), kLeft, 18);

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
