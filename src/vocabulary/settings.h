#pragma once
// Keys of the settings table, their defaults, and the views derived from them.

#include "vocabulary/vocabulary.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace SettingKey {
inline const QString setupDone = QStringLiteral("setup_done");
inline const QString laundryName = QStringLiteral("laundry_name");
inline const QString phone = QStringLiteral("phone");
inline const QString locationText = QStringLiteral("location_text");
inline const QString locationUrl = QStringLiteral("location_url");
inline const QString invoiceFooter = QStringLiteral("invoice_footer");
inline const QString paper = QStringLiteral("paper");
inline const QString autoWhatsappInvoice = QStringLiteral("auto_whatsapp_invoice");
inline const QString payMethods = QStringLiteral("pay_methods");
inline const QString disabledServices = QStringLiteral("disabled_services");
inline const QString allowDeferred = QStringLiteral("allow_deferred");
inline const QString lastServiceType = QStringLiteral("last_service_type");
inline const QString tourDone = QStringLiteral("tour_done");
inline const QString relayUrl = QStringLiteral("relay_url");
inline const QString appVersion = QStringLiteral("app_version");
inline const QString aboutJson = QStringLiteral("about_json");
inline const QString updateNotified = QStringLiteral("update_notified");
inline const QString updateSnooze = QStringLiteral("update_snooze");
inline const QString taxPlan = QStringLiteral("tax_plan");
inline const QString taxVatNumber = QStringLiteral("tax_vat_number");
inline const QString taxLegalName = QStringLiteral("tax_legal_name");
inline const QString taxCr = QStringLiteral("tax_cr");
inline const QString taxLocalVat = QStringLiteral("tax_local_vat");
inline const QString taxLocalName = QStringLiteral("tax_local_name");
inline const QString taxManual = QStringLiteral("tax_manual");
// The relay access key the shop enters; never logged or shown back in full.
inline const QString relayAccessKey = QStringLiteral("relay_access_key");
// This installation's identifier for the relay: a UUID made once, at the first start.
inline const QString deviceId = QStringLiteral("device_id");
// Automatic backups: the folder, the key derived from the owner's passphrase
// (64 hex digits; the passphrase itself is never stored), its salt (32 hex) and
// iteration count, how many backups to keep, and what the last attempts gave
// (epoch ms; the file's name; the first failure of the current run of failures
// and its text).
inline const QString backupFolder = QStringLiteral("backup_folder");
inline const QString backupKey = QStringLiteral("backup_key");
inline const QString backupSalt = QStringLiteral("backup_salt");
inline const QString backupIterations = QStringLiteral("backup_iterations");
inline const QString backupKeep = QStringLiteral("backup_keep");
inline const QString backupLastAt = QStringLiteral("backup_last_at");
inline const QString backupLastFile = QStringLiteral("backup_last_file");
inline const QString backupLastAttempt = QStringLiteral("backup_last_attempt");
inline const QString backupFailingSince = QStringLiteral("backup_failing_since");
inline const QString backupLastError = QStringLiteral("backup_last_error");
// Set on the books a restore brings back: backups written after the restored one
// (a higher sequence than this) are not rotated away until this time (epoch ms)
// or until a backup is made on purpose, which clears both.
inline const QString backupProtectAbove = QStringLiteral("backup_protect_above");
// The folder the owner last exported the accountant's files to.
inline const QString exportFolder = QStringLiteral("export_folder");
inline const QString backupProtectUntil = QStringLiteral("backup_protect_until");
// The national address parts; provisioned keys are "tax_addr_" + part, keys
// entered at the shop "tax_local_addr_" + part.
inline const QStringList addressParts = {QStringLiteral("building"), QStringLiteral("street"),
                                         QStringLiteral("district"), QStringLiteral("city"),
                                         QStringLiteral("postal"), QStringLiteral("extra")};
inline QString taxAddr(const QString &part) { return QStringLiteral("tax_addr_") + part; }
inline QString taxLocalAddr(const QString &part) { return QStringLiteral("tax_local_addr_") + part; }
} // namespace SettingKey

// The message relay's base address when the shop has set none.
inline const QString kDefaultRelayUrl = QStringLiteral("https://relay.lumara.sa");

// The default of a key that has no row, or nothing for keys whose absence
// itself means something (setup_done, pay_methods, tax_plan, ...).
std::optional<QString> settingDefault(const QString &key);

// The shop's settings as the relay's requests need them, without the whole
// engine (which is one): the stored text of a key, a write, and whether tax
// invoicing is on.
class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;
    // The stored text of a setting, or nothing when the key has no row.
    virtual std::optional<QString> setting(const QString &key) = 0;
    virtual void setSetting(const QString &key, const QString &value) = 0;
    virtual bool taxInvoicing() = 0;
};

// Reads one setting: the stored text, or nothing when the key has no row.
using SettingReader = std::function<std::optional<QString>(const QString &key)>;

// Enabled payment methods in table order; all four when none is configured.
LabelTable enabledMethods(const SettingReader &read);
QSet<QString> disabledServices(const SettingReader &read);
bool deferredAllowed(const SettingReader &read);
// The service type selected last; "wash_iron" for anything that is not a code.
QString lastServiceType(const SettingReader &read);
