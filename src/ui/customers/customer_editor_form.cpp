/*
 * Fills a dialog's customer fields from a record or from blanks, then writes them back on save.
 * begin() settles customerId_, and that one value decides whether save() passes an id to the
 * repository or none.
 */
#include "customers/customer_editor_form.h"

#include "domain/repository.h"

QString CustomerEditorForm::title() const
{
    return customerId_ > 0 ? QStringLiteral("تعديل العميل") : QStringLiteral("عميل جديد");
}

void CustomerEditorForm::begin(const QVariant &existing, const QString &initialPhone)
{
    openForm();
    const QVariantMap record = existing.toMap();
    customerId_ = record.value(QStringLiteral("id")).toLongLong();
    if (customerId_ > 0) {
        name_ = record.value(QStringLiteral("name")).toString();
        // The record's phone lacks the leading zero that the field shows: 500000000 becomes
        // 0500000000.
        phone_ = QStringLiteral("0") + record.value(QStringLiteral("phone")).toString();
        whatsappOptIn_ = record.value(QStringLiteral("whatsappOptIn")).toBool();
    } else {
        name_.clear();
        phone_ = initialPhone;
        whatsappOptIn_ = true;
    }
    Q_EMIT fieldsChanged();
}

QVariantMap CustomerEditorForm::save()
{
    // Filled only inside the callback, so it stays empty when the write is refused, and also when
    // the read-back fails, in which case saved is not sent.
    QVariantMap record;
    submit([&] {
        if (!state())
            return false;
        Repository &repo = state()->repo();
        const std::optional<qint64> id = customerId_ > 0 ? std::optional<qint64>(customerId_) : std::nullopt;
        const std::optional<qint64> savedId =
            writeValue([&] { return repo.saveCustomer(id, name_, phone_, whatsappOptIn_); });
        if (!savedId)
            return false;
        // Saved: the form is done even when the record cannot be read back.
        if (const std::optional<CustomerView> customer = guard([&] { return repo.customer(*savedId); })) {
            record = customerRecord(*customer);
            Q_EMIT saved(record);
        }
        return true;
    });
    return record;
}
