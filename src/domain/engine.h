#pragma once
// The engine owns the one database connection and the clock. Every business
// write runs inside tx(): one immediate transaction that rolls back on any failure.

#include "vocabulary/settings.h"
#include "vocabulary/domain_error.h"
#include "domain/audit.h"
#include "domain/einvoicing.h"
#include "domain/outbox.h"
#include "domain/shifts.h"
#include "domain/service_options.h"
#include "platform/clock.h"
#include "storage/db.h"
#include "tax/tax.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

// One cart line as the new order screen builds it.
struct LineInput {
    qint64 itemId = 0;
    QString serviceType;
    qint64 qty = 0;
};

// Everything the new order screen sends to create an order. Every field has a
// default, so a caller names only the fields it sets ({.lines = ..., .payNow = true}).
struct OrderDraft {
    std::optional<qint64> customerId{}; // absent for a walk-in customer
    QList<LineInput> lines{};           // cart order; equal item and type are merged
    qint64 discount = 0;                // halalas off the subtotal
    QString notes{};
    SpecialOptions special{};
    bool useCredit = false;             // pay what the customer's prepaid credit covers
    bool payNow = false;                // the rest is paid in full now
    QString payMethod = PayMethod::cash; // used only with payNow
};

struct CreatedOrder {
    qint64 orderId = 0;
};

// One merged order line, priced from the catalogue as createOrder stores it.
struct PricedLine {
    qint64 itemId = 0;
    QString serviceType{};
    qint64 qty = 0;
    qint64 unitPrice = 0;
    qint64 amount = 0;      // qty × unitPrice
    QString itemName{};     // the item's name now
    QString serviceLabel{}; // the service type's label
    QString unit{};         // "" or "m"
    bool operator==(const PricedLine &) const = default;
};

// A draft priced and checked by the engine without storing it. When the draft
// is refused, `error` holds the code createOrder would raise; what was worked
// out before the failing check stays (lines and subtotal for invalid_discount),
// every later figure is 0.
struct OrderPreview {
    QList<PricedLine> lines{};
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;              // subtotal - discount
    std::optional<VatSplit> vat{}; // the VAT contained in the total, when tax invoicing is active
    qint64 credit = 0;             // prepaid credit the order would take
    qint64 paid = 0;               // payment recorded now (payNow)
    qint64 remaining = 0;          // left to pay after credit and payment
    std::optional<QString> error{};
    bool valid() const { return !error; }
};

// What the clerk takes at the counter when handing an order over.
struct Delivery {
    qint64 creditAmount = 0;       // prepaid credit to spend
    qint64 payAmount = 0;          // payment taken now
    QString payMethod = PayMethod::cash;
    std::optional<QString> note{}; // on the payment
};

// What a scan of an invoice did, in the order screens test for them.
enum class ScanAction { MarkedReady, OpenInvoice, AlreadyDelivered, Cancelled };

struct ScanResult {
    ScanAction action;
    qint64 id = 0;
    qint64 orderNo = 0;
    bool messageQueued = false; // this scan queued the customer's ready message
};

class Engine : public SettingsAccess {
public:
    Engine(Db db, Clock clock);
    // The outbox holds a reference to the connection: the engine stays where it is made.
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    Db &db() { return db_; }
    qint64 clock() const { return clock_(); }

    // The stored text of a setting, or nothing when the key has no row.
    std::optional<QString> setting(const QString &key) override;
    // The stored text, else the key's default, else "".
    QString settingOrDefault(const QString &key);
    // Stores the value. A change of a setting the owner answers for (payment
    // methods, services offered, deferred payment, tax, backups) is recorded in
    // the audit trail in the same transaction (one of its own when the caller
    // has none); secrets are recorded as changed, never with their values.
    void setSetting(const QString &key, const QString &value) override;
    // Whether the shop issues tax invoices now (tax().active()).
    bool taxInvoicing() override;

    // Runs `action` in "begin immediate" ... "commit"; on any failure rolls back
    // and raises the same failure. Transactions do not nest.
    template <typename Action>
    auto tx(Action &&action) -> decltype(action())
    {
        Transaction t(db_);
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            t.commit();
        } else {
            auto result = action();
            t.commit();
            return result;
        }
    }

    // The first row of a query; DomainError(not_found) when there is none.
    Row one(const QString &sql, const QVariantList &args = {});
    // The order row of `id`; DomainError(order_not_found) when there is none.
    Row order(qint64 id);

    // The effective VAT configuration, read from the settings on every call.
    TaxConfig tax();

    // ---- orders (each public write runs in its own transaction)
    CreatedOrder createOrder(const OrderDraft &draft);
    // The order createOrder would store for `draft` now, through the same checks
    // and pricing, from a fresh read of the catalogue and the credit; writes nothing.
    OrderPreview preview(const OrderDraft &draft);
    ScanResult scanOrder(const QString &scanToken);
    void undoReady(qint64 orderId);
    // Returns the balance still due; above 0 it is the customer's debt from now on.
    qint64 confirmDelivery(qint64 orderId, const Delivery &delivery);
    void cancelOrder(qint64 orderId);

    // ---- prepaid credit and debts
    qint64 purchasePlan(qint64 customerId, qint64 planId, const QString &payMethod);
    qint64 settleDebt(qint64 customerId, qint64 amount, const QString &payMethod, const std::optional<QString> &note);
    qint64 usableCredit(qint64 customerId);
    qint64 debtOf(qint64 customerId);

    // ---- the cash drawer
    // Opens a shift with the money put in the drawer; gives its number. Raises
    // shift_open while one is open, invalid_amount for a negative float.
    qint64 openShift(qint64 openingFloat);
    // Closes the open shift with the money counted for each method of its drawer
    // (every one must be given); stores and returns its Z report. Raises
    // no_open_shift, count_missing, invalid_amount.
    ShiftReport closeShift(const QMap<QString, qint64> &counted);
    // The report of the open shift now (the X report); nothing when none is open.
    std::optional<ShiftReport> openShiftReport();
    // The codes of the payment methods the shop takes now.
    QStringList enabledMethodCodes();
    // The figures of [from, to) from the books, with the shop's methods and tax state now.
    PeriodFigures figures(qint64 from, qint64 to);

    // ---- the audit trail
    // Appends an entry at the clock's time, inside the caller's transaction.
    void audit(const AuditEntry &entry);

    // ---- customer messages
    // Queues the invoice PDF for WhatsApp; false when the customer takes no messages.
    bool queueInvoiceMessage(qint64 orderId, const QByteArray &pdf, const QString &dueText,
                             const QString &subscriptionText, const QString &totalText);
    Outbox &outbox() { return outbox_; }

    // ---- steps that run inside the caller's transaction
    void expireLots();
    qint64 applyCredit(qint64 orderId, qint64 amount);
    qint64 takeCredit(qint64 customerId, qint64 orderId, qint64 amount);
    void recordOrderPayment(const Row &order, qint64 amount, const QString &method, const std::optional<QString> &note);
    // A new unique scan token: ten digits, the first 1 to 9, from a secure source.
    QString token();

    static qint64 balanceDue(const Row &order);

    // ---- e-invoicing (engine_einvoice.cpp)
    // A new unit in onboarding: its key and certificate request; what an earlier
    // unit had (its credentials and certificate) goes. The documents' chain stays.
    void startEInvoiceUnit(const EInvoiceUnit &unit);
    void saveComplianceCsid(const QByteArray &token, const QString &secret, const QString &requestId);
    void markComplianceChecksPassed();
    // The production certificate: from now on every tax document is signed.
    void saveProductionCsid(const QByteArray &token, const QString &secret, const SigningUnit &signing,
                            qint64 expiresAt);
    // ZATCA's answer for one document: reported, reported with warnings or
    // rejected, with its messages.
    void recordReport(qint64 documentId, const QString &status, const QString &messages);
    // A report that could not be made now: tried again at `nextAttemptAt`.
    void deferReport(qint64 documentId, qint64 nextAttemptAt, const QString &why);
    // The owner sends a rejected document again (after mending what ZATCA named).
    void resendDocument(qint64 documentId);

private:
    class Transaction {
    public:
        explicit Transaction(Db &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Db &db_;
        bool done_ = false;
    };

    qint64 usableCreditAt(qint64 customerId, qint64 now);
    // createOrder's checks and pricing, in their order, filling `out` as it goes;
    // raises the first failing check's DomainError. Reads only.
    void priceDraft(const OrderDraft &draft, const TaxConfig &config, OrderPreview &out);
    void writeHistory(qint64 orderId, const QVariant &from, const QString &to, const QString &source, qint64 now);
    QString customerName(const Row &customer);
    // Inside the caller's transaction: the order's invoice, or its credit note,
    // signed and appended to the chain when the unit signs. Nothing otherwise.
    void signInvoice(qint64 orderId, const QString &paymentMeans);
    void signCreditNote(qint64 orderId, qint64 creditNoteId);
    // An order's lines, amounts and seller as a tax document of `type`, issued at `issuedAt`.
    TaxDocument documentOfOrder(const Row &order, DocumentType type, qint64 issuedAt);
    void appendToChain(TaxDocument doc, qint64 orderId, std::optional<qint64> creditNoteId);
    std::shared_ptr<DocumentStamper> stamperFor(const SigningUnit &signing);

    Db db_;
    Clock clock_;
    Outbox outbox_;
    std::shared_ptr<DocumentStamper> stamper_; // the loaded key of the unit's certificate
};
