#pragma once
// The action card of an order's page (OrderActions.qml): what the clerk can do
// with the order in its status, ready, undo, deliver with payment, cancel. It
// shows the page's own read of the order (`page`, an OrderDetailScreen) and
// reads only the shop's payment settings itself.
//
// The card's fields (credit to take, money received, method, note) survive
// rereads while the order stays ready; a new ready phase fills the two amounts
// again from what is due and the customer's credit, and another order starts
// with empty fields.

#include "orders/order_detail_screen.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "vocabulary/vocabulary.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The two amount fields as a new ready phase fills them: as much credit as is
// due and the customer holds, and the rest as received (money without symbol).
struct SeededAmounts {
    QString credit; // "" when no credit is offered
    QString received;
};
SeededAmounts seededAmounts(qint64 due, qint64 credit);

// What the delivery card makes of the two amount texts. An empty text is 0; a
// typed text that is not money marks the figures unreadable, so nothing is
// delivered on a guess.
struct DeliveryFigures {
    qint64 due = 0;
    qint64 creditUse = 0; // the smallest of the typed credit, the customer's credit and due
    qint64 received = 0;
    qint64 left = 0;      // due - creditUse - received; below 0 is an overpayment
    bool blocked = false; // something left unpaid and no customer to owe it
    bool unreadable = false;
};
DeliveryFigures deliveryFigures(qint64 due, bool hasCustomer, qint64 customerCredit, const QString &creditText,
                                const QString &receivedText);

class OrderActionsForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The order's page whose read the card shows; none: an idle card.
    Q_PROPERTY(OrderDetailScreen *page READ page WRITE setPage NOTIFY pageChanged)
    // The order's status code; "" without an order.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // Nothing is left to pay: the paid delivery card instead of the delivery card.
    Q_PROPERTY(bool fullyPaid READ fullyPaid NOTIFY changed)
    // "مدفوع X  •  مخصوم من الاشتراك Y", the parts above 0; "" when both are 0.
    Q_PROPERTY(QString paidLine READ paidLine NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    // The customer's credit box: shown only when there is credit and something due.
    Q_PROPERTY(bool creditOffered READ creditOffered NOTIFY changed)
    Q_PROPERTY(QString creditBoxText READ creditBoxText NOTIFY changed)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
    Q_PROPERTY(bool deferredAllowed READ deferredAllowed NOTIFY changed)
    // Roles code, label, selected: the enabled payment methods.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(QString creditText READ creditText WRITE setCreditText NOTIFY formChanged)
    Q_PROPERTY(QString receivedText READ receivedText WRITE setReceivedText NOTIFY formChanged)
    Q_PROPERTY(QString note MEMBER note_ NOTIFY formChanged)
    Q_PROPERTY(QString payMethod READ payMethod WRITE setPayMethod NOTIFY formChanged)
    // Under the fields: an overpayment, an unreadable amount, or what is left
    // (as a debt, or refused without a customer); "" when there is nothing to say.
    Q_PROPERTY(QString warningText READ warningText NOTIFY formChanged)
    // The warning is a left-over box rather than an error line.
    Q_PROPERTY(bool leftBox READ leftBox NOTIFY formChanged)
    Q_PROPERTY(QString deliverText READ deliverText NOTIFY formChanged)
    Q_PROPERTY(bool deliverLeavesDebt READ deliverLeavesDebt NOTIFY formChanged)
    Q_PROPERTY(bool deliverEnabled READ deliverEnabled NOTIFY formChanged)
    // The question before a delivery that leaves a debt; "" when none is left.
    Q_PROPERTY(QString debtQuestion READ debtQuestion NOTIFY formChanged)
    Q_PROPERTY(QString cancelQuestion READ cancelQuestion NOTIFY changed)
    // The card of a delivered order.
    Q_PROPERTY(QString deliveredText READ deliveredText NOTIFY changed)
    // "دين على العميل: X" when something is still owed, else "".
    Q_PROPERTY(QString debtLine READ debtLine NOTIFY changed)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
    Q_PROPERTY(int customerId READ customerId NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    OrderDetailScreen *page() const { return page_; }
    void setPage(OrderDetailScreen *page);

    QString status() const { return row().status; }
    bool fullyPaid() const { return rest() == 0; }
    QString paidLine() const;
    QString dueText() const;
    bool creditOffered() const;
    QString creditBoxText() const;
    QString expiryText() const;
    bool deferredAllowed() const { return deferred_; }
    RecordListModel *methods() { return &methods_; }
    QString creditText() const { return creditText_; }
    void setCreditText(const QString &text);
    QString receivedText() const { return receivedText_; }
    void setReceivedText(const QString &text);
    QString payMethod() const { return payMethod_; }
    void setPayMethod(const QString &code);
    QString warningText() const;
    bool leftBox() const;
    QString deliverText() const;
    bool deliverLeavesDebt() const { return figures().left > 0; }
    bool deliverEnabled() const;
    QString debtQuestion() const;
    QString cancelQuestion() const;
    QString deliveredText() const;
    QString debtLine() const;
    bool hasCustomer() const { return customer().has_value(); }
    int customerId() const { return hasCustomer() ? int(customer()->id) : 0; }

    DeliveryFigures figures() const;

    // "أقصى خصم": as much credit as can be taken, the rest as received.
    Q_INVOKABLE void takeMostCredit();
    // "كامل المتبقي": received becomes what the credit leaves.
    Q_INVOKABLE void receiveRest();
    // "آجل": nothing received, the whole rest becomes a debt.
    Q_INVOKABLE void deferAll();

    // The writes; each reports through `done` or `failed`. A delivery that leaves
    // a debt is asked about first by the card (debtQuestion), cancelling too.
    Q_INVOKABLE void markReady();
    Q_INVOKABLE void undoReady();
    // What the owner's PIN dialog says before cancelling: an order with payments
    // asks when a PIN is set; "" when nothing is asked.
    Q_INVOKABLE QString ownerReasonForCancel();
    Q_INVOKABLE void deliver();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void pageChanged();
    void formChanged();
    // A write succeeded; the card shows `message` (a snack).
    void done(const QString &message);

protected:
    // The payment settings; the order comes with the page's read (showOrder).
    void refresh() override;

private:
    void showOrder();
    const std::optional<OrderDetail> &order() const;
    const OrderRow &row() const;
    const std::optional<CustomerView> &customer() const;
    qint64 rest() const { return row().due(); }
    qint64 customerCredit() const { return customer() ? customer()->credit : 0; }
    void showMethods();
    // One write of the card through the form's single flight (`action` names the button).
    bool act(const QString &action, const std::function<bool()> &attempt);
    bool runWrite(const QString &action, const std::function<void()> &write, const QString &success);

    QPointer<OrderDetailScreen> page_;
    QMetaObject::Connection pageRead_;

    LabelTable enabledMethods_;
    RecordListModel methods_{{"code", "label", "selected"}, this};
    bool deferred_ = true;
    // The order and status the card was last given, and whether this ready phase
    // filled the amounts.
    qint64 shownOrder_ = 0;
    QString shownStatus_;
    bool seeded_ = false;
    // The card's last successful write and the status it left the order in.
    QString acted_, actedStatus_;
    QString creditText_, receivedText_, note_;
    QString payMethod_ = PayMethod::cash;
};
