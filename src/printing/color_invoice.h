#pragma once
// The colour invoice sent to the customer's WhatsApp: a navy header band with the
// brand mark, rounded cards for the customer, the lines, the totals, the credit
// left and the order's code. Laid out in a 420-unit-wide design and drawn at
// three times that scale (1260 pixels wide).

#include "printing/barcode.h"
#include "printing/invoice_content.h"
#include "printing/receipt_renderer.h"
#include "printing/text_block.h"

#include <QColor>
#include <QList>
#include <QRectF>

class QPainter;

namespace InvoiceColours {
inline const QColor navy = QColor::fromRgba(0xFF1E3A5F);
inline const QColor ink = QColor::fromRgba(0xFF1F2937);
inline const QColor grey = QColor::fromRgba(0xFF6B7280);
inline const QColor cardFill = QColor::fromRgba(0xFFF6F8FB);
inline const QColor cardEdge = QColor::fromRgba(0xFFE5E7EB);
inline const QColor tint = QColor::fromRgba(0xFFEAEFF5);
inline const QColor pill = QColor::fromRgba(0xFFF3F4F6);
inline const QColor paidGreen = QColor::fromRgba(0xFF2F7D4F);
inline const QColor dueAmber = QColor::fromRgba(0xFFB45309);
inline const QColor cancelledRed = QColor::fromRgba(0xFFB91C1C);
inline const QColor headerText = Qt::white;
inline const QColor headerSubText = QColor::fromRgba(0xCCFFFFFF);
} // namespace InvoiceColours

struct ColorItem {
    // What the item is, so the layout can be read without pixels.
    enum class Part {
        Background, Band, Logo, Title, SubLines, NumberPill, Number, InvoiceKind,
        InfoCard, Key, Value, Address,
        StatusPill, Status,
        Chip, ChipText,
        SectionBar, SectionTitle, Stripe, LineAmount, LineText, SectionSum,
        TotalsCard, SubscriptionBox, SubscriptionText, Notes,
        CodeBox, Barcode, QrCode, Token, Caption, Footer,
    };
    Part part = Part::Background;
    QRectF box;          // shapes and symbols; for texts, where the block sits
    QColor fill;         // shapes
    QColor edge;         // shapes with a 1-unit outline; invalid for none
    double radius = 0;   // shapes
    TextBlock text;      // texts
    QString payload;     // Barcode and QrCode
    Symbol symbol;       // Barcode and QrCode
    bool isText() const { return !text.isEmpty(); }
};

struct ColorInvoiceLayout {
    double width = 420;
    double height = 0;       // layout units
    double bandHeight = 0;
    QList<ColorItem> items;  // in painting order, back to front
};

ColorInvoiceLayout layoutColorInvoice(const InvoiceData &data);
// Paints in layout units; the caller scales.
void paintColorInvoice(QPainter &painter, const ColorInvoiceLayout &layout);
// 1260 × ceil(3 × height) pixels.
QImage colorInvoiceImage(const ColorInvoiceLayout &layout);
RenderedReceipt renderColorInvoice(const InvoiceData &data);
RenderedReceipt renderColorInvoice(const ColorInvoiceLayout &layout);
