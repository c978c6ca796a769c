#pragma once
// The owner's PIN on screen: the dialog that asks for it before a guarded step
// (OwnerPinForm), the settings card that sets, changes and removes it and sets
// the discount limit (OwnerPinSettingsForm), and the lock over the settings
// while the PIN is not given (SettingsLock).

#include "common/form_backend.h"

#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The Arabic refusal of a PIN or recovery code: a wrong one with the tries
// left, or a lock with the time it ends.
QString pinRefusalText(const QString &code, OwnerPin &pin);

class OwnerPinForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT

public:
    using FormBackend::FormBackend;

    Q_INVOKABLE void begin() { openForm(); }
    // Checks the PIN; true when given right (the grant is open).
    Q_INVOKABLE bool unlock(const QString &pin);
};

class OwnerPinSettingsForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pinSet READ pinSet NOTIFY changed)
    Q_PROPERTY(QString discountLimit READ discountLimit NOTIFY changed)
    // The recovery code after a PIN was set, shown once; "" otherwise.
    Q_PROPERTY(QString recoveryCode READ recoveryCode NOTIFY recoveryChanged)

public:
    using FormBackend::FormBackend;

    bool pinSet() const { return pinSet_; }
    QString discountLimit() const { return QString::number(limit_); }
    QString recoveryCode() const { return recovery_; }

    // A new intent of the dialog: no code shown, the error line clear.
    Q_INVOKABLE void begin();
    // Sets the PIN (or changes it: `current` is the PIN now); the two new entries
    // must agree. True when set, with the recovery code to show.
    Q_INVOKABLE bool setPin(const QString &current, const QString &pin, const QString &repeated);
    // Sets a new PIN with the recovery code in place of the forgotten one.
    Q_INVOKABLE bool recover(const QString &code, const QString &pin, const QString &repeated);
    Q_INVOKABLE bool removePin(const QString &current);
    // The discount (percent of the subtotal) above which the PIN is asked.
    Q_INVOKABLE bool saveDiscountLimit(const QString &percent);

Q_SIGNALS:
    void recoveryChanged();
    void done(const QString &message);

protected:
    void refresh() override;

private:
    bool pinStep(const std::function<void()> &step);
    // A new PIN typed twice, set by `set` (which gives the recovery code to show).
    bool newPin(const QString &pin, const QString &repeated, const std::function<QString(OwnerPin &)> &set);
    bool pinSet_ = false;
    int limit_ = OwnerPin::kDefaultDiscountLimit;
    QString recovery_;
};

class SettingsLock : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The settings ask for the PIN before they show.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // The printer paper, which the lock leaves to everyone: "80" or "a4".
    Q_PROPERTY(QString paper READ paper NOTIFY changed)

public:
    explicit SettingsLock(QObject *parent = nullptr);

    bool locked() const { return locked_; }
    QString paper() const { return paper_; }

    Q_INVOKABLE void setPaper(const QString &paper);
    // The owner left the settings: the grant ends.
    Q_INVOKABLE void leave();
    // Reads again (after the PIN was given).
    Q_INVOKABLE void recheck() { reread(); }

protected:
    void refresh() override;

private:
    bool locked_ = false;
    QString paper_;
    QTimer expiry_;
};
