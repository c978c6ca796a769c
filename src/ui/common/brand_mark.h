#pragma once
// The brand mark as a painted item: static (LaundryLogo) or, with `spinning`,
// the washer loader's animation, which QML drives by moving `phase` from 0 to 1
// every five seconds. Both draw through paintBrandLogo, like the printed receipt.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The loader's turn at phase t in [0, 1): a full turn forwards in the first 40 %,
// a rest, the same turn back, a rest; eased with the standard ease-in-out curve.
double washerAngle(double t);
// Six in-and-out pulses per cycle.
double washerBob(double t);
// The cubic Bézier timing curve with control points (0.42, 0) and (0.58, 1).
double easeInOut(double x);

class BrandMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool spinning READ spinning WRITE setSpinning NOTIFY styleChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY styleChanged)
    Q_PROPERTY(bool outline READ outline WRITE setOutline NOTIFY styleChanged)

public:
    explicit BrandMark(QQuickItem *parent = nullptr);

    bool spinning() const { return spinning_; }
    void setSpinning(bool on);
    double phase() const { return phase_; }
    void setPhase(double t);
    bool outline() const { return outline_; }
    void setOutline(bool on);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void styleChanged();

private:
    bool spinning_ = false;
    double phase_ = 0;
    bool outline_ = false;
};
