#pragma once
// The customer editor's form: the fields of one opening of the dialog, and save(),
// which writes through the state's runValue. A refusal (empty name, a phone that
// is not 9 digits starting with 5, a phone of another customer, a database
// failure) stays in errorText for the dialog's error line, never as a snack.

#include "customers/customer_records.h"
#include "common/form_backend.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class CustomerEditorForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    // 0 for a new customer.
    Q_PROPERTY(int customerId READ customerId NOTIFY fieldsChanged)
    // "عميل جديد" or "تعديل العميل".
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER phone_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool whatsappOptIn MEMBER whatsappOptIn_ NOTIFY fieldsChanged)

public:
    using FormBackend::FormBackend;

    int customerId() const { return int(customerId_); }
    QString title() const;

    // Fills the fields for one opening: from `existing` (a customer record), or
    // empty with `initialPhone` and consent on for a new customer.
    Q_INVOKABLE void begin(const QVariant &existing, const QString &initialPhone = QString());
    // The saved customer's record, also sent as `saved`; an empty map when refused.
    Q_INVOKABLE QVariantMap save();

Q_SIGNALS:
    void fieldsChanged();
    void saved(const QVariantMap &customer);

private:
    qint64 customerId_ = 0;
    QString name_;
    QString phone_;
    bool whatsappOptIn_ = true;
};
