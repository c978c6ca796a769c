#pragma once
// The read side of the domain: every list and detail the screens show, read
// afresh on each call (no cache), plus the simple catalogue and customer writes
// that need no business transaction. Shares the engine's connection and clock.

#include "domain/engine.h"
#include "domain/models.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A LIKE pattern matching `s` anywhere, literally, in its folded form (searchFold):
// "\", "%" and "_" are escaped with a backslash, so it must be used with
// "escape '\'", against a column folded the same way (customers.name_fold).
QString likeText(const QString &s);
// The digits of `s` as ASCII; Arabic-Indic and Extended Arabic-Indic digits count,
// every other character is dropped.
QString digits(const QString &s);
// A typed mobile number as the nine digits stored (starting with 5), or "" when
// it is not one. The digits may come with the trunk 0, the country code 966
// (also as +966 or 00966, with or without the 0 after it) and any spaces,
// dashes or other marks between them; any other digit before the nine makes
// the number wrong rather than silently dropped.
QString mobileDigits(const QString &typed);
// A LIKE pattern for a phone search ("%" digits "%") without a leading 966 or 0;
// "" when three digits or fewer remain, which means no phone search.
QString phoneLike(const QString &s);
// The order of the customer lists: by name as the database compares it (code
// points), then by id.
bool customerOrderLess(const QString &nameA, qint64 idA, const QString &nameB, qint64 idB);

// The drafts below give every field a default, so callers name only what they set.

// Which customers the customer list shows.
struct CustomerFilter {
    QString query{};             // a name part, phone digits or the exact customer code; "" for all
    bool onlyDebtors = false;    // only those owing on delivered orders
    bool onlyWithCredit = false; // only those holding usable prepaid credit
};

// A catalogue item as the items editor saves it.
struct ItemDraft {
    std::optional<qint64> id{}; // absent: a new item, placed last
    QString name{};
    std::optional<qint64> categoryId{};
    bool active = true;
    bool perMeter = false;
    QMap<QString, qint64> prices{}; // service type code -> halalas; only the offered types
};

// A prepaid plan as the plans editor saves it.
struct PlanDraft {
    std::optional<qint64> id{}; // absent: a new plan, placed last
    QString name{};
    qint64 payAmount = 0;
    qint64 creditAmount = 0;  // at least payAmount
    int validityDays = 0;
    bool active = true;
};

// Who owes on delivered orders, most first: the debts page's list, read on any
// connection to the books (the reports read it on their own).
QList<Debtor> debtorsOf(Db &db);

class Repository {
public:
    explicit Repository(Engine &engine);

    // ---- reads (only database failures raise; a missing record reads as absent)

    // Newest first, at most 300. `text` matches the exact order number, any part
    // of the customer's name, or four or more digits of the customer's phone.
    QList<OrderRow> orders(const QString &text = QString(), const std::optional<QString> &status = std::nullopt);
    std::optional<OrderDetail> orderDetail(qint64 id);
    std::optional<qint64> orderIdByNo(qint64 orderNo);
    // Simplified invoices with exactly `total`, created within the second that
    // starts at `time`; ascending ids.
    QList<qint64> orderIdsByTaxQr(qint64 time, qint64 total);

    // By name, those the filter keeps.
    QList<CustomerView> customers(const CustomerFilter &filter = {});
    // Everyone who owes on delivered orders, largest debt first, equal debts by
    // name: the debts page, which needs no credit figures.
    QList<Debtor> debtors();
    // Every customer in the same order as customers(), a part at a time: at most
    // `limit` of those after `after` (a customer's name and id; none for the
    // start). Each part is quick whatever the shop's size.
    QList<CustomerView> customersAfter(const std::optional<std::pair<QString, qint64>> &after, int limit);
    std::optional<CustomerView> customer(qint64 id);
    // By name, like customers(): those holding usable credit in a lot that ends
    // before `before`, found from the lots due in that window rather than from
    // every customer with credit (the home page's expiring subscriptions).
    QList<CustomerView> customersWithCreditEndingBefore(qint64 before);
    // Expires due lots first (expireDueLots), then newest purchase first.
    QList<LotView> lots(qint64 customerId);
    // Expires every lot whose time has come, in a transaction of its own; true
    // when there was any. Figures of usable credit leave such lots out already;
    // lot lists and ledgers need it to show them expired.
    bool expireDueLots();
    // Newest first, at most 200.
    QList<LedgerView> ledger(qint64 customerId);

    QList<PlanView> plans(bool onlyActive = false);
    QList<CategoryView> categories();
    QList<ItemView> items(bool onlyActive = false);

    DaySummary today();
    // The outbox rows queued and failed, and the orders ready for more than
    // three days at `now` (the home page's alert lines).
    AlertCounts alertCounts(qint64 now);
    // Newest first, at most 200.
    QList<OutboxView> outbox();
    // Over created_at in [from, to).
    TaxReport taxReport(qint64 from, qint64 to);

    // The open shift of the cash drawer, if any.
    std::optional<ShiftSummary> openShift();
    // A shift's report: a closed one as stored at its closing (the Z report as
    // printed), the open one as of now (the X report).
    std::optional<ShiftReport> shiftReport(qint64 shiftNo);
    // Closed shifts, newest first, at most 200.
    QList<ShiftSummary> closedShifts();
    // The audit trail, newest first, at most 500 entries.
    QList<AuditRow> auditTrail(const AuditFilter &filter = {});

    // ---- writes (an absent id creates, a present one updates)

    // Raises invalid_name, invalid_phone, duplicate_phone.
    qint64 saveCustomer(std::optional<qint64> id, const QString &name, const QString &phone, bool whatsappOptIn);
    // Raises customer_has_history when anything refers to the customer.
    void deleteCustomer(qint64 id);
    // Replaces the item's prices with those given for known service types, in one
    // transaction. Raises invalid_name, duplicate_name.
    qint64 saveItem(const ItemDraft &item);
    // Raises invalid_name, duplicate_name.
    qint64 saveCategory(const QString &name);
    // Gives the item at position k (from 1) sort order k, all or nothing.
    void reorderItems(const QList<qint64> &ids);
    // Raises invalid_name, invalid_plan.
    qint64 savePlan(const PlanDraft &plan);
    // Every failed outbox row back to queued with no attempts and no error (the
    // clerk's retry); gives how many.
    qint64 retryFailedMessages();

private:
    QList<CustomerView> readCustomers(const QString &sql, const QVariantList &args);

    Engine &engine_;
    Db &db_;
};
