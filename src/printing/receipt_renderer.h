#pragma once
// The printed invoice: one tall black-on-white image, right to left, for an 80 mm
// roll (576 pixels wide) or an A4 page (1000 pixels wide). The layout is worked
// out first, without pixels, as a list of placed items; painting only follows it.

#include "printing/barcode.h"
#include "printing/invoice_content.h"
#include "printing/text_block.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>

class QPainter;

// An invoice image: PNG bytes and the size in pixels. The colour invoice
// returns the same record.
struct RenderedReceipt {
    QByteArray png;
    int width = 0;
    int height = 0;
};

// Canvas measures, one unit per image pixel.
struct ReceiptGeometry {
    int width = 0;         // W
    double margin = 0;     // m, on all four sides
    double base = 0;       // s, the ordinary type size
    double rule = 0;       // stroke width of a rule
    double barcodeWidth = 0;
    double barcodeHeight = 0;
    double qrSide = 0;     // the QR's side, at least
    double qrModule = 0;   // a QR module's side, at least: a longer QR (a signed invoice's) grows
    double content() const { return width - 2 * margin; }
    // The side of the QR of `payload`: qrSide, or more when its modules would be
    // smaller than qrModule, never wider than the content.
    double qrSideFor(const QString &payload) const;

    static ReceiptGeometry roll();
    static ReceiptGeometry a4();
};

struct ReceiptItem {
    enum class Kind {
        Text,          // a centred line or a free paragraph
        Row,           // label against the right margin, value against the left
        Rule,          // a black line across the content width
        SectionHeader, // a service type's label on a light grey box
        Barcode,       // Code 128 of the scan token
        QrCode,        // ZATCA QR of a tax invoice
    };
    Kind kind = Kind::Text;
    double y = 0;      // top
    double height = 0; // how far the item reaches below y
    TextBlock text;    // Text and SectionHeader: the paragraph; Row: the label
    QPointF textAt;
    TextBlock value;   // Row only
    QPointF valueAt;
    QRectF box;        // Rule: the line (zero height); SectionHeader: the grey box; codes: the symbol
    QString payload;   // Barcode and QrCode: what the symbol encodes
    Symbol symbol;     // Barcode and QrCode: its modules
};

struct ReceiptLayout {
    ReceiptGeometry geometry;
    double height = 0; // canvas height: the last item's end plus the margin
    QList<ReceiptItem> items;
};

ReceiptLayout layoutReceipt(const InvoiceData &data, bool a4);

// One line of a printed report (the cash drawer's X and Z reports): a section's
// title, a labelled figure, a total, or a figure to look at (a difference in a
// count), which screens draw in red and paper in bold and larger type.
struct ReportLine {
    enum class Kind { Section, Row, Total, Alert };
    Kind kind = Kind::Row;
    QString label;
    QString value;
    bool operator==(const ReportLine &) const = default;
};

// A report on the invoice's paper: the shop's name and the report's title
// centred, a few heading lines, then its lines.
struct PrintedReport {
    QString shopName;
    QString title;
    QStringList heading;
    QList<ReportLine> lines;
};
ReceiptLayout layoutReport(const PrintedReport &report, bool a4);
// Paints the items on a canvas already filled white, one unit per pixel.
void paintReceipt(QPainter &painter, const ReceiptLayout &layout);
// W × ceil(height) pixels, grey scale.
QImage receiptImage(const ReceiptLayout &layout);
RenderedReceipt renderReceipt(const ReceiptLayout &layout);

// The invoice as printed; `a4` when the setting "paper" is "a4". Read afresh on
// every call, so a print always shows the order's payments and credit of now.
RenderedReceipt renderInvoice(const InvoiceData &data, bool a4);
