/*
 * Keeps an optional PIN, its recovery code, the wrong-try count and the lock time in the engine's
 * settings, and the current grant in memory. A correct PIN given to unlock sets grantedUntil_;
 * require then checks that grant and extends it or uses it up, depending on the guard. The PIN and
 * the recovery code share one lock check and one wrong-try count, so tries at either add up.
 * Replacing or removing a PIN goes through unlock first, while recover accepts the recovery code
 * instead. With no PIN stored, nothing is guarded.
 */
#include "domain/owner_pin.h"

#include "storage/secret_hash.h"
#include "vocabulary/vocabulary.h"

namespace {

// The keys of the PIN's settings; none is ever shown or logged.
const QString kPinKey = QStringLiteral("owner_pin");
const QString kRecoveryKey = QStringLiteral("owner_pin_recovery");
const QString kFailuresKey = QStringLiteral("owner_pin_failures");
const QString kLockedUntilKey = QStringLiteral("owner_pin_locked_until");
const QString kDiscountLimitKey = QStringLiteral("owner_pin_discount_limit");
constexpr int kRecoveryDigits = 12;

// Checks the length only; callers pass text that digitsOf has already reduced to digits.
bool validPin(const QString &pin)
{
    return pin.size() >= 4 && pin.size() <= 8;
}

// The owner's own screens, whose grant lasts while they are used.
bool ownersScreen(OwnerGuard guard)
{
    return guard == OwnerGuard::Catalogue || guard == OwnerGuard::Settings || guard == OwnerGuard::Backup
           || guard == OwnerGuard::AuditTrail || guard == OwnerGuard::Reports;
}

// Stores a new PIN with a new recovery code (both hashed), clears the wrong
// tries, and records the change; gives the code as shown to the owner.
QString storePin(Engine &engine, const QString &pin, const QString &before, const QString &after)
{
    const QString recovery = randomDigits(kRecoveryDigits);
    // The writes commit together, so a new PIN cannot be stored beside the old recovery code or
    // without its audit entry. The settings get hashes; the plain code leaves only through the
    // return value.
    engine.tx([&] {
        engine.setSetting(kPinKey, hashSecret(pin));
        engine.setSetting(kRecoveryKey, hashSecret(recovery));
        engine.setSetting(kFailuresKey, QStringLiteral("0"));
        engine.audit({AuditAction::pinChanged, AuditSubject::pin, std::nullopt, QStringLiteral("رمز المالك"), before, after});
    });
    return OwnerPin::groupedCode(recovery);
}

} // namespace

QString ownerGuardText(OwnerGuard guard)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new guard without a text.
    switch (guard) {
    case OwnerGuard::CancelPaid:
        return QStringLiteral("إلغاء طلب عليه مدفوعات");
    case OwnerGuard::UndoReady:
        return QStringLiteral("التراجع عن جاهزية طلب");
    case OwnerGuard::Discount:
        return QStringLiteral("خصم أكبر من الحد المسموح");
    case OwnerGuard::Catalogue:
        return QStringLiteral("تعديل الأصناف والأسعار والباقات");
    case OwnerGuard::Settings:
        return QStringLiteral("الإعدادات");
    case OwnerGuard::Backup:
        return QStringLiteral("النسخ الاحتياطي والاستعادة");
    case OwnerGuard::DeleteCustomer:
        return QStringLiteral("حذف عميل");
    case OwnerGuard::CloseWithDifference:
        return QStringLiteral("إغلاق الصندوق مع فرق في العدّ");
    case OwnerGuard::AuditTrail:
        return QStringLiteral("سجل العمليات");
    case OwnerGuard::Reports:
        return QStringLiteral("التقارير والتصدير");
    }
    return QString();
}

QString OwnerPin::digitsOf(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        const QChar d = westernDigit(c, true);
        if (isAsciiDigit(d))
            out += d;
    }
    return out;
}

QString OwnerPin::groupedCode(const QString &digits)
{
    QStringList groups;
    // mid stops at the end of the string, so a length that is no multiple of four leaves a shorter
    // last group: ten digits give groups of 4, 4 and 2.
    for (qsizetype i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(QLatin1Char('-'));
}

bool OwnerPin::isSet()
{
    // An absent setting and an empty one both mean no PIN; removePin writes the empty one.
    return !engine_.setting(kPinKey).value_or(QString()).isEmpty();
}

int OwnerPin::discountLimit()
{
    bool ok = false;
    const int v = engine_.setting(kDiscountLimitKey).value_or(QString()).toInt(&ok);
    // A missing, unreadable or out-of-range value falls back to the default. A stored 0 is kept
    // and makes every discount above 0 ask for the PIN.
    return ok && v >= 0 && v <= 100 ? v : kDefaultDiscountLimit;
}

bool OwnerPin::guards(OwnerGuard guard, qint64 amount, qint64 of)
{
    if (!isSet())
        return false;
    // Multiplied out instead of divided, so no rounding enters. With a limit of 10 and a subtotal
    // of 5000, a discount of 500 compares 50000 with 50000 and passes, while 501 compares 50100
    // and asks.
    if (guard == OwnerGuard::Discount)
        return amount > 0 && amount * 100 > qint64(discountLimit()) * of;
    return true;
}

bool OwnerPin::granted()
{
    // A grant opened at 1000000 ends at 1120000. If the clock is then set back to 900000, the
    // 220000 left is more than kGrantMs and the grant counts as closed.
    const qint64 now = engine_.clock();
    // A clock set back does not stretch the grant beyond its two minutes.
    return now < grantedUntil_ && grantedUntil_ - now <= kGrantMs;
}

bool OwnerPin::allows(OwnerGuard guard, qint64 amount, qint64 of)
{
    // Neither extends the grant nor uses it up, so repeated calls leave it as it was; require is
    // the call that changes it.
    return !guards(guard, amount, of) || granted();
}

void OwnerPin::require(OwnerGuard guard, qint64 amount, qint64 of)
{
    // Returns before the grant is looked at, so a discount within the limit does not use up an
    // open grant.
    if (!guards(guard, amount, of))
        return;
    if (!granted())
        throw DomainError(ErrorCode::pinRequired);
    // For a counter step the grant is spent by this check itself, so an action that fails
    // afterwards needs the PIN again.
    if (ownersScreen(guard))
        grantedUntil_ = engine_.clock() + kGrantMs;
    else
        lock();
}

std::optional<qint64> OwnerPin::lockedUntil()
{
    bool ok = false;
    const qint64 until = engine_.setting(kLockedUntilKey).value_or(QString()).toLongLong(&ok);
    const qint64 now = engine_.clock();
    // An absent or empty setting leaves ok false and reads as unlocked. A lock time that has
    // passed stays stored and just stops counting.
    if (!ok || now >= until)
        return std::nullopt;
    // A clock set back would otherwise hold the lock for as long as it went back.
    return std::min(until, now + kLockMs);
}

int OwnerPin::triesLeft()
{
    // countWrong puts the count back to 0 when it sets the lock, so this gives the full five while
    // locked; look at lockedUntil() as well.
    return std::max(0, kMaxTries - engine_.setting(kFailuresKey).value_or(QString()).toInt());
}

void OwnerPin::checkNotLocked()
{
    if (lockedUntil())
        throw DomainError(ErrorCode::pinLocked);
}

void OwnerPin::countWrong()
{
    // Stored at once, in a transaction of its own: the refusal that follows must
    // not take the count with it.
    engine_.tx([&] {
        // The stored count runs from 0 to 4. The fifth wrong try reads 4, reaches kMaxTries and
        // stores the lock instead, so five new tries follow once it ends.
        const int failures = engine_.setting(kFailuresKey).value_or(QString()).toInt() + 1;
        if (failures >= kMaxTries) {
            engine_.setSetting(kFailuresKey, QStringLiteral("0"));
            engine_.setSetting(kLockedUntilKey, QString::number(engine_.clock() + kLockMs));
        } else {
            engine_.setSetting(kFailuresKey, QString::number(failures));
        }
    });
}

void OwnerPin::unlock(const QString &pin)
{
    const QString stored = engine_.setting(kPinKey).value_or(QString());
    if (stored.isEmpty())
        throw DomainError(ErrorCode::pinNotSet);
    // Comes before the comparison, so even the right PIN is refused while locked, and a refused
    // try is not counted.
    checkNotLocked();
    if (!secretMatches(digitsOf(pin), stored)) {
        countWrong();
        // Asked again after counting, because this very try may have set the lock.
        throw DomainError(lockedUntil() ? ErrorCode::pinLocked : ErrorCode::pinWrong);
    }
    if (engine_.setting(kFailuresKey).value_or(QString()).toInt() != 0)
        engine_.setSetting(kFailuresKey, QStringLiteral("0"));
    grantedUntil_ = engine_.clock() + kGrantMs;
}

QString OwnerPin::setPin(const QString &current, const QString &newPin)
{
    const QString pin = digitsOf(newPin);
    // The size comparison refuses text from which digitsOf dropped something: "12a34" gives four
    // digits out of five characters. Spaces around the PIN are allowed. Testing this before unlock
    // means a malformed new PIN costs no try at the current one.
    if (!validPin(pin) || pin.size() != newPin.trimmed().size())
        throw DomainError(ErrorCode::invalidPin);
    const bool wasSet = isSet();
    if (wasSet)
        unlock(current);
    const QString recovery = storePin(engine_, pin, wasSet ? QStringLiteral("معيّن") : QStringLiteral("غير معيّن"),
                                      wasSet ? QStringLiteral("تغيّر") : QStringLiteral("معيّن"));
    // The owner who just set it is at the settings: they stay open to them.
    grantedUntil_ = engine_.clock() + kGrantMs;
    return recovery;
}

void OwnerPin::removePin(const QString &current)
{
    unlock(current);
    engine_.tx([&] {
        engine_.setSetting(kPinKey, QString());
        engine_.setSetting(kRecoveryKey, QString());
        engine_.audit({AuditAction::pinChanged, AuditSubject::pin, std::nullopt, QStringLiteral("رمز المالك"),
                       QStringLiteral("معيّن"), QStringLiteral("أُلغي")});
    });
    // unlock above opened a grant; it ends together with the PIN.
    lock();
}

QString OwnerPin::recover(const QString &recoveryCode, const QString &newPin)
{
    const QString stored = engine_.setting(kRecoveryKey).value_or(QString());
    if (stored.isEmpty())
        throw DomainError(ErrorCode::pinNotSet);
    const QString pin = digitsOf(newPin);
    if (!validPin(pin) || pin.size() != newPin.trimmed().size())
        throw DomainError(ErrorCode::invalidPin);
    checkNotLocked();
    if (!secretMatches(digitsOf(recoveryCode), stored)) {
        countWrong();
        throw DomainError(lockedUntil() ? ErrorCode::pinLocked : ErrorCode::pinWrong);
    }
    // storePin overwrites the code just used with a new one, so each recovery code works once.
    const QString recovery = storePin(engine_, pin, QStringLiteral("منسي"), QStringLiteral("استُعيد بالرمز الاحتياطي"));
    grantedUntil_ = engine_.clock() + kGrantMs;
    return recovery;
}

void OwnerPin::setDiscountLimit(int percent)
{
    if (percent < 0 || percent > 100)
        throw DomainError(ErrorCode::invalidAmount);
    // Comes after the range check, so a refused percentage does not extend the grant.
    require(OwnerGuard::Settings);
    engine_.tx([&] {
        // Reads the limit in force, default included: storing 10 where nothing was stored writes
        // the setting but adds no audit entry.
        const int before = discountLimit();
        engine_.setSetting(kDiscountLimitKey, QString::number(percent));
        if (before != percent)
            engine_.audit({AuditAction::pinChanged, AuditSubject::setting, std::nullopt,
                           QStringLiteral("حد الخصم دون رمز المالك"), QString::number(before) + QLatin1Char('%'),
                           QString::number(percent) + QLatin1Char('%')});
    });
}
