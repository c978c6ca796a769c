/*
 * Holds the first-run fields and a pointer to the application state, and stores the shop's details
 * through that state's run(). Each way out of save() that sets a message does so through
 * setErrorText(), which signals only real changes.
 */
#include "setup_form.h"

#include "app/app_state.h"
#include "vocabulary/settings.h"

QObject *SetupForm::stateObject() const
{
    return state_;
}

void SetupForm::setStateObject(QObject *state)
{
    // An object of another type casts to null, which leaves the form without a state.
    setState(qobject_cast<AppState *>(state));
}

void SetupForm::setState(AppState *state)
{
    if (state == state_)
        return;
    // A plain pointer that is not owned here; the state must stay alive while it is set.
    state_ = state;
    Q_EMIT stateChanged();
}

void SetupForm::setErrorText(const QString &text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    Q_EMIT errorTextChanged();
}

bool SetupForm::save()
{
    const QString name = name_.trimmed();
    if (name.isEmpty()) {
        setErrorText(QStringLiteral("اسم المغسلة مطلوب"));
        return false;
    }
    if (!acknowledged_) {
        setErrorText(QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه"));
        return false;
    }
    if (!state_)
        return false;
    Engine &engine = state_->engine();
    // One transaction: "setup_done" is never stored without the shop's details,
    // and a failure leaves the page on screen to try again.
    const auto failure = state_->run([&] {
        engine.tx([&] {
            engine.setSetting(SettingKey::laundryName, name);
            engine.setSetting(SettingKey::locationText, address_.trimmed());
            engine.setSetting(SettingKey::locationUrl, mapUrl_.trimmed());
            engine.setSetting(SettingKey::phone, phone_.trimmed());
            engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        });
    });
    if (failure) {
        // run() hands back the problem's text, which is shown as it is.
        setErrorText(*failure);
        return false;
    }
    // Clears the message of an earlier refused attempt.
    setErrorText(QString());
    return true;
}
