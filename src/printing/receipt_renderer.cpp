#include "printing/receipt_renderer.h"

#include "vocabulary/vocabulary.h"
#include "printing/png_writer.h"
#include "printing/barcode.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

ReceiptGeometry ReceiptGeometry::roll()
{
    ReceiptGeometry g;
    g.width = 576;
    g.margin = 14;
    g.base = 23;
    g.rule = 1.5;
    g.barcodeWidth = g.content() * 0.86;
    g.barcodeHeight = 96;
    g.qrSide = g.content() * 0.5;
    // Four dots (0.5 mm at 203 dpi): a signed invoice's QR (version 17, 85
    // modules) still reads with a common counter scanner.
    g.qrModule = 4;
    return g;
}

ReceiptGeometry ReceiptGeometry::a4()
{
    ReceiptGeometry g;
    g.width = 1000;
    g.margin = 44;
    g.base = 27;
    g.rule = 2;
    g.barcodeWidth = 520;
    g.barcodeHeight = 120;
    g.qrSide = 260;
    g.qrModule = 4;
    return g;
}

double ReceiptGeometry::qrSideFor(const QString &payload) const
{
    int modules = 0;
    try {
        modules = encodeSymbol(SymbolKind::Qr, payload).columns;
    } catch (const std::exception &) {
    }
    return std::min(content(), std::max(qrSide, modules * qrModule));
}

namespace {

constexpr Qt::Alignment kStart = Qt::AlignRight | Qt::AlignAbsolute;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignAbsolute;
// The gap between a row's label and its value, and the narrowest a label gets.
constexpr double kRowGap = 14;
constexpr double kMinLabel = 40;

// Lays the receipt out top to bottom with a running y.
class Builder {
public:
    explicit Builder(const ReceiptGeometry &g) : g_(g), y_(g.margin) {}

    TextStyle style(double size, bool bold, Qt::Alignment align = kStart) const
    {
        TextStyle s;
        s.size = size;
        s.bold = bold;
        s.lineHeight = 1.3;
        s.align = align;
        return s;
    }

    void gap(double units) { y_ += units; }

    void centred(const QString &text, double size, bool bold, bool rightToLeft = true)
    {
        TextStyle s = style(size, bold, Qt::AlignHCenter);
        s.rightToLeft = rightToLeft;
        place(TextBlock::fixed(text, s, g_.content()));
    }

    void paragraph(const QString &text, double size, bool bold)
    {
        place(TextBlock::fixed(text, style(size, bold), g_.content()));
    }

    void row(const QString &label, const QString &value, bool bold, double size)
    {
        const double c = g_.content();
        ReceiptItem item;
        item.kind = ReceiptItem::Kind::Row;
        item.y = y_;
        const TextStyle labelStyle = style(size, bold);
        const TextStyle valueStyle = style(size, bold, kLeft);
        // A value longer than the row would leave less than the label's minimum
        // wraps instead of running under the label.
        item.value = TextBlock::natural(value, valueStyle, c - kMinLabel - kRowGap);
        double labelWidth = std::clamp(c - item.value.width() - kRowGap, kMinLabel, c);
        item.text = TextBlock::fixed(label, labelStyle, labelWidth);
        if (item.text.lineCount() > 1) {
            // The two do not fit side by side: the narrower keeps its natural width
            // and the other wraps beside it. A long item name wraps next to its
            // amount; a short label next to a long name stays whole instead of
            // being squeezed until a word breaks in the middle.
            TextBlock whole = TextBlock::natural(label, labelStyle, c);
            if (whole.width() < item.value.width()) {
                labelWidth = whole.width();
                item.text = std::move(whole);
                item.value = TextBlock::natural(value, valueStyle, c - labelWidth - kRowGap);
            }
        }
        item.textAt = QPointF(g_.width - g_.margin - labelWidth, y_);
        item.valueAt = QPointF(g_.margin, y_);
        item.height = std::max(item.text.height(), item.value.height());
        add(item);
    }

    void row(const InvoiceRow &r, double size) { row(r.label, r.value, r.bold, size); }

    void rule()
    {
        y_ += 6;
        ReceiptItem item;
        item.kind = ReceiptItem::Kind::Rule;
        item.y = y_;
        item.box = QRectF(g_.margin, y_, g_.content(), 0);
        items_ << item;
        y_ += 6;
    }

    void sectionHeader(const QString &label)
    {
        ReceiptItem item;
        item.kind = ReceiptItem::Kind::SectionHeader;
        item.y = y_;
        item.text = TextBlock::fixed(label, style(g_.base, true), g_.content() - 16);
        item.box = QRectF(g_.margin, y_, g_.content(), item.text.height() + 6);
        item.textAt = QPointF(g_.margin + 8, y_ + 3);
        item.height = item.box.height();
        items_ << item;
        y_ += item.text.height() + 10;
    }

    void symbol(SymbolKind kind, const QString &payload, double width, double height)
    {
        ReceiptItem item;
        item.kind = kind == SymbolKind::Qr ? ReceiptItem::Kind::QrCode : ReceiptItem::Kind::Barcode;
        item.y = y_;
        item.payload = payload;
        item.symbol = encodeSymbol(kind, payload);
        // Centred on the canvas; no quiet zone beyond the margins, no text of its own.
        item.box = QRectF((g_.width - width) / 2, y_, width, height);
        item.height = height;
        items_ << item;
    }

    ReceiptLayout finish()
    {
        ReceiptLayout layout;
        layout.geometry = g_;
        layout.height = y_ + g_.margin;
        layout.items = items_;
        return layout;
    }

private:
    void place(const TextBlock &block)
    {
        ReceiptItem item;
        item.kind = ReceiptItem::Kind::Text;
        item.y = y_;
        item.text = block;
        item.textAt = QPointF(g_.margin, y_);
        item.height = block.height();
        add(item);
    }

    void add(const ReceiptItem &item)
    {
        items_ << item;
        y_ += item.height;
    }

    const ReceiptGeometry g_;
    double y_;
    QList<ReceiptItem> items_;
};

} // namespace

ReceiptLayout layoutReceipt(const InvoiceData &data, bool a4)
{
    const ReceiptGeometry g = a4 ? ReceiptGeometry::a4() : ReceiptGeometry::roll();
    const double s = g.base;
    const InvoiceContent c = invoiceContent(data);
    Builder b(g);

    if (!c.laundryName.isEmpty())
        b.centred(c.laundryName, s * 1.6, true);
    for (const QString &line : c.shopLines)
        b.centred(line, s * 0.85, false);

    if (c.taxHeader) {
        const InvoiceTaxHeader &t = *c.taxHeader;
        // The legal name is printed only when it adds something to the shop's name.
        if (!t.sellerName.isEmpty() && t.sellerName != data.laundryName)
            b.centred(t.sellerName, s * 0.9, true);
        b.centred(t.vatLine, s * 0.9, false);
        if (!t.sellerAddress.isEmpty())
            b.centred(t.sellerAddress, s * 0.78, false);
        b.gap(4);
        b.centred(t.title, s * 1.25, true);
        if (!t.noteReference.isEmpty())
            b.centred(t.noteReference, s * 0.85, false);
    }
    b.rule();

    for (const InvoiceRow &r : c.heading)
        b.row(r, s);
    b.gap(6);

    for (const InvoiceSection &section : c.sections) {
        b.sectionHeader(labelOf(serviceTypeLabels(), section.type));
        for (const LineView &line : section.lines)
            b.row(lineText(line), money(lineAmount(line)), false, s);
        b.row(sectionSumLabel(section.type), money(section.subtotal), true, s);
        b.gap(6);
    }
    b.rule();

    for (const InvoiceRow &r : c.totals)
        b.row(r, r.role == InvoiceRow::Role::Total ? s * 1.25 : s);
    if (c.status)
        b.row(*c.status, c.status->role == InvoiceRow::Role::Settled ? s * 1.15 : s);

    if (!c.subscription.isEmpty()) {
        b.gap(4);
        for (const InvoiceRow &r : c.subscription)
            b.row(r, s);
    }
    if (!c.special.isEmpty()) {
        b.gap(6);
        b.paragraph(QStringLiteral("الخدمة الخاصة: ") + c.special, s * 0.95, true);
    }
    if (!c.notes.isEmpty()) {
        b.gap(6);
        b.paragraph(c.notes, s * 0.9, false);
    }

    if (!c.code.qr) {
        b.gap(12);
        b.symbol(SymbolKind::Code128, c.code.payload, g.barcodeWidth, g.barcodeHeight);
        b.gap(g.barcodeHeight + 4);
        // Digits read left to right: in a right-to-left line the two groups of
        // five would swap places and the printed token would not match the code.
        b.centred(c.code.text, s * 1.35, true, false);
    } else {
        b.gap(14);
        const double side = g.qrSideFor(c.code.payload);
        b.symbol(SymbolKind::Qr, c.code.payload, side, side);
        b.gap(side + 4);
        b.centred(c.code.text, s * 0.85, true);
    }

    if (!c.footer.isEmpty()) {
        b.gap(6);
        b.centred(c.footer, s * 0.85, false);
    }
    return b.finish();
}

ReceiptLayout layoutReport(const PrintedReport &report, bool a4)
{
    const ReceiptGeometry g = a4 ? ReceiptGeometry::a4() : ReceiptGeometry::roll();
    const double s = g.base;
    Builder b(g);
    if (!report.shopName.isEmpty())
        b.centred(report.shopName, s * 1.5, true);
    b.centred(report.title, s * 1.25, true);
    for (const QString &line : report.heading)
        b.centred(arabicLine(line), s * 0.85, false);
    b.rule();
    bool first = true;
    for (const ReportLine &line : report.lines) {
        switch (line.kind) {
        case ReportLine::Kind::Section:
            if (!first)
                b.gap(8);
            b.sectionHeader(line.label);
            break;
        case ReportLine::Kind::Row:
            b.row(arabicLine(line.label), keepWrittenOrder(line.value), false, s);
            break;
        case ReportLine::Kind::Total:
            b.row(arabicLine(line.label), keepWrittenOrder(line.value), true, s);
            break;
        case ReportLine::Kind::Alert:
            b.row(arabicLine(line.label), keepWrittenOrder(line.value), true, s * 1.2);
            break;
        }
        first = false;
    }
    return b.finish();
}

void paintReceipt(QPainter &painter, const ReceiptLayout &layout)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ReceiptItem &item : layout.items) {
        switch (item.kind) {
        case ReceiptItem::Kind::Text:
            item.text.draw(painter, item.textAt);
            break;
        case ReceiptItem::Kind::Row:
            item.text.draw(painter, item.textAt);
            item.value.draw(painter, item.valueAt);
            break;
        case ReceiptItem::Kind::Rule:
            painter.setPen(QPen(Qt::black, layout.geometry.rule, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.box.topLeft(), item.box.topRight());
            break;
        case ReceiptItem::Kind::SectionHeader:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xDD, 0xDD, 0xDD));
            painter.drawRoundedRect(item.box, 6, 6);
            item.text.draw(painter, item.textAt);
            break;
        case ReceiptItem::Kind::Barcode:
        case ReceiptItem::Kind::QrCode:
            paintSymbol(painter, item.symbol, item.box, Qt::black);
            break;
        }
    }
}

QImage receiptImage(const ReceiptLayout &layout)
{
    // Black on white: drawn straight into grey scale, a third of the bytes of
    // colour and no conversion afterwards.
    QImage image(layout.geometry.width, int(std::ceil(layout.height)), QImage::Format_Grayscale8);
    // 72 dpi: one point of type is one pixel, as in the layout.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    {
        QPainter painter(&image);
        // The whole image, including the part of a pixel below a fractional height.
        painter.fillRect(image.rect(), Qt::white);
        paintReceipt(painter, layout);
    }
    return image;
}

RenderedReceipt renderReceipt(const ReceiptLayout &layout)
{
    const QImage image = receiptImage(layout);
    return RenderedReceipt{encodePng(image), image.width(), image.height()};
}

RenderedReceipt renderInvoice(const InvoiceData &data, bool a4)
{
    return renderReceipt(layoutReceipt(data, a4));
}
