/*
 * Turns the petal path data into painter paths once, then draws them scaled, spun and shifted for
 * each frame. Petals and directions are matched by index, so both lists must keep the same order.
 * BrandPainter holds one frame's values and compares them with the previous frame's to decide on a
 * repaint.
 */
#include "printing/brand_logo.h"

#include "printing/brand_paths.h"

#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace {

// Reads the absolute M, L, C and Z commands our artwork uses. Anything else is a
// broken asset, which must fail loudly rather than draw half a flower.
QPainterPath parsePath(const char *data)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QString text = QString::fromLatin1(data);
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (text.at(i).isSpace() || text.at(i) == QLatin1Char(',')))
            ++i;
    };
    auto number = [&] {
        skipSpace();
        const qsizetype start = i;
        // Numbers need a space or comma between them: "10-5" is taken as one piece, fails to
        // convert and throws.
        while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char('-')))
            ++i;
        bool ok = false;
        const double v = text.mid(start, i - start).toDouble(&ok);
        if (!ok)
            throw std::runtime_error("brand mark: bad number in path data");
        return v;
    };
    auto point = [&] {
        // x is read in a statement of its own because C++ leaves the order of constructor
        // arguments open, and two calls inside the parentheses could swap the coordinates.
        const double x = number();
        return QPointF(x, number());
    };
    for (skipSpace(); i < text.size(); skipSpace()) {
        // Each segment needs its own letter: in "L 1 2 3 4" the 3 is taken as a command and
        // throws.
        const QChar command = text.at(i++);
        switch (command.toLatin1()) {
        case 'M': path.moveTo(point()); break;
        case 'L': path.lineTo(point()); break;
        case 'C': {
            const QPointF c1 = point(), c2 = point();
            path.cubicTo(c1, c2, point());
            break;
        }
        case 'Z': path.closeSubpath(); break;
        default: throw std::runtime_error("brand mark: unknown path command");
        }
    }
    return path;
}

} // namespace

const QList<QPainterPath> &brandPetals()
{
    // Parsed on the first call and shared afterwards; if parsing throws, the next call tries
    // again.
    static const QList<QPainterPath> petals = [] {
        QList<QPainterPath> list;
        for (const char *data : brandPetalData())
            list << parsePath(data);
        return list;
    }();
    return petals;
}

const QList<QPointF> &brandPetalDirections()
{
    // Vectors of about length 1, with y pointing down as in Qt, so the third one points up.
    static const QList<QPointF> directions = {{-0.997, 0.078}, {-0.735, -0.679}, {-0.014, -1.0}, {0.723, -0.691},
                                              {1.0, -0.011},   {0.706, 0.708},   {0.013, 1.0},  {-0.738, 0.675}};
    return directions;
}

void paintBrandLogo(QPainter &painter, QPointF offset, double size, const BrandLogoStyle &style)
{
    painter.save();
    painter.translate(offset);
    // The artwork is drawn in units of 1/1000 of the size, so size 50 scales by 0.05.
    painter.scale(size / 1000.0, size / 1000.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.outline ? Qt::white : Qt::black);
    if (style.spin != 0) {
        // Moves the centre to the origin, turns, and moves back, so the mark spins in place. spin
        // is in radians, while rotate takes degrees.
        painter.translate(kBrandCentre);
        painter.rotate(style.spin * 180.0 / M_PI);
        painter.translate(-kBrandCentre);
    }
    const QList<QPainterPath> &petals = brandPetals();
    const QList<QPointF> &directions = brandPetalDirections();
    for (qsizetype i = 0; i < petals.size(); ++i) {
        // Neighbouring petals breathe in opposite senses.
        const double h = style.bob * 22.0 * (i % 2 == 0 ? 1.0 : -1.0);
        // With bob 1, petal 0 moves 22 artwork units along its direction and petal 1 moves 22
        // against its own; at size 100 that is 2.2 units.
        painter.drawPath(h == 0 ? petals.at(i) : petals.at(i).translated(directions.at(i) * h));
    }
    painter.restore();
}

void BrandPainter::paint(QPainter &painter) const
{
    paintBrandLogo(painter, QPointF(0, 0), size_, {spin_, bob_, false});
}

bool BrandPainter::shouldRepaint(const BrandPainter &previous) const
{
    // Covers each value that paint uses; a new one must be added here, or its changes would not
    // trigger a repaint.
    return previous.size_ != size_ || previous.spin_ != spin_ || previous.bob_ != bob_;
}
