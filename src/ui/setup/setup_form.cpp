/*
 * Checks the first-run fields and stores the shop's details together with the mark that setup is
 * done. The work runs as a callback of the base class's submit() and answers true only when
 * write() reports no failure.
 */
#include "setup/setup_form.h"

#include "vocabulary/settings.h"

bool SetupForm::save()
{
    return submit([&] {
        // Trimmed before the check, so a name of spaces is refused and the checked text is the
        // stored one.
        const QString name = name_.trimmed();
        if (name.isEmpty()) {
            setErrorText(QStringLiteral("اسم المغسلة مطلوب"));
            return false;
        }
        // Asked only once the name is accepted, so one message shows at a time.
        if (!acknowledged_) {
            setErrorText(QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه"));
            return false;
        }
        if (!state())
            return false;
        Engine &engine = state()->engine();
        // One transaction: "setup_done" is never stored without the shop's details,
        // and a failure leaves the page on screen to try again.
        const std::optional<QString> failure = write([&] {
            engine.tx([&] {
                engine.setSetting(SettingKey::laundryName, name);
                engine.setSetting(SettingKey::locationText, address_.trimmed());
                engine.setSetting(SettingKey::locationUrl, mapUrl_.trimmed());
                engine.setSetting(SettingKey::phone, phone_.trimmed());
                engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
            });
        });
        return !failure;
    });
}
