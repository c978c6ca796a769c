#pragma once
// The invoice's code symbols through ZXing: the Code 128 barcode of a scan token
// and the QR (error correction L) of a tax invoice, drawn as filled rectangles
// that span exactly the box they are given, with no quiet zone and no text.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

enum class SymbolKind { Code128, Qr };

// A symbol in module units: `columns` × `rows` modules, dark ones given as
// horizontal runs (a Code 128 symbol has one row of bars).
struct Symbol {
    int columns = 0;
    int rows = 0;
    QList<QRect> darkRuns;
};

// Raises std::invalid_argument when the payload cannot be encoded (an empty
// text, or characters Code 128 does not have).
Symbol encodeSymbol(SymbolKind kind, const QString &payload);

// Fills the dark modules, scaled to `target`; edges stay sharp, which suits
// thermal printers and keeps bars readable.
void paintSymbol(QPainter &painter, const Symbol &symbol, const QRectF &target, const QColor &colour = Qt::black);
