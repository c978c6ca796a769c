// The brand mark: eight petals with holes around the centre, in the petal order
// and directions of the design, and the painter's spin, bob and outline.
#include "printing/brand_logo.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

// One design unit is 0.4 of a pixel here, so a probe 12 units from an edge lies nearly 5 pixels
// away from it, clear of the smoothed border.
constexpr int kSize = 400; // pixels for the whole 1000-unit box

// Draws the mark at the image's origin, so a design point and its pixel differ by scale alone,
// which at() relies on.
QImage paint(const BrandLogoStyle &style, const QColor &background = Qt::white)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The fill also sets the colour that has to show through
    // the holes and the open centre.
    image.fill(background);
    QPainter painter(&image);
    paintBrandLogo(painter, QPointF(0, 0), kSize, style);
    return image;
}

// The pixel under a point of the design box.
QColor at(const QImage &image, QPointF design)
{
    // Multiplies before dividing and then truncates: design point (505, 250) is read from pixel
    // (202, 100). The point has to lie within the box, since pixelColor gives an invalid colour
    // outside the image.
    return image.pixelColor(int(design.x() * kSize / 1000), int(design.y() * kSize / 1000));
}

// Shoelace formula: the sign tells which way the outline runs, positive for clockwise on screen,
// where y grows downwards. The square (0,0), (1,0), (1,1), (0,1) gives 2 / 2 = 1, and the same
// points in reverse give -1.
double signedArea(const QPolygonF &polygon)
{
    double a = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        // The modulo joins the last point to the first. If the polygon already repeats its first
        // point, that extra edge adds zero.
        const QPointF p = polygon.at(i), q = polygon.at((i + 1) % polygon.size());
        a += p.x() * q.y() - q.x() * p.y();
    }
    return a / 2;
}

// The mean of the vertices, not the centre of the area, so it leans towards stretches where the
// flattened curve has more points. The checks built on it leave room for that. The polygon must
// not be empty.
QPointF centroid(const QPolygonF &polygon)
{
    QPointF sum;
    for (const QPointF &p : polygon)
        sum += p;
    return sum / double(polygon.size());
}

// The point of a petal's outline furthest along its direction: its tip.
QPointF tipOf(int petal)
{
    const QPointF d = brandPetalDirections().at(petal);
    // Subpath 0 is the outline and subpath 1 the hole, an order everyPetalHasAHole() checks by
    // comparing their areas.
    const QPolygonF outer = brandPetals().at(petal).toSubpathPolygons().first();
    QPointF best = outer.first();
    for (const QPointF &p : outer)
        if (QPointF::dotProduct(p - kBrandCentre, d) > QPointF::dotProduct(best - kBrandCentre, d))
            best = p;
    return best;
}

// A point well inside a petal: between its hole and its tip.
QPointF insidePetal(int petal)
{
    // Three quarters of the way from the centre to the tip. The hole's centre lies less than half
    // way, which everyPetalHasAHole() also checks, so this point falls on ink.
    return kBrandCentre + (tipOf(petal) - kBrandCentre) * 0.75;
}

} // namespace

// Checks the mark twice over: as geometry, from the petal paths and directions, and as pixels, by
// painting it and probing points worked out from that same geometry. Each test paints its own
// images, so the tests share no state and can run in any order.
class TestBrandLogo : public QObject {
    Q_OBJECT

private slots:
    void eightPetalsInTheDesignBox()
    {
        QCOMPARE(brandPetals().size(), 8);
        QCOMPARE(brandPetalDirections().size(), 8);
        for (const QPainterPath &petal : brandPetals()) {
            // The holes depend on this rule: opposite windings cancel to zero only when windings
            // are counted.
            QCOMPARE(petal.fillRule(), Qt::WindingFill);
            const QRectF box = petal.boundingRect();
            // boundingRect() follows the curves themselves, so control points may lie outside the
            // box without failing this.
            QVERIFY(box.left() >= 0 && box.top() >= 0 && box.right() <= 1000 && box.bottom() <= 1000);
            // Built from cubic curves (and, at most, a few straight segments).
            int curves = 0;
            // A cubic takes three elements, but only its first has the type CurveToElement, so
            // each curve counts once. The count spans outline and hole together.
            for (int i = 0; i < petal.elementCount(); ++i)
                curves += petal.elementAt(i).type == QPainterPath::CurveToElement;
            QVERIFY(curves >= 6);
        }
    }

    void directionsAreUnitVectorsOfTheTable_data()
    {
        // Rows go clockwise on screen from the left, with negative y pointing up. Even petals lie
        // near the axes and odd ones near the diagonals, so neighbours are about 45 degrees apart.
        QTest::addColumn<int>("petal");
        QTest::addColumn<QPointF>("direction");
        QTest::newRow("left") << 0 << QPointF(-0.997, 0.078);
        QTest::newRow("upper left") << 1 << QPointF(-0.735, -0.679);
        QTest::newRow("top") << 2 << QPointF(-0.014, -1.0);
        QTest::newRow("upper right") << 3 << QPointF(0.723, -0.691);
        QTest::newRow("right") << 4 << QPointF(1.0, -0.011);
        QTest::newRow("lower right") << 5 << QPointF(0.706, 0.708);
        QTest::newRow("bottom") << 6 << QPointF(0.013, 1.0);
        QTest::newRow("lower left") << 7 << QPointF(-0.738, 0.675);
    }
    void directionsAreUnitVectorsOfTheTable()
    {
        QFETCH(int, petal);
        QFETCH(QPointF, direction);
        QCOMPARE(brandPetalDirections().at(petal), direction);
        // The petal itself lies that way from the centre.
        const QPointF towards = centroid(brandPetals().at(petal).toSubpathPolygons().first()) - kBrandCentre;
        // The direction already has length one, so dividing by the other vector's length is
        // enough. A cosine of 0.9 allows about 26 degrees, whereas a neighbouring petal would give
        // about 0.7 and fail.
        const double cosine = QPointF::dotProduct(towards, direction) / std::hypot(towards.x(), towards.y());
        QVERIFY2(cosine > 0.9, qPrintable(QString::number(cosine)));
    }

    // Each petal: an outline and a smaller hole wound the other way, so the
    // non-zero fill leaves the hole open.
    void everyPetalHasAHole()
    {
        for (int i = 0; i < 8; ++i) {
            const QPainterPath &petal = brandPetals().at(i);
            const QList<QPolygonF> parts = petal.toSubpathPolygons();
            QCOMPARE(parts.size(), 2);
            const double outer = signedArea(parts.at(0)), hole = signedArea(parts.at(1));
            // The product is negative only if the two subpaths run in opposite senses.
            QVERIFY(outer * hole < 0);
            QVERIFY(std::abs(hole) < std::abs(outer) / 4);
            const QPointF holeCentre = centroid(parts.at(1));
            // The first check puts the hole within the outline and the next one shows that the
            // whole path leaves it unfilled. Either alone would also pass for a hole lying beside
            // the petal or for one that is filled in.
            QVERIFY(parts.at(0).containsPoint(holeCentre, Qt::OddEvenFill));
            QVERIFY(!petal.contains(holeCentre));
            // Near the flower's centre: closer to it than the petal's tip is.
            const QPointF toHole = holeCentre - kBrandCentre, toTip = tipOf(i) - kBrandCentre;
            QVERIFY(std::hypot(toHole.x(), toHole.y()) < std::hypot(toTip.x(), toTip.y()) / 2);
            QVERIFY(petal.contains(insidePetal(i)));
        }
    }

    void colourFollowsOutline_data()
    {
        QTest::addColumn<bool>("outline");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("black on light") << false << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("white on navy") << true << QColor(0x1E, 0x3A, 0x5F) << QColor(Qt::white);
    }
    void colourFollowsOutline()
    {
        QFETCH(bool, outline);
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        // The style's values are spin in radians, bob and outline, in that order.
        const QImage image = paint({0, 0, outline}, background);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(at(image, insidePetal(i)), ink);
        QCOMPARE(at(image, kBrandCentre), background); // the centre is open
        // On the navy row this shows that the hole is truly open, not covered with white.
        QCOMPARE(at(image, centroid(brandPetals().at(0).toSubpathPolygons().at(1))), background);
    }

    // Uses an offset with different x and y, so swapped coordinates would show. The scan around
    // the box allows about a pixel of edge smoothing.
    void placedAtTheOffsetAndScaled()
    {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QTransform before = painter.transform();
        paintBrandLogo(painter, QPointF(100, 50), 100);
        QCOMPARE(painter.transform(), before); // state restored
        painter.end();
        // At size 100 a design unit is a tenth of a pixel: (500, 500) lands on (150, 100).
        const QPointF p = insidePetal(4) / 10 + QPointF(100, 50);
        QCOMPARE(image.pixelColor(p.toPoint()), QColor(Qt::black));
        // Nothing outside the 100 × 100 box at the offset.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (x < 99 || x > 201 || y < 49 || y > 151)
                    QCOMPARE(image.pixelColor(x, y), QColor(Qt::white));
    }

    void spinTurnsAboutTheCentre()
    {
        const QImage still = paint({});
        const QImage half = paint({M_PI, 0, false});
        const QImage full = paint({2 * M_PI, 0, false});
        for (int i = 0; i < 8; ++i) {
            const QPointF p = insidePetal(i);
            // Point reflection through the centre. Turning half way round in either sense ends
            // here, so this does not fix the direction of the spin.
            const QPointF opposite = 2 * kBrandCentre - p; // p turned by half a turn
            QCOMPARE(at(half, opposite), QColor(Qt::black));
            QCOMPARE(at(full, p), QColor(Qt::black));
        }
        // A full turn is the still mark again, up to edge smoothing.
        int differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                differing += std::abs(qGray(still.pixel(x, y)) - qGray(full.pixel(x, y))) > 64;
        // Fewer than 160 of the 160,000 pixels may differ by more than 64 grey levels.
        QVERIFY(differing < kSize * kSize / 1000);
    }

    // bob = 1: even petals 22 units outwards, odd ones 22 inwards; -1 the reverse.
    void bobMovesNeighboursInOppositeSenses_data()
    {
        QTest::addColumn<double>("bob");
        QTest::newRow("out") << 1.0;
        QTest::newRow("in") << -1.0;
    }
    void bobMovesNeighboursInOppositeSenses()
    {
        QFETCH(double, bob);
        const QImage still = paint({});
        const QImage moved = paint({0, bob, false});
        for (int i = 0; i < 8; ++i) {
            const QPointF d = brandPetalDirections().at(i);
            // With bob 1, petal 0 moves out and petal 1 in; with bob -1, petal 1 gives false ==
            // false and moves out.
            const bool outwards = (i % 2 == 0) == (bob > 0);
            // Just beyond the tip, and just inside it.
            const QPointF beyond = tipOf(i) + d * 12, inside = tipOf(i) - d * 12;
            // The still mark proves that the probes straddle the tip. Since 12 is less than the 22
            // units of travel, an outward move puts ink under both and an inward move clears both.
            QCOMPARE(at(still, beyond), QColor(Qt::white));
            QCOMPARE(at(still, inside), QColor(Qt::black));
            QCOMPARE(at(moved, beyond), outwards ? QColor(Qt::black) : QColor(Qt::white));
            QCOMPARE(at(moved, inside), outwards ? QColor(Qt::black) : QColor(Qt::white));
        }
    }

    void brandPainterPaintsTheStaticMark()
    {
        QImage viaPainter(kSize, kSize, QImage::Format_RGB32);
        viaPainter.fill(Qt::white);
        {
            // The block ends the painter before the image is compared.
            QPainter painter(&viaPainter);
            BrandPainter(kSize, 0.3, 0.5).paint(painter);
        }
        // Compares every pixel, so size, background and style must match those used above.
        QCOMPARE(viaPainter, paint({0.3, 0.5, false}));
    }

    void brandPainterRepaintsOnlyOnChange_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("spin");
        QTest::addColumn<double>("bob");
        QTest::addColumn<bool>("repaint");
        // Each later row changes one value against the old painter of 44, 1.0 and 0.5, so a field
        // left out of the comparison fails its own row.
        QTest::newRow("same") << 44.0 << 1.0 << 0.5 << false;
        QTest::newRow("size") << 64.0 << 1.0 << 0.5 << true;
        QTest::newRow("spin") << 44.0 << 1.1 << 0.5 << true;
        QTest::newRow("bob") << 44.0 << 1.0 << -0.5 << true;
    }
    void brandPainterRepaintsOnlyOnChange()
    {
        QFETCH(double, size);
        QFETCH(double, spin);
        QFETCH(double, bob);
        QFETCH(bool, repaint);
        QCOMPARE(BrandPainter(size, spin, bob).shouldRepaint(BrandPainter(44, 1.0, 0.5)), repaint);
    }
};

QTEST_MAIN(TestBrandLogo)
#include "test_brand_logo.moc"
