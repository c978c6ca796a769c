#pragma once
// The default catalogue: categories, the price list, the older catalogue of
// files below version 5, item pictures and the two credit plans. Every function
// runs inside the caller's transaction and starts none of its own. `now` (epoch
// milliseconds, from the caller's clock) stamps the items they add.

#include "storage/db.h"

#include <QHash>
#include <QString>

QHash<QString, qint64> ensureCategories(Db &db);
void applyPriceList(Db &db, qint64 now);
void applyPaperCatalogue(Db &db, qint64 now);
void insertSamplePrices(Db &db, qint64 itemId, double basePrice);
void linkDefaultItemImages(Db &db);
void seedDefaults(Db &db, qint64 now);

// x riyals rounded to the nearest half riyal (halves away from zero), in halalas.
qint64 halalas(double riyals);

// The stored picture path of a picture name.
QString itemPicturePath(const QString &picture);
