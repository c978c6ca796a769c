/*
 * Runs one settlement from a fresh read of the customer to the write. begin() has to come first:
 * save() settles against customer_, the copy begin() stored, and gives up while its id is not
 * positive. The amount stays the typed text until save() parses it, so editing alone raises no
 * refusal.
 */
#include "accounts/settle_form.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

namespace {

bool isMethod(const QString &code)
{
    return hasCode(payMethodLabels(), code);
}

} // namespace

QString settledText(qint64 rest)
{
    return rest == 0 ? QStringLiteral("تم سداد الدين بالكامل")
                     : QStringLiteral("تم تسجيل السداد. المتبقي ") + money(rest);
}

QString SettleForm::title() const
{
    return QStringLiteral("تسجيل سداد - ") + customer_.name;
}

QString SettleForm::debtText() const
{
    return QStringLiteral("الدين الحالي: ") + money(customer_.debt);
}

void SettleForm::setAmount(const QString &amount)
{
    // Writing back the same text changes nothing, so it does not clear a refusal that still
    // applies to it.
    if (amount == amount_)
        return;
    amount_ = amount;
    Q_EMIT fieldsChanged();
    setErrorText(QString());
}

bool SettleForm::begin(int customerId)
{
    openForm();
    // Read into the member directly: GCC took a copy of the optional for
    // "maybe uninitialized" (eight warnings in every build).
    customer_ = CustomerView{};
    bool found = false;
    if (state() && customerId > 0)
        found = guard([&] {
            const std::optional<CustomerView> read = state()->repo().customer(customerId);
            if (read)
                customer_ = *read;
            return read.has_value();
        }, false);
    // Without the symbol, because save() reads this same text back through parseMoney().
    amount_ = found ? money(customer_.debt, false) : QString();
    note_.clear();
    method_ = PayMethod::cash;
    methods_.replace(choiceRows(payMethodLabels(), method_));
    Q_EMIT fieldsChanged();
    return found;
}

void SettleForm::chooseMethod(const QString &code)
{
    // A code outside the label table is dropped, so QML cannot pass an unknown method on to
    // settleDebt().
    if (!isMethod(code) || code == method_)
        return;
    method_ = code;
    // "selected" is stored in the rows, so they are built again; replace() matches them by code
    // and reports just the chip that lost the mark and the one that gained it.
    methods_.replace(choiceRows(payMethodLabels(), method_));
    Q_EMIT fieldsChanged();
}

bool SettleForm::save()
{
    return submit([&] {
        if (!state() || customer_.id <= 0)
            return false;
        // Caught here, before anything is written.
        const std::optional<qint64> amount = parseMoney(amount_);
        if (!amount) {
            setErrorText(QStringLiteral("المبلغ غير صحيح"));
            return false;
        }
        const QString trimmed = note_.trimmed();
        // A note of blanks only, such as "   ", is recorded as no note.
        const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        const qint64 id = customer_.id;
        const std::optional<qint64> rest =
            writeValue([&] { return state()->engine().settleDebt(id, *amount, method_, note); });
        if (!rest)
            return false;
        Q_EMIT settled(settledText(*rest));
        return true;
    });
}
