#include "common/item_pictures.h"

QString assetForItem(const std::optional<QString> &imagePath)
{
    if (!imagePath || imagePath->isEmpty())
        return QString();
    return QStringLiteral("qrc:/") + *imagePath;
}

QString ItemPictures::assetFor(const QString &imagePath) const
{
    return assetForItem(imagePath);
}
