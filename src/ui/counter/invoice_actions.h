#pragma once
// Getting an invoice out of the shop: printing it through the system's print
// dialog, queueing the colour invoice for the customer's WhatsApp (with its PDF,
// then a flush of the outbox), the automatic step after a new order, and what the
// order-done dialog says. The order is read and the outbox written on the GUI
// thread; the documents are drawn on a worker thread while the loader covers the
// window, so a slow drawing never freezes the counter. Each action reads the
// order afresh and does nothing when it is gone; a continuation whose backend is
// gone (the page closed) does not run.

#include "domain/models.h"
#include "common/feedback.h"
#include "printing/invoice_content.h"
#include "common/screen_backend.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the WhatsApp invoice says of the subscription: "-" when the customer has
// less than a halala of usable credit and no known expiry, else the credit.
QString subscriptionText(const std::optional<CustomerView> &customer);

// The order-done dialog's title and lines for the order as it stands: the
// figures, then the line saying what is due (or that it is paid), then the hint.
struct OrderDoneText {
    QString title;
    QStringList lines;
    bool hasCustomer = false;
};
OrderDoneText orderDoneText(const OrderDetail &order);

class InvoiceActions : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Where the messages and the loader show; none in a test that only looks at results.
    Q_PROPERTY(Feedback *feedback READ feedback WRITE setFeedback NOTIFY feedbackChanged)

public:
    using ScreenBackend::ScreenBackend;

    Feedback *feedback() const { return feedback_; }
    void setFeedback(Feedback *feedback);

    // Each future gives the message shown ("" when none) once the action is over.
    QFuture<QString> printInvoice(qint64 orderId);
    QFuture<QString> sendInvoice(qint64 orderId);
    QFuture<QString> autoAfterOrder(qint64 orderId);

    Q_INVOKABLE void printOrder(qint64 orderId) { printInvoice(orderId); }
    Q_INVOKABLE void sendWhatsapp(qint64 orderId) { sendInvoice(orderId); }
    // The automatic step, then `afterOrderDone`, whatever came of it.
    Q_INVOKABLE void afterOrder(qint64 orderId);
    // {title, figures, due, hint, hasCustomer} of the order-done dialog; empty when
    // the order is gone.
    Q_INVOKABLE QVariantMap doneSummary(qint64 orderId);

Q_SIGNALS:
    void feedbackChanged();
    void afterOrderDone(qint64 orderId);

private:
    std::optional<OrderDetail> readOrder(qint64 orderId);
    std::optional<InvoiceData> invoiceData(const OrderDetail &order);
    // The one road of a WhatsApp invoice, asked for by the clerk or automatic after
    // a new order: the PDF drawn off the thread under the loader, the message
    // queued and the outbox flushed. They differ in their loader text, their
    // success text and what a refusal does (shown, or only logged).
    enum class Sending { asked, automatic };
    QFuture<QString> queueInvoice(const OrderDetail &order, Sending sending);
    template <typename T>
    QFuture<T> underLoader(QFuture<T> task, const QString &message);
    void show(const QString &message, bool error);

    QPointer<Feedback> feedback_;
};
