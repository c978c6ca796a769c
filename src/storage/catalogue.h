#pragma once
// The default catalogue: categories, the price list, the older catalogue of
// files below version 5, item pictures and the two credit plans. Every function
// runs inside the caller's transaction and starts none of its own.

#include "storage/db.h"

#include <QHash>
#include <QString>

QHash<QString, qint64> ensureCategories(Db &db);
void applyPriceList(Db &db);
void applyPaperCatalogue(Db &db);
void insertSamplePrices(Db &db, qint64 itemId, double basePrice);
void linkDefaultItemImages(Db &db);
void seedDefaults(Db &db);

// x riyals rounded to the nearest half riyal (halves away from zero), in halalas.
qint64 halalas(double riyals);

// The stored picture path of a picture name.
QString itemPicturePath(const QString &picture);
