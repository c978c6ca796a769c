#pragma once
// The tax card of the settings: which of its three bodies shows (tax invoices
// issued; switched on for this installation but incomplete; off), the facts in
// force, and the entry form. The form's fields are read once, when the card is
// made, and kept as typed; the body follows every notification. save() checks
// in a fixed order and stops at the first refusal; stop() switches a hand-made
// activation off (the entered values stay stored).

#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class TaxForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // 1: tax invoices issued; 2: switched on, details missing; 3: off.
    Q_PROPERTY(int body READ body NOTIFY changed)
    Q_PROPERTY(bool provisioned READ provisioned NOTIFY changed)
    Q_PROPERTY(bool manual READ manual NOTIFY changed)
    Q_PROPERTY(QString vatLine READ vatLine NOTIFY changed)
    Q_PROPERTY(QString nameLine READ nameLine NOTIFY changed)
    Q_PROPERTY(QString addressLine READ addressLine NOTIFY changed)
    Q_PROPERTY(QString vat MEMBER vat_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString building MEMBER building_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString postal MEMBER postal_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString extra MEMBER extra_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString street MEMBER street_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString district MEMBER district_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString city MEMBER city_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool confirmed MEMBER confirmed_ NOTIFY fieldsChanged)
    // The typed VAT number is a valid one (the field's check mark).
    Q_PROPERTY(bool vatValid READ vatValid NOTIFY fieldsChanged)

public:
    static inline const QString kStopQuestion = QStringLiteral(
        "إيقاف الفاتورة الضريبية؟ ستصدر الفواتير القادمة عادية بدون ضريبة (الفواتير السابقة لا تتغير).");

    using ScreenBackend::ScreenBackend;

    int body() const { return body_; }
    bool provisioned() const { return provisioned_; }
    bool manual() const { return manual_; }
    QString vatLine() const { return vatLine_; }
    QString nameLine() const { return nameLine_; }
    QString addressLine() const { return addressLine_; }
    bool vatValid() const;

    // "تفعيل": the checks, then the values stored; `done` or `failed`.
    // Reads the stored values into the fields again, dropping what was typed.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void save();
    // "إيقاف" confirmed.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void fieldsChanged();
    void done(const QString &message);

protected:
    void refresh() override;

private:
    int body_ = 3;
    bool provisioned_ = false, manual_ = false;
    QString vatLine_, nameLine_, addressLine_;
    bool loaded_ = false;
    QString vat_, name_, building_, postal_, extra_, street_, district_, city_;
    bool confirmed_ = false;
};
