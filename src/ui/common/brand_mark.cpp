/*
 * Turns a phase into a turn and a pulse, and paints the mark with them. Nothing here runs on a
 * timer: each new phase set while spinning schedules a repaint, and paint() works out both values
 * from the phase alone.
 */
#include "common/brand_mark.h"

#include "printing/brand_logo.h"

#include <QPainter>

#include <cmath>
#include <numbers>

double easeInOut(double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Solve the curve's x(s) = x for s by bisection (x is monotonic), then give y(s).
    auto bez = [](double a, double b, double s) {
        // The curve's ends are fixed at 0 and 1, so only the two middle control values are passed
        // in.
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    double lo = 0, hi = 1, s = x;
    // Fifty halvings narrow s to about 2^-50. For x = 0.5 the first midpoint already fits, and y
    // is 0.5 too.
    for (int i = 0; i < 50; ++i) {
        s = (lo + hi) / 2;
        if (bez(0.42, 0.58, s) < x)
            lo = s;
        else
            hi = s;
    }
    return bez(0.0, 1.0, s);
}

double washerAngle(double t)
{
    constexpr double turn = 2 * std::numbers::pi;
    // At t = 0.2 the eased share is 0.5, half a turn; at t = 0.7 the way back is half done, at the
    // same angle. The cycle ends at 0, where it began, so it repeats without a jump.
    if (t < 0.4)
        return easeInOut(t / 0.4) * turn;
    if (t < 0.5)
        return turn;
    if (t < 0.9)
        return turn - easeInOut((t - 0.5) / 0.4) * turn;
    return 0;
}

double washerBob(double t)
{
    return std::sin(t * 2 * std::numbers::pi * 6);
}

BrandMark::BrandMark(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandMark::setSpinning(bool on)
{
    if (on == spinning_)
        return;
    spinning_ = on;
    Q_EMIT styleChanged();
    update();
}

void BrandMark::setPhase(double t)
{
    if (t == phase_)
        return;
    phase_ = t;
    Q_EMIT styleChanged();
    // A still mark does not depend on the phase, so it is not repainted.
    if (spinning_)
        update();
}

void BrandMark::setOutline(bool on)
{
    if (on == outline_)
        return;
    outline_ = on;
    Q_EMIT styleChanged();
    update();
}

void BrandMark::paint(QPainter *painter)
{
    // The largest centred square: an item of 120 by 80 gives size 80 and offset (20, 0).
    const double size = std::min(width(), height());
    const QPointF offset((width() - size) / 2, (height() - size) / 2);
    BrandLogoStyle style;
    style.outline = outline_;
    if (spinning_) {
        style.spin = washerAngle(phase_);
        style.bob = washerBob(phase_);
    }
    paintBrandLogo(*painter, offset, size, style);
}
