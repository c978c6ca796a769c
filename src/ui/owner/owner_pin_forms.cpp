/*
 * Connects the owner's PIN to the unlock form, the PIN settings form and the lock over the
 * settings. PIN attempts run inside submit(), where pinRefusalText() words the domain errors and
 * databaseFailureText() the database ones. setPin() and recover() pass through newPin() to
 * pinStep(), while removePin() enters pinStep() directly. A successful PIN change notifies the
 * state; a plain unlock does not.
 */
#include "owner/owner_pin_forms.h"

#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>

// Call it right after the refused attempt, with the same `pin`: the end of the lock and the number
// of tries left are read from it now, not carried by the error. Codes other than these two get
// their general message.
QString pinRefusalText(const QString &code, OwnerPin &pin)
{
    if (code == ErrorCode::pinLocked) {
        const std::optional<qint64> until = pin.lockedUntil();
        return QStringLiteral("محاولات خاطئة كثيرة. حاول بعد ")
               + QDateTime::fromMSecsSinceEpoch(until.value_or(0)).toString(QStringLiteral("HH:mm"));
    }
    if (code == ErrorCode::pinWrong)
        return errorMessage(code) + QStringLiteral(" — بقيت ") + QString::number(pin.triesLeft())
               + QStringLiteral(" محاولات");
    return errorMessage(code);
}

bool OwnerPinForm::unlock(const QString &pin)
{
    return submit([&] {
        if (!state())
            return false;
        // An Enter on an empty field (a double press) is no try at all.
        if (OwnerPin::digitsOf(pin).isEmpty()) {
            setErrorText(QStringLiteral("أدخل رمز المالك"));
            return false;
        }
        OwnerPin &owner = state()->owner();
        // Not through the state's run(): a wrong PIN changes nothing another
        // screen shows, so no screen reads again for it.
        try {
            owner.unlock(pin);
            return true;
        } catch (const DomainError &e) {
            setErrorText(pinRefusalText(e.code(), owner));
        } catch (const DbError &e) {
            setErrorText(AppState::databaseFailureText(e));
        }
        return false;
    });
}

void OwnerPinSettingsForm::refresh()
{
    // Read under separate guards, so a failure in one still lets the other show its stored value.
    pinSet_ = guard([&] { return state()->owner().isSet(); }, false);
    limit_ = guard([&] { return state()->owner().discountLimit(); }, OwnerPin::kDefaultDiscountLimit);
}

void OwnerPinSettingsForm::begin()
{
    openForm();
    // A recovery code from an earlier change must not still be on show when the form opens again.
    if (!recovery_.isEmpty()) {
        recovery_.clear();
        Q_EMIT recoveryChanged();
    }
}

bool OwnerPinSettingsForm::pinStep(const std::function<void()> &step)
{
    return submit([&] {
        if (!state())
            return false;
        OwnerPin &owner = state()->owner();
        try {
            step();
            // Reached only when step() did not throw, so a refused PIN sends no notification.
            state()->notify();
            return true;
        } catch (const DomainError &e) {
            setErrorText(pinRefusalText(e.code(), owner));
        } catch (const DbError &e) {
            setErrorText(AppState::databaseFailureText(e));
        }
        return false;
    });
}

bool OwnerPinSettingsForm::newPin(const QString &pin, const QString &repeated,
                                  const std::function<QString(OwnerPin &)> &set)
{
    // Compared before pinStep(), so a mismatch does not reach OwnerPin at all. Both sides go
    // through digitsOf(), so whatever it drops makes no difference here.
    if (OwnerPin::digitsOf(pin) != OwnerPin::digitsOf(repeated)) {
        setErrorText(QStringLiteral("الرمزان غير متطابقين"));
        return false;
    }
    return pinStep([&] {
        // If set() throws, both the assignment and the signal are skipped: recovery_ keeps its
        // value and pinStep() reports the refusal.
        recovery_ = set(state()->owner());
        Q_EMIT recoveryChanged();
    });
}

bool OwnerPinSettingsForm::setPin(const QString &current, const QString &pin, const QString &repeated)
{
    return newPin(pin, repeated, [&](OwnerPin &owner) { return owner.setPin(current, pin); });
}

bool OwnerPinSettingsForm::recover(const QString &code, const QString &pin, const QString &repeated)
{
    return newPin(pin, repeated, [&](OwnerPin &owner) { return owner.recover(code, pin); });
}

bool OwnerPinSettingsForm::removePin(const QString &current)
{
    if (!pinStep([&] { state()->owner().removePin(current); }))
        return false;
    Q_EMIT done(QStringLiteral("أُلغي رمز المالك"));
    return true;
}

bool OwnerPinSettingsForm::saveDiscountLimit(const QString &percent)
{
    bool ok = false;
    const int value = OwnerPin::digitsOf(percent).toInt(&ok);
    // An empty field fails in toInt(). The comparison with the trimmed text refuses input from
    // which digitsOf() had to drop something, such as a sign, instead of quietly using the digits
    // that remain; spaces around the number are accepted.
    if (!ok || value > 100 || OwnerPin::digitsOf(percent) != percent.trimmed()) {
        Q_EMIT failed(QStringLiteral("النسبة من 0 إلى 100"));
        return false;
    }
    if (write([&] { state()->owner().setDiscountLimit(value); }))
        return false;
    Q_EMIT done(QStringLiteral("تم حفظ حد الخصم"));
    return true;
}

SettingsLock::SettingsLock(QObject *parent) : ScreenBackend(parent)
{
    // The grant ends two minutes after the owner's last change: the lock comes
    // back on its own.
    expiry_.setInterval(15000);
    connect(&expiry_, &QTimer::timeout, this, [this] { reread(); });
}

void SettingsLock::refresh()
{
    OwnerPin &owner = state()->owner();
    // A failed check counts as locked, so an error does not open the settings.
    locked_ = guard([&] { return !owner.allows(OwnerGuard::Settings); }, true);
    paper_ = guard([&] { return state()->engine().settingOrDefault(SettingKey::paper); });
    // The timer is needed only while the settings are open under a PIN, to notice that the grant
    // has ended. The isActive() test keeps frequent rereads from restarting the 15-second wait and
    // so putting off the next check.
    if (locked_)
        expiry_.stop();
    else if (!expiry_.isActive() && guard([&] { return owner.isSet(); }, false))
        expiry_.start();
}

void SettingsLock::setPaper(const QString &paper)
{
    // A value other than the A4 code is stored as roll, so the setting receives one of these two
    // codes.
    const QString value = paper == Paper::a4 ? Paper::a4 : Paper::roll;
    write([&] { state()->engine().setSetting(SettingKey::paper, value); });
}

void SettingsLock::leave()
{
    // The grant ends before the reread, so refresh() already sees the settings without it.
    if (state())
        state()->owner().lock();
    reread();
}
