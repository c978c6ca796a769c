/*
 * Prints an order's invoice, queues it for the customer's WhatsApp and words the summary shown
 * after a new order. Printing and sending read the order on the calling thread, copy what the
 * document needs into InvoiceData, and hand only that copy to offThread() for drawing. The
 * continuations take `this` as context, so they come back to the backend's thread, where the
 * dialog is opened or the message queued. sendInvoice() and autoAfterOrder() differ in their
 * checks and then share queueInvoice().
 */
#include "counter/invoice_actions.h"

#include "app/off_thread.h"
#include "domain/engine.h"
#include "domain/repository.h"
#include "counter/invoice_printer.h"
#include "platform/log.h"
#include "printing/invoice_content.h"
#include "printing/invoice_pdf.h"
#include "vocabulary/vocabulary.h"

#include <QPromise>

#include <memory>

namespace {

// An already finished future, so the early exits give callers the same kind of result as the full
// path.
QFuture<QString> done(const QString &message = QString())
{
    return QtFuture::makeReadyFuture(message);
}

} // namespace

QString subscriptionText(const std::optional<CustomerView> &customer)
{
    // Both must be missing for the dash: a credit of 0 with a known expiry still prints as an
    // amount.
    if (!customer || (customer->credit < 1 && !customer->nextExpiry))
        return QStringLiteral("-");
    return money(customer->credit);
}

OrderDoneText orderDoneText(const OrderDetail &order)
{
    const OrderRow &row = order.row;
    OrderDoneText text;
    text.title = QStringLiteral("تم إنشاء الطلب #") + QString::number(row.orderNo);
    text.hasCustomer = row.customerId.has_value();
    text.lines << QStringLiteral("الإجمالي: ") + money(row.total);
    if (row.creditApplied > 0)
        text.lines << QStringLiteral("مخصوم من الاشتراك: ") + money(row.creditApplied);
    if (row.paidAmount > 0)
        text.lines << QStringLiteral("المدفوع: ") + money(row.paidAmount);
    // The line of what is due and the hint must stay the last two, in this order, because
    // doneSummary() takes them off the end. With credit applied and a payment there are five
    // lines, of which three are figures.
    text.lines << (row.due() < 1 ? QStringLiteral("الفاتورة مدفوعة بالكامل")
                                  : QStringLiteral("المتبقي: ") + money(row.due()));
    text.lines << QStringLiteral("اطبع الفاتورة وسلّمها للعميل. عند اكتمال الغسيل امسح باركود الفاتورة لتحويل الطلب إلى «جاهز».");
    return text;
}

void InvoiceActions::setFeedback(Feedback *feedback)
{
    if (feedback_ == feedback)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

std::optional<OrderDetail> InvoiceActions::readOrder(qint64 orderId)
{
    if (!state())
        return std::nullopt;
    std::optional<OrderDetail> order;
    // guard() needs a value to return, hence the bool; the result that counts is `order`, which
    // stays empty when the read throws.
    guard([&] { order = state()->repo().orderDetail(orderId); return true; }, false);
    return order;
}

std::optional<InvoiceData> InvoiceActions::invoiceData(const OrderDetail &order)
{
    std::optional<InvoiceData> data;
    guard([&] { data = InvoiceData::from(state()->engine(), order); return true; }, false);
    return data;
}

template <typename T>
QFuture<T> InvoiceActions::underLoader(QFuture<T> task, const QString &message)
{
    return feedback_ ? feedback_->withLoader(std::move(task), message) : task;
}

void InvoiceActions::show(const QString &message, bool error)
{
    if (feedback_ && !message.isEmpty())
        feedback_->snack(message, error);
}

QFuture<QString> InvoiceActions::printInvoice(qint64 orderId)
{
    const std::optional<OrderDetail> order = readOrder(orderId);
    if (!order)
        return done();
    Engine &engine = state()->engine();
    const std::optional<InvoiceData> data = invoiceData(*order);
    if (!data)
        return done();
    // Read here, before the drawing starts, so the worker gets a plain bool and does not touch the
    // engine. A failed read gives false, the same as any paper other than A4.
    const bool a4 = guard([&] { return engine.setting(SettingKey::paper) == Paper::a4; }, false);
    QFuture<PrintableInvoice> page =
        underLoader(offThread([data = *data, a4] { return printableInvoice(data, a4); }), QStringLiteral("جارٍ تجهيز الطباعة..."));
    // The page is complete before the dialog opens; whatever paper the dialog
    // proposes, the invoice keeps it.
    return page
        .then(this,
              [](const PrintableInvoice &invoice) {
                  // printInvoicePage() does not wait for its dialog, so the future ends before the
                  // clerk has answered it.
                  printInvoicePage(invoice);
                  return QString();
              })
        .onFailed(this, [](const std::exception &e) {
            // Reached by an exception from the drawing or from the step above; it ends in the log
            // and the caller gets the empty text.
            qCWarning(lcApp).noquote() << QStringLiteral("invoice print failed: ") + QString::fromUtf8(e.what());
            return QString();
        });
}

QFuture<QString> InvoiceActions::sendInvoice(qint64 orderId)
{
    const std::optional<OrderDetail> order = readOrder(orderId);
    if (!order)
        return done();
    if (!order->row.customerId) {
        const QString message = QStringLiteral("الطلب بدون عميل مسجّل: لا يوجد رقم لإرسال الفاتورة");
        show(message, true);
        return done(message);
    }
    return queueInvoice(*order, Sending::asked);
}

QFuture<QString> InvoiceActions::autoAfterOrder(qint64 orderId)
{
    const std::optional<OrderDetail> order = readOrder(orderId);
    if (!order || !order->row.customerId)
        return done();
    // Only the stored text "1" turns the automatic message on; a failed read counts as off.
    const bool wanted = guard([&] {
        return state()->engine().settingOrDefault(SettingKey::autoWhatsappInvoice) == QStringLiteral("1");
    }, false);
    if (!wanted)
        return done();
    return queueInvoice(*order, Sending::automatic);
}

QFuture<QString> InvoiceActions::queueInvoice(const OrderDetail &order, Sending sending)
{
    const std::optional<InvoiceData> data = invoiceData(order);
    if (!data)
        return done();
    const bool asked = sending == Sending::asked;
    const qint64 orderId = order.row.id;
    // These texts come from the same reading of the order as the PDF, so the message and its
    // attachment agree even if the order changes during the drawing.
    const QString due = money(order.row.due());
    const QString subscription = subscriptionText(order.customer);
    const QString total = money(order.row.total);
    // The clerk's own send shows why it failed; the automatic one only logs it
    // (the order is made; the clerk can still send from its page).
    auto refused = [this, asked](const QString &shown, const QString &logged) {
        if (!asked) {
            qCWarning(lcApp).noquote() << QStringLiteral("auto invoice message failed: ") + logged;
            return QString();
        }
        show(shown, true);
        return shown;
    };
    QFuture<QByteArray> pdf = underLoader(offThread([data = *data] { return colorInvoicePdf(data); }),
                                          asked ? QStringLiteral("جارٍ تجهيز الفاتورة للواتساب...")
                                                : QStringLiteral("جارٍ حفظ الطلب وتجهيز الفاتورة..."));
    return pdf
        .then(this,
              [this, orderId, due, subscription, total, asked, refused](const QByteArray &bytes) {
                  // The state can be unset or destroyed while the worker draws.
                  if (!state())
                      return QString();
                  bool queued = false;
                  try {
                      queued = state()->engine().queueInvoiceMessage(orderId, bytes, due, subscription, total);
                  } catch (const DomainError &e) {
                      state()->notify();
                      return refused(errorMessage(e.code()), e.code());
                  } catch (const DbError &e) {
                      // databaseFailureText() writes to the log itself, so it is called for the
                      // clerk's send alone; the automatic one is logged once, by refused().
                      return refused(asked ? AppState::databaseFailureText(e) : QString(), e.message());
                  }
                  state()->notify();
                  if (!queued) // the customer asked for no WhatsApp messages: nothing to log
                      return asked ? refused(QStringLiteral("العميل أوقف رسائل واتساب"), QString()) : QString();
                  // The message must be in the outbox before the flush; a message that was not
                  // queued has left above.
                  state()->flushMessages();
                  const QString message = asked ? QStringLiteral("تمت جدولة إرسال الفاتورة PDF على واتساب العميل")
                                                : QStringLiteral("وجُدول إرسال الفاتورة على واتساب");
                  show(message, false);
                  return message;
              })
        .onFailed(this, [asked](const std::exception &e) {
            qCWarning(lcApp).noquote() << (asked ? QStringLiteral("invoice message failed: ")
                                                 : QStringLiteral("auto invoice message failed: "))
                                                + QString::fromUtf8(e.what());
            return QString();
        });
}

void InvoiceActions::afterOrder(qint64 orderId)
{
    // Both branches emit the signal, so a page waiting for it goes on even when the step failed.
    autoAfterOrder(orderId)
        .then(this, [this, orderId](const QString &) { Q_EMIT afterOrderDone(orderId); })
        .onFailed(this, [this, orderId] { Q_EMIT afterOrderDone(orderId); });
}

QVariantMap InvoiceActions::doneSummary(qint64 orderId)
{
    const std::optional<OrderDetail> order = readOrder(orderId);
    if (!order)
        return {};
    const OrderDoneText text = orderDoneText(*order);
    QStringList lines;
    for (const QString &line : text.lines)
        lines << keepWrittenOrder(line);
    // Taken from the end: first the hint, then the line of what is due. What remains are the
    // figures.
    const QString hint = lines.takeLast();
    const QString due = lines.takeLast();
    return {{QStringLiteral("title"), keepWrittenOrder(text.title)},
            {QStringLiteral("figures"), lines},
            {QStringLiteral("due"), due},
            {QStringLiteral("hint"), hint},
            {QStringLiteral("hasCustomer"), text.hasCustomer}};
}
