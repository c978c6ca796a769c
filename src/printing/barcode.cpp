/*
 * Encodes a payload into a module matrix, reduces it to horizontal dark runs, and later scales
 * those runs into any target box. The Symbol between the two steps holds whole module units, so
 * one symbol can be painted at several sizes.
 */
#include "printing/barcode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QPainterPath>

#include <stdexcept>

namespace {

// MultiFormatWriter maps 0..8 onto the QR levels L, M, Q, H; 1 is L.
constexpr int kQrLevelLow = 1;

} // namespace

Symbol encodeSymbol(SymbolKind kind, const QString &payload)
{
    if (payload.isEmpty())
        throw std::invalid_argument("nothing to encode");
    ZXing::MultiFormatWriter writer(kind == SymbolKind::Qr ? ZXing::BarcodeFormat::QRCode : ZXing::BarcodeFormat::Code128);
    writer.setMargin(0);
    if (kind == SymbolKind::Qr)
        writer.setEccLevel(kQrLevelLow);
    // Width and height 0 ask for one matrix cell per module.
    const ZXing::BitMatrix matrix = writer.encode(payload.toStdWString(), 0, 0);

    Symbol symbol;
    symbol.columns = matrix.width();
    // The bars of a Code 128 are the same all the way down, so its first matrix row is enough and
    // painting stretches it to the full height.
    symbol.rows = kind == SymbolKind::Qr ? matrix.height() : 1;
    for (int y = 0; y < symbol.rows; ++y) {
        // The body moves x itself: cells dark, dark, light, dark give one run at 0 of width 2 and
        // one at 3 of width 1.
        for (int x = 0; x < symbol.columns;) {
            if (!matrix.get(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < symbol.columns && matrix.get(x, y))
                ++x;
            symbol.darkRuns << QRect(start, y, x - start, 1);
        }
    }
    if (symbol.darkRuns.isEmpty())
        throw std::invalid_argument("the encoder returned an empty symbol");
    return symbol;
}

void paintSymbol(QPainter &painter, const Symbol &symbol, const QRectF &target, const QColor &colour)
{
    // Needs nonzero columns and rows, which a symbol from encodeSymbol has. With 100 columns in a
    // width of 300, a run at 10 of width 2 covers 30 to 36.
    const double moduleWidth = target.width() / symbol.columns;
    const double moduleHeight = target.height() / symbol.rows;
    // One path for the whole symbol: neighbouring modules merge without seams.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRect &run : symbol.darkRuns)
        path.addRect(QRectF(target.left() + run.x() * moduleWidth, target.top() + run.y() * moduleHeight,
                            run.width() * moduleWidth, moduleHeight));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, colour);
    painter.restore();
}
