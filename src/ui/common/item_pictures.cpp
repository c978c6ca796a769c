/*
 * Builds the resource URL; a missing and an empty path count alike.
 */
#include "common/item_pictures.h"

QString assetForItem(const std::optional<QString> &imagePath)
{
    if (!imagePath || imagePath->isEmpty())
        return QString();
    return QStringLiteral("qrc:/") + *imagePath;
}
