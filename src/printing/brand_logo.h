#pragma once
// The brand mark: a flower of eight petals drawn from vector paths, static in
// headers and on invoices, spinning and breathing in the waiting loader.

#include <QList>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// The design box is 1000 × 1000 units, y down; the mark turns about this point.
inline constexpr QPointF kBrandCentre{495.84, 511.06};

// The petals, left first and then clockwise (upper left, top, upper right,
// right, lower right, bottom, lower left). Each is one closed outline with a
// hole wound the other way; fill with the non-zero rule. Built once.
const QList<QPainterPath> &brandPetals();
// The outward unit direction of each petal, in the order of brandPetals().
const QList<QPointF> &brandPetalDirections();

struct BrandLogoStyle {
    double spin = 0;       // radians, about kBrandCentre
    double bob = 0;        // -1 .. 1: even petals move out by bob × 22 units, odd ones in
    bool outline = false;  // white, for dark backgrounds; black otherwise
};

// Draws the mark with its top-left corner at `offset`, `size` wide and high.
// The painter's state is left as it was.
void paintBrandLogo(QPainter &painter, QPointF offset, double size, const BrandLogoStyle &style = {});

// The mark as a painted item holds it: size in logical pixels, spin and bob.
// Screens repaint only when shouldRepaint says one of them changed.
class BrandPainter {
public:
    BrandPainter(double size = 0, double spin = 0, double bob = 0) : size_(size), spin_(spin), bob_(bob) {}

    double size() const { return size_; }
    double spin() const { return spin_; }
    double bob() const { return bob_; }

    // Paints the black mark at the painter's origin.
    void paint(QPainter &painter) const;
    bool shouldRepaint(const BrandPainter &previous) const;

private:
    double size_;
    double spin_;
    double bob_;
};
