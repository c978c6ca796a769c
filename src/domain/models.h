#pragma once
// The view records the repository hands to the screens: plain values, read once
// per call and never updated in place. Amounts are halalas, times epoch ms.

#include "domain/service_options.h"
#include "tax/tax.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One order as lists show it.
struct OrderRow {
    qint64 id = 0;
    qint64 orderNo = 0;
    std::optional<qint64> customerId{}; // absent for a walk-in order
    std::optional<QString> customerName{};
    QString status{};                   // status code
    qint64 total = 0;
    qint64 paidAmount = 0;
    qint64 creditApplied = 0;
    qint64 pieces = 0;                  // sum of the line quantities
    qint64 createdAt = 0;
    // What the customer still owes on the order: the total less what was paid and
    // what prepaid credit covered.
    qint64 due() const { return total - paidAmount - creditApplied; }
    bool operator==(const OrderRow &) const = default;
};

struct LineView {
    QString itemName;
    QString serviceType;
    qint64 qty = 0;
    qint64 unitPrice = 0;
    QString unit; // "" or "m"
    bool operator==(const LineView &) const = default;
};

struct HistoryView {
    std::optional<QString> fromStatus; // absent for the creation entry
    QString toStatus;
    QString source;
    qint64 changedAt = 0;
    bool operator==(const HistoryView &) const = default;
};

struct CustomerView {
    qint64 id = 0;
    QString name;
    QString phone; // nine digits starting with 5
    bool whatsappOptIn = false;
    qint64 credit = 0;                // usable prepaid credit now
    qint64 debt = 0;                  // balances due of delivered orders
    std::optional<qint64> nextExpiry; // soonest expiry among usable lots that hold credit
    bool operator==(const CustomerView &) const = default;
};

// A customer who owes on delivered orders, as the debts page lists them.
struct Debtor {
    qint64 id = 0;
    QString name;
    QString phone;
    qint64 debt = 0;
    bool operator==(const Debtor &) const = default;
};

struct OrderDetail {
    OrderRow row;
    QString scanToken;
    qint64 subtotal = 0;
    qint64 discount = 0;
    std::optional<QString> notes;
    std::optional<qint64> deliveredAt;
    QList<LineView> lines;           // in line id order
    QList<HistoryView> history;      // in id order
    std::optional<CustomerView> customer; // absent for walk-in
    SpecialOptions special;          // empty when none
    std::optional<InvoiceTax> tax;   // present only for a simplified tax invoice
};

struct LotView {
    QString planName;
    qint64 creditAmount = 0;
    qint64 remaining = 0;
    qint64 purchasedAt = 0;
    qint64 expiresAt = 0;
    QString status;
    bool operator==(const LotView &) const = default;
};

struct LedgerView {
    QString kind;
    qint64 amount = 0; // signed
    qint64 balanceAfter = 0;
    std::optional<QString> note;
    std::optional<qint64> orderNo;
    qint64 createdAt = 0;
    bool operator==(const LedgerView &) const = default;
};

struct PlanView {
    qint64 id = 0;
    QString name;
    qint64 payAmount = 0;
    qint64 creditAmount = 0;
    int validityDays = 0;
    bool active = false;
    bool operator==(const PlanView &) const = default;
};

struct ItemView {
    qint64 id = 0;
    QString name{};
    std::optional<qint64> categoryId{};
    bool active = false;
    std::optional<QString> imagePath{};
    QMap<QString, qint64> prices{}; // service type code -> halalas; only the offered types
    bool perMeter = false;
    bool operator==(const ItemView &) const = default;
};

struct CategoryView {
    qint64 id = 0;
    QString name;
    bool operator==(const CategoryView &) const = default;
};

struct OutboxView {
    std::optional<qint64> orderNo;
    QString templateName; // the message template code ("template" is a C++ keyword)
    QString toPhone;
    QString status;
    std::optional<QString> error;
    qint64 createdAt = 0;
    qint64 id = 0; // the outbox row, which a list keeps its entries by
    bool orderCancelled = false; // its order was cancelled: never sent or retried
    bool operator==(const OutboxView &) const = default;
};

struct DaySummary {
    qint64 ordersToday = 0; // created since local midnight, not cancelled
    qint64 salesToday = 0;  // sum of their totals
    qint64 inProgress = 0;
    qint64 readyCount = 0;
    qint64 debt = 0;        // balances due of all delivered orders, never below 0
    qint64 credit = 0;      // usable credit of all customers
    bool operator==(const DaySummary &) const = default;
};

// Ready orders older than this count as stale on the home page: three days.
inline constexpr qint64 kStaleReadyMs = 259200000;

// What the home page's alert lines count.
struct AlertCounts {
    qint64 queued = 0;     // outbox rows waiting to be sent
    qint64 failed = 0;     // outbox rows that failed for good
    qint64 staleReady = 0; // orders ready for more than kStaleReadyMs
    bool operator==(const AlertCounts &) const = default;
};

struct TaxReport {
    qint64 invoiceCount = 0; // simplified invoices created in the period
    qint64 gross = 0;
    qint64 net = 0;
    qint64 vat = 0;
    qint64 noteCount = 0;    // credit notes created in the period
    qint64 noteGross = 0;
    qint64 noteVat = 0;
    bool operator==(const TaxReport &) const = default;
};
