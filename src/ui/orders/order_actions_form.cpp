/*
 * Drives the card that moves an order on: mark ready, undo, deliver with payment, cancel. The
 * order comes from the attached page, while the payment methods come from the settings in refresh.
 * Texts, warnings and button states are computed on demand from the typed fields through figures,
 * and deliver uses those same figures, so what is shown is what gets written. Writes pass through
 * act, which remembers the last successful action and the status after it; showOrder compares that
 * status with the page's to decide when the card accepts the action again.
 */
#include "orders/order_actions_form.h"

#include "domain/engine.h"
#include "vocabulary/settings.h"

#include <algorithm>

namespace {

// An amount field: 0 when empty, nothing when typed and not money.
std::optional<qint64> typedAmount(const QString &text)
{
    // Spaces alone count as empty. Zero and unreadable must stay distinct, because deliveryFigures
    // flags the second.
    return text.trimmed().isEmpty() ? std::optional<qint64>(0) : parseMoney(text);
}

QString withMoney(const QString &lead, qint64 amount, const QString &tail = QString())
{
    return keepWrittenOrder(lead + money(amount) + tail);
}

} // namespace

// Lets credit cover as much as it can and leaves the rest to be received. Due 5000 with credit
// 2000 gives 2000 and 3000; with credit 8000 it gives 5000 and 0. With no credit to use, the
// credit text is empty rather than "0".
SeededAmounts seededAmounts(qint64 due, qint64 credit)
{
    const qint64 offered = std::max<qint64>(0, std::min(credit, due));
    return {offered >= 1 ? money(offered, false) : QString(), money(due - offered, false)};
}

// Splits what is due into credit, money received and what is left. Due 5000, credit 2000, typed
// credit 3000 and received 1000 use 2000 of credit and leave 2000 as debt. Without a customer no
// credit is used, so 4000 is left and the delivery is blocked.
DeliveryFigures deliveryFigures(qint64 due, bool hasCustomer, qint64 customerCredit, const QString &creditText,
                                const QString &receivedText)
{
    DeliveryFigures f;
    f.due = due;
    const std::optional<qint64> credit = typedAmount(creditText);
    const std::optional<qint64> received = typedAmount(receivedText);
    // An unreadable field counts as 0 in the figures below, so callers must look at this flag
    // before trusting left.
    f.unreadable = !credit || !received;
    // Typed credit is capped at the customer's credit and at the amount due, and never drops below
    // zero.
    f.creditUse = std::max<qint64>(0, std::min({credit.value_or(0), hasCustomer ? customerCredit : 0, due}));
    f.received = received.value_or(0);
    // Not clamped: a negative value means more was received than is due, which warningText reports
    // and deliverEnabled refuses.
    f.left = due - f.creditUse - f.received;
    f.blocked = f.left >= 1 && !hasCustomer;
    return f;
}

// ---- reading

void OrderActionsForm::setPage(OrderDetailScreen *page)
{
    if (page == page_)
        return;
    // Otherwise the former page would still drive this card.
    disconnect(pageRead_);
    page_ = page;
    if (page_)
        pageRead_ = connect(page_, &ScreenBackend::changed, this, &OrderActionsForm::showOrder);
    Q_EMIT pageChanged();
    showOrder();
}

void OrderActionsForm::refresh()
{
    Engine &engine = state()->engine();
    const SettingReader settings = [&engine](const QString &key) { return engine.setting(key); };
    enabledMethods_ = guard([&] { return enabledMethods(settings); });
    // The leading :: names the free function, not a member of the form.
    deferred_ = guard([&] { return ::deferredAllowed(settings); }, true);
    showMethods();
    Q_EMIT formChanged();
}

void OrderActionsForm::showMethods()
{
    // The method is settled before the rows are built, so the marked row is the one deliver will
    // send.
    payMethod_ = codeOrFirst(enabledMethods_, payMethod_);
    methods_.replace(choiceRows(enabledMethods_, payMethod_));
}

void OrderActionsForm::showOrder()
{
    // No page counts as order 0, so detaching the page also empties the card.
    const qint64 id = page_ ? page_->orderId() : 0;
    if (id != shownOrder_) {
        // Another order's card starts empty.
        shownOrder_ = id;
        openForm();
        shownStatus_.clear();
        acted_.clear();
        actedStatus_.clear();
        seeded_ = false;
        creditText_.clear();
        receivedText_.clear();
        note_.clear();
        // Set before showMethods, which checks it against the enabled methods.
        payMethod_ = PayMethod::cash;
        showMethods();
    }
    // The order moved on since the card's last write (a scan, another page): the
    // card takes that write again.
    if (status() != actedStatus_)
        openForm();
    // A new status is a new phase of the card: a later ready fills the amounts again.
    if (status() != shownStatus_) {
        shownStatus_ = status();
        seeded_ = false;
    }
    // Amounts are filled once per ready phase. Without seeded_, a reread of the page would
    // overwrite what the user is typing.
    if (status() == OrderStatus::ready && !fullyPaid() && !seeded_) {
        const SeededAmounts seed = seededAmounts(rest(), customerCredit());
        creditText_ = seed.credit;
        receivedText_ = seed.received;
        seeded_ = true;
    }
    Q_EMIT changed();
    Q_EMIT formChanged();
}

// Returns a reference, so the absent case needs an object that outlives the call. The same holds
// for row and customer below, which lets callers read fields without testing for an order.
const std::optional<OrderDetail> &OrderActionsForm::order() const
{
    static const std::optional<OrderDetail> none;
    return page_ ? page_->detail() : none;
}

const OrderRow &OrderActionsForm::row() const
{
    static const OrderRow none;
    return order() ? order()->row : none;
}

const std::optional<CustomerView> &OrderActionsForm::customer() const
{
    static const std::optional<CustomerView> none;
    return order() ? order()->customer : none;
}

DeliveryFigures OrderActionsForm::figures() const
{
    return deliveryFigures(rest(), customer().has_value(), customerCredit(), creditText_, receivedText_);
}

// ---- texts

QString OrderActionsForm::paidLine() const
{
    // Zero amounts are skipped, so an order with nothing paid or deducted gives an empty line.
    QStringList parts;
    if (row().paidAmount > 0)
        parts << QStringLiteral("مدفوع ") + money(row().paidAmount);
    if (row().creditApplied > 0)
        parts << QStringLiteral("مخصوم من الاشتراك ") + money(row().creditApplied);
    return keepWrittenOrder(parts.join(QStringLiteral("  •  ")));
}

QString OrderActionsForm::dueText() const
{
    return withMoney(QStringLiteral("المطلوب: "), rest());
}

bool OrderActionsForm::creditOffered() const
{
    return customerCredit() > 0 && rest() > 0;
}

QString OrderActionsForm::creditBoxText() const
{
    return customer() ? withMoney(QStringLiteral("اشتراك ") + customer()->name + QStringLiteral(": رصيد "),
                                  customerCredit())
                      : QString();
}

QString OrderActionsForm::expiryText() const
{
    return customer() && customer()->nextExpiry
               ? keepWrittenOrder(QStringLiteral("أقرب انتهاء: ") + dateOnly(*customer()->nextExpiry))
               : QString();
}

QString OrderActionsForm::warningText() const
{
    const DeliveryFigures f = figures();
    // The order of these tests matters: left means nothing while a field is unreadable, and a
    // blocked delivery also has left above zero, so it must be caught before the debt message.
    if (f.unreadable)
        return QStringLiteral("المبلغ غير صحيح");
    if (f.left < 0)
        return withMoney(QStringLiteral("المبلغ أكبر من المطلوب بمقدار "), -f.left);
    if (f.blocked)
        return withMoney(QStringLiteral("لا يمكن ترك مبلغ غير مسدّد لعميل غير مسجّل ("), f.left,
                         QStringLiteral("). سجّل العميل أو أكمل الدفع."));
    if (f.left > 0)
        return withMoney(QStringLiteral("سيُسجَّل دين على العميل: "), f.left);
    return QString();
}

bool OrderActionsForm::leftBox() const
{
    const DeliveryFigures f = figures();
    return !f.unreadable && f.left > 0;
}

QString OrderActionsForm::deliverText() const
{
    const DeliveryFigures f = figures();
    return f.left > 0 ? withMoney(QStringLiteral("تسليم مع دين "), f.left) : QStringLiteral("تأكيد الدفع والتسليم");
}

bool OrderActionsForm::deliverEnabled() const
{
    const DeliveryFigures f = figures();
    // Leaving a debt is allowed for a registered customer; an overpayment is not allowed for
    // anyone.
    return !f.unreadable && f.left >= 0 && !f.blocked;
}

QString OrderActionsForm::debtQuestion() const
{
    const DeliveryFigures f = figures();
    // An empty text means there is no debt to confirm.
    if (fullyPaid() || f.left <= 0 || !customer())
        return QString();
    return withMoney(QStringLiteral("سيُسلَّم الطلب ويُسجَّل دين "), f.left,
                     QStringLiteral(" على ") + customer()->name + QStringLiteral(". متابعة؟"));
}

QString OrderActionsForm::cancelQuestion() const
{
    return keepWrittenOrder(QStringLiteral("إلغاء الطلب #") + QString::number(row().orderNo) +
                            QStringLiteral("؟ يُعاد رصيد الاشتراك المخصوم، ويُسجَّل استرداد لأي مبلغ مسجّل."));
}

QString OrderActionsForm::deliveredText() const
{
    const qint64 when = order() && order()->deliveredAt ? *order()->deliveredAt : row().createdAt;
    return arabicLine(QStringLiteral("سُلّم في ") + dateTime(when));
}

QString OrderActionsForm::debtLine() const
{
    return rest() > 0 ? withMoney(QStringLiteral("دين على العميل: "), rest()) : QString();
}

// ---- the fields

void OrderActionsForm::setCreditText(const QString &text)
{
    // Equal text returns early, so a field that echoes its value back does not signal again.
    if (text == creditText_)
        return;
    creditText_ = text;
    Q_EMIT formChanged();
}

void OrderActionsForm::setReceivedText(const QString &text)
{
    if (text == receivedText_)
        return;
    receivedText_ = text;
    Q_EMIT formChanged();
}

void OrderActionsForm::setPayMethod(const QString &code)
{
    // A method that is not enabled is ignored and the current choice stays.
    if (code == payMethod_ || !hasCode(enabledMethods_, code))
        return;
    payMethod_ = code;
    methods_.replace(choiceRows(enabledMethods_, payMethod_));
    Q_EMIT formChanged();
}

void OrderActionsForm::takeMostCredit()
{
    // Replaces both fields together and signals once, so no binding sees the new credit beside the
    // old received amount.
    const SeededAmounts most = seededAmounts(rest(), customerCredit());
    creditText_ = most.credit;
    receivedText_ = most.received;
    Q_EMIT formChanged();
}

void OrderActionsForm::receiveRest()
{
    const DeliveryFigures f = figures();
    // Keeps the typed credit: due 5000 with 1500 of credit in use puts 3500 in the received field.
    setReceivedText(money(std::max<qint64>(f.due - f.creditUse, 0), false));
}

void OrderActionsForm::deferAll()
{
    // The credit field is left alone, so only the part it does not cover becomes debt.
    setReceivedText(QStringLiteral("0"));
}

// ---- the writes

bool OrderActionsForm::act(const QString &action, const std::function<bool()> &attempt)
{
    // Another button of the card is another intent; the same one again (a double
    // click, a second Enter) is refused until the order moves on.
    if (action != acted_)
        openForm();
    // State and order are tested before the attempt runs, because the attempts use both without
    // checking.
    if (!submit([&] { return state() && order() && attempt(); }))
        return false;
    // Recorded only after success, so a failed attempt does not count as done. The status is read
    // after the write, so a status already updated by it is not taken for a later move.
    acted_ = action;
    actedStatus_ = status();
    return true;
}

bool OrderActionsForm::runWrite(const QString &action, const std::function<void()> &write, const QString &success)
{
    return act(action, [&] {
        // The parameter hides the member of the same name, hence this->. A true result here means
        // the write did not go through, and no success is announced.
        if (this->write(write))
            return false;
        Q_EMIT done(success);
        return true;
    });
}

void OrderActionsForm::markReady()
{
    act(QStringLiteral("ready"), [&] {
        // Copied, because order() refers to the page's own data, which a reread may replace.
        const QString token = order()->scanToken;
        const std::optional<ScanResult> scanned = writeValue([&] { return state()->engine().scanOrder(token); });
        if (!scanned)
            return false;
        if (scanned->action != ScanAction::MarkedReady)
            return false; // the order had moved on meanwhile; the page shows where it is
        // Messages are sent on only once the order is known to have been marked ready.
        state()->flushMessages();
        Q_EMIT done(scanned->messageQueued ? QStringLiteral("تم تحويل الطلب إلى جاهز وجُدولت رسالة العميل")
                                           : QStringLiteral("تم تحويل الطلب إلى جاهز"));
        return true;
    });
}

void OrderActionsForm::undoReady()
{
    const qint64 id = row().id;
    runWrite(QStringLiteral("undo"), [&] {
        // Comes before the undo, so an exception from the owner check leaves the order as it was.
        state()->owner().require(OwnerGuard::UndoReady);
        state()->engine().undoReady(id);
    },
             QStringLiteral("أُعيد الطلب إلى قيد التنفيذ"));
}

void OrderActionsForm::cancel()
{
    const qint64 id = row().id;
    // Decided before the write. ownerReasonForCancel uses the same condition, and the two must
    // agree, or the prompt and the check would part ways. Deducted credit alone does not call for
    // the owner.
    const bool paid = row().paidAmount > 0;
    runWrite(QStringLiteral("cancel"), [&] {
        if (paid)
            state()->owner().require(OwnerGuard::CancelPaid);
        state()->engine().cancelOrder(id);
    }, QStringLiteral("تم إلغاء الطلب"));
}

QString OrderActionsForm::ownerReasonForCancel()
{
    return order() && row().paidAmount > 0 ? ownerReason(OwnerGuard::CancelPaid) : QString();
}

void OrderActionsForm::deliver()
{
    act(QStringLiteral("deliver"), [&] {
        Delivery delivery;
        delivery.payMethod = payMethod_;
        // A fully paid order sends just the method; amounts and note keep their defaults.
        if (!fullyPaid()) {
            const DeliveryFigures f = figures();
            // Checked again here, so a call that does not come from the enabled button meets the
            // same rules.
            if (!deliverEnabled())
                return false;
            // The capped figure is sent, not the typed one: 3000 typed against 2000 of credit
            // sends 2000.
            delivery.creditAmount = f.creditUse;
            delivery.payAmount = f.received;
            const QString note = note_.trimmed();
            if (!note.isEmpty())
                delivery.note = note;
        }
        const qint64 id = row().id;
        const std::optional<qint64> debt = writeValue([&] { return state()->engine().confirmDelivery(id, delivery); });
        // No value means the write failed, which differs from a debt of 0.
        if (!debt)
            return false;
        // The message reports the debt returned by the engine, not the form's own estimate.
        Q_EMIT done(*debt < 1 ? QStringLiteral("تم الدفع والتسليم")
                              : withMoney(QStringLiteral("تم التسليم وسُجّل دين "), *debt));
        return true;
    });
}
