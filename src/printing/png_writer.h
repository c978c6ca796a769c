#pragma once
// PNG bytes of an invoice image, quickly. Qt's PNG writer lets libpng try all
// five row filters on every row, which on a 4-megapixel colour invoice costs
// about 100 ms; invoice images are flat colour and text, so the "up" filter
// and fast zlib compression (through qCompress) give files of the same size in
// a third of the time. Lossless; decoded by any PNG reader.

#include <QByteArray>
#include <QImage>

// Grey scale images are written as 8-bit grey, every other format as 8-bit RGB
// (opaque; alpha is dropped).
QByteArray encodePng(const QImage &image);
