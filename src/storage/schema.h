#pragma once
// The database layout (schema version 12), its creation and the upgrades of
// files written by older versions.

#include "storage/db.h"

#include <functional>
#include <optional>

inline constexpr int kSchemaVersion = 13;

// The whole creation script, run as one text on a new file.
extern const char *const kCreationScript;
// The part of it that version 12 added (the audit trail and the
// cash drawer's shifts), each statement safe to run on a file that has it.
QString ownerTablesScript();
// The e-invoicing tables of the creation script (version 13).
QString einvoiceTablesScript();

// The SQL functions the layout's triggers call (search_fold, which keeps
// customers.name_fold): every connection that writes the shop's rows needs them.
// openLaundryDatabase adds them; a database made from the script by hand needs
// this before its first customer.
void addLayoutFunctions(Db &db);

// Called once, outside any transaction, before an older file is migrated.
using BeforeUpgrade = std::function<void(Db &db, int fromVersion)>;

// How much of the file is read before it is handed out. `Whole`: every page's
// authentication (a file cut short or overwritten anywhere stops the open).
// `KeyOnly`: the key is proved on the first page, and the caller runs
// wholeFileDamage() itself (the application does, off its thread, once the
// window is drawn); a file that needs an upgrade is still checked whole first,
// since the upgrade writes.
enum class FileCheck { Whole, KeyOnly };

// Opens (or creates) the file, keys it, proves the key, and brings the layout to
// version 12; a file of a newer version is opened as it is, with nothing added.
// `now` (epoch milliseconds) stamps the catalogue items a creation or upgrade
// adds. Raises DbError when the file cannot be read with the key, and any failure
// of the creation or migration (which then leaves the file untouched).
Db openLaundryDatabase(const QString &dbPath, const BeforeUpgrade &onBeforeUpgrade, const QString &key, qint64 now,
                       FileCheck check = FileCheck::Whole);

// What is damaged in the shop's file (every page's authentication checked on a
// read-only connection of its own), worded as the open words it; nothing when
// the whole file reads.
std::optional<QString> wholeFileDamage(const QString &dbPath, const QString &key);

// Indexes beyond the original layout, created when missing (run at every open of
// a file of version 12 or older).
// orders_owing is named by queries ("indexed by"): it must exist.
void ensureIndexes(Db &db);

// Upgrade steps; each is safe to run on a file that already has what it adds.
void migrateV7(Db &db);
void migrateV9(Db &db);
void migrateV10(Db &db);
// Customers' names kept folded for the searches: name_fold, filled, and the
// triggers that keep it.
void migrateV11(Db &db);
// The audit trail and the cash drawer's shifts.
void migrateV12(Db &db);
// The creation script's triggers that keep name_fold, as a pattern over the script.
inline QString customerTriggersPattern()
{
    return QStringLiteral("create trigger if not exists customers_fold_\\w+ .*?\\nend;\\n");
}
