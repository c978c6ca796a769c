#pragma once
// The debt settlement dialog's form: the fields of one opening, a refusal kept in
// errorText (the dialog's error line) with the dialog open on its input. It
// offers all four payment methods, whatever the options tab enables for the
// counter.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/form_backend.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The snack after a settlement that leaves `rest`.
QString settledText(qint64 rest);

class SettleForm : public FormBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int customerId READ customerId NOTIFY fieldsChanged)
    // "تسجيل سداد - " + the customer's name.
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    // "الدين الحالي: " + the debt.
    Q_PROPERTY(QString debtText READ debtText NOTIFY fieldsChanged)
    // Typing into the amount clears a refusal of the amount before it.
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString note MEMBER note_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString method READ method NOTIFY fieldsChanged)
    // Roles code, label, selected.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)

public:
    using FormBackend::FormBackend;

    int customerId() const { return int(customer_.id); }
    QString title() const;
    QString debtText() const;
    QString method() const { return method_; }
    RecordListModel *methods() { return &methods_; }
    QString amount() const { return amount_; }
    void setAmount(const QString &amount);

    // Reads the customer afresh and fills the fields: the whole debt without the
    // symbol, no note, cash. False when there is no such customer.
    Q_INVOKABLE bool begin(int customerId);
    Q_INVOKABLE void chooseMethod(const QString &code);
    // Records the settlement; on success sends `settled` with the snack's text.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void settled(const QString &message);

private:
    CustomerView customer_;
    QString amount_;
    QString note_;
    QString method_ = PayMethod::cash;
    RecordListModel methods_{{"code", "label", "selected"}, this};
};
