#pragma once
// Plain (unencrypted) databases in the layouts of older versions, made from the
// current creation script minus what each later version added.

#include "storage/db.h"

#include <QString>

namespace fixtures {

// The creation script as a file of `version` had it (1..10).
QString schemaOfVersion(int version);

// A plain database at `version` with the layout of that version, and, when
// `withRows`, a small shop: three customers, ten orders with lines, a custom
// item, a shop category and an order line of the old item "ثوب صوف".
void createPlainDatabase(const QString &path, int version, bool withRows = true);

// The checked-in database file written by an old release (version 4, plain).
QString checkedInV4();

} // namespace fixtures
