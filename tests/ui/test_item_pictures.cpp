// The item pictures: every picture the default catalogue links ships in the
// resources as a real drawing (transparent around a garment, not a flat block,
// with a margin), and an item's stored path leads a tile to it.
#include "common/item_pictures.h"

#include "storage/catalogue_data.h"
#include "support/shop.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

constexpr int kSide = 256;
constexpr int kMargin = 4; // pixels along each edge that stay empty

QSet<QString> linkedPictures()
{
    QSet<QString> names;
    for (const ItemPicture &pair : kItemPictures)
        names.insert(QString::fromUtf8(pair.picture));
    return names;
}

// The resource file behind a "qrc:/..." address, or nothing for any other text.
QImage imageAt(const QString &asset)
{
    const QUrl url(asset);
    if (url.scheme() != QStringLiteral("qrc"))
        return QImage();
    return QImage(QLatin1Char(':') + url.path());
}

} // namespace

class TestItemPictures : public QObject {
    Q_OBJECT

private slots:
    void linkedPictureIsADrawing_data()
    {
        QTest::addColumn<QString>("picture");
        QStringList names = linkedPictures().values();
        names.sort();
        QCOMPARE(names.size(), 43);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void linkedPictureIsADrawing()
    {
        QFETCH(QString, picture);
        const QImage image = imageAt(assetForItem(QStringLiteral("assets/images/items/%1.png").arg(picture)))
                                 .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), "no picture in the resources");
        QCOMPARE(image.size(), QSize(kSide, kSide));
        int transparent = 0;
        int inMargin = 0;
        QSet<QRgb> opaqueColours;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool edge = x < kMargin || y < kMargin || x >= kSide - kMargin || y >= kSide - kMargin;
                if (qAlpha(pixel) == 0)
                    ++transparent;
                else if (edge)
                    ++inMargin;
                if (qAlpha(pixel) == 255)
                    opaqueColours.insert(pixel);
            }
        }
        QVERIFY2(transparent > 0, "no transparent background");
        QCOMPARE(inMargin, 0); // nothing drawn up to the edge, so nothing cut
        // An outline, a fill and a detail at least; a flat block has one colour.
        QVERIFY2(opaqueColours.size() >= 3, qPrintable(QString::number(opaqueColours.size())));
    }

    void itemPathLeadsToItsPicture()
    {
        QCOMPARE(assetForItem(std::nullopt), QString());
        QCOMPARE(assetForItem(QString()), QString());

        Db db = testshop::newDb(1765000000000);
        const Row thobe = db.query(QStringLiteral("select image_path from items where name = 'ثوب'")).constFirst();
        const QString asset = assetForItem(thobe.text(u"image_path"));
        QCOMPARE(asset, QStringLiteral("qrc:/assets/images/items/thobe.png"));
        QVERIFY(!imageAt(asset).isNull());

        // No drawing ships that the catalogue does not link.
        const QStringList shipped = QDir(QStringLiteral(":/assets/images/items")).entryList(QDir::Files);
        QCOMPARE(shipped.size(), linkedPictures().size());
    }
};

QTEST_GUILESS_MAIN(TestItemPictures)
#include "test_item_pictures.moc"
