// Renders one of our SVG drawings to a square PNG with a transparent background;
// the build runs it for every item picture:
//   render_picture <in.svg> <out.png> <size>
// Fails on a drawing Qt's renderer cannot read or warns about (an unresolved
// colour or reference, for one), so a broken file stops the build instead of
// shipping a picture with parts missing. Keep to SVG Tiny: Qt 6.4 ignores
// clipPath and pattern without a word.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool warned = false;

void noteWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "render_picture: %s\n", qPrintable(message));
    if (type != QtDebugMsg && type != QtInfoMsg)
        warned = true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <in.svg> <out.png> <size>\n", argv[0]);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int size = QString::fromLatin1(argv[3]).toInt();
    qInstallMessageHandler(noteWarning);
    QSvgRenderer svg(in);
    if (!svg.isValid() || warned || size <= 0) {
        std::fprintf(stderr, "render_picture: cannot draw %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    if (warned)
        return 1;
    if (!image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG")) {
        std::fprintf(stderr, "render_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
