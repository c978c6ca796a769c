#pragma once
// The owner's PIN: optional; when set, the sensitive actions ask for it. Kept
// only as a salted slow hash, with a recovery code (also hashed) shown once when
// it is set. Five wrong tries lock it for five minutes, kept in the books so a
// restart does not end the lock. A right PIN opens a grant, in this program's
// memory only: a step at the counter (a cancellation, a discount, ...) uses it
// up, while the owner's screens (settings, catalogue, backups, the audit trail)
// keep it open as long as they are used within two minutes of each other and
// close it when the owner leaves them (lock()).

#include "domain/engine.h"

#include <QString>

#include <optional>

// What the PIN guards, when it is set.
enum class OwnerGuard {
    CancelPaid,          // cancelling an order that has payments
    UndoReady,           // an order back from ready to in progress
    Discount,            // a discount above the owner's share of the subtotal
    Catalogue,           // prices, items, categories and plans
    Settings,            // the settings other than the printer paper
    Backup,              // backup set-up and restore
    DeleteCustomer,
    CloseWithDifference, // closing the drawer when a count differs
    AuditTrail,          // looking at the trail
    Reports,             // the owner's reports and the accountant's files
};

// What the PIN dialog says the PIN is asked for.
QString ownerGuardText(OwnerGuard guard);

class OwnerPin {
public:
    static constexpr int kMaxTries = 5;
    static constexpr qint64 kLockMs = 5 * 60000;
    static constexpr qint64 kGrantMs = 2 * 60000;
    static constexpr int kDefaultDiscountLimit = 10; // percent

    explicit OwnerPin(Engine &engine) : engine_(engine) {}

    bool isSet();
    // The discount, as a percentage of the subtotal, above which the PIN is asked.
    int discountLimit();

    // Whether the action asks for the PIN now: a PIN is set and, for a discount,
    // `amount` is above the limit's share of `of` (the subtotal).
    bool guards(OwnerGuard guard, qint64 amount = 0, qint64 of = 0);
    // Whether the action may go ahead: it is not guarded, or the grant is open.
    bool allows(OwnerGuard guard, qint64 amount = 0, qint64 of = 0);
    // Raises pin_required when allows() is false. A guarded counter step uses the
    // grant up; an owner's screen keeps it open for two more minutes.
    void require(OwnerGuard guard, qint64 amount = 0, qint64 of = 0);

    // Checks the PIN. A right one opens the grant and clears the wrong tries; a
    // wrong one counts, and the fifth locks. Raises pin_not_set, pin_locked,
    // pin_wrong.
    void unlock(const QString &pin);
    // Ends the grant now.
    void lock() { grantedUntil_ = 0; }
    bool granted();
    // While locked, when the lock ends (epoch ms).
    std::optional<qint64> lockedUntil();
    int triesLeft();

    // Sets a new PIN (4 to 8 digits); when one is set, `current` must be it (a
    // try like unlock). Gives the new recovery code, twelve digits, to be shown
    // once and written down. Raises invalid_pin and what unlock raises.
    QString setPin(const QString &current, const QString &newPin);
    // Removes the PIN; `current` must be it.
    void removePin(const QString &current);
    // A forgotten PIN: the recovery code in its place (a try like unlock) sets
    // `newPin` and gives a new recovery code.
    QString recover(const QString &recoveryCode, const QString &newPin);
    // The discount limit in percent (0 to 100); asks what a Settings change asks.
    void setDiscountLimit(int percent);

    // The digits of a typed PIN or code, Arabic-Indic digits read as ASCII;
    // anything else dropped.
    static QString digitsOf(const QString &typed);
    // A recovery code as printed: "1234-5678-9012".
    static QString groupedCode(const QString &digits);

private:
    void countWrong();
    void checkNotLocked();

    Engine &engine_;
    qint64 grantedUntil_ = 0;
};
