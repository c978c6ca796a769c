/*
 * Builds a shop's past by moving the engine's clock variable back and replaying business on it.
 * Settings, price offers and customers come first, since orders draw on all three. Then a loop
 * steps the clock, creates one order per step, and moves on orders that have aged a day. Plan
 * purchases and debt settlements are mixed in by chance, drawn like the other choices from one
 * seeded generator. At the end the clock returns to its starting value and queued messages get
 * delivery outcomes by direct SQL.
 */
#include "demo/demo_shop.h"

#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr qint64 kMinute = 60000;
constexpr qint64 kDay = 86400000;

const QStringList kFirstNames = {"محمد", "عبدالله", "فهد", "سعود", "خالد", "نورة", "سارة", "ريم", "عبدالرحمن",
                                 "ناصر", "تركي", "هيفاء", "منيرة", "سلطان", "بندر", "فيصل", "لطيفة", "أحمد",
                                 "ماجد", "عبدالعزيز", "حصة", "الجوهرة", "يوسف", "إبراهيم"};
const QStringList kFamilyNames = {"العتيبي", "القحطاني", "الشمري", "الدوسري", "الحربي", "المطيري", "الغامدي",
                                  "الزهراني", "السبيعي", "العنزي", "الشهري", "التميمي", "البقمي", "الرشيدي",
                                  "السهلي", "الخالدي"};

// A pairing of item and service type read from the price table, so an order line asks for a
// combination that has a price.
struct Offer {
    qint64 itemId;
    QString serviceType;
};

// Serves one run: it works on references to the engine and the caller's clock, and its lists and
// report start empty.
class Generator {
public:
    Generator(Engine &e, qint64 &now, const DemoSize &size) : e_(e), now_(now), size_(size), random_(size.seed) {}

    DemoReport run()
    {
        const qint64 end = now_;
        // Roughly 300 orders a day, at least a month of history.
        const qint64 days = std::max<qint64>(30, size_.orders / 300 + 1);
        // Because now_ is the caller's own variable, this assignment takes the engine's clock back
        // too. If an exception escapes the run, the variable stays at whatever point of the past
        // it had reached.
        now_ = end - days * kDay;
        setUpShop();
        loadOffers();
        addCustomers();

        // Spreads the orders over the span less its last two days. With 1000 orders the span is 30
        // days, so 28 days give a step of about 40 minutes.
        const qint64 step = std::max<qint64>(1, (end - now_ - 2 * kDay) / std::max(1, size_.orders));
        for (int i = 0; i < size_.orders; ++i) {
            now_ += step;
            if (i == size_.orders * 2 / 3)
                enableTax(); // the last third of the history is tax invoices
            if (chance(3))
                buyPlan();
            createOrder();
            advanceOlderOrders();
            if (chance(25))
                settleSomeDebt();
        }
        // Set before the outbox is finished, whose age limits count back from the present. Orders
        // still pending are not advanced again, so they keep their status although they are now
        // older than a day.
        now_ = end;
        finishOutbox();
        return report_;
    }

private:
    // The draw is 0 to 99, so chance(3) holds for 0, 1 and 2. Each call uses up a draw: adding,
    // removing or reordering calls changes the shop that a given seed makes.
    bool chance(int percent) { return int(random_.bounded(100)) < percent; }
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(qsizetype(random_.bounded(quint32(list.size())))); }

    void setUpShop()
    {
        e_.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        e_.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة لومارا"));
        e_.setSetting(SettingKey::phone, QStringLiteral("0114567890"));
        e_.setSetting(SettingKey::locationText, QStringLiteral("الرياض، حي الملقا، طريق أنس بن مالك"));
        e_.setSetting(SettingKey::invoiceFooter, QStringLiteral("شكراً لزيارتكم"));
        e_.setSetting(SettingKey::tourDone, QStringLiteral("1"));
    }

    void enableTax()
    {
        e_.setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
        e_.setSetting(SettingKey::taxVatNumber, QStringLiteral("310122393500003"));
        e_.setSetting(SettingKey::taxLegalName, QStringLiteral("مؤسسة لومارا للغسيل والكوي"));
        const QList<QPair<QString, QString>> address = {
            {"building", "2671"}, {"street", "طريق أنس بن مالك"}, {"district", "الملقا"},
            {"city", "الرياض"},   {"postal", "13521"},            {"extra", "7312"}};
        for (const auto &[part, value] : address)
            e_.setSetting(SettingKey::taxAddr(part), value);
    }

    void loadOffers()
    {
        // The sort keeps list positions steady, so the same draw finds the same offer.
        for (const Row &r : e_.db().query(QStringLiteral(
                 "select p.item_id, p.service_type from item_prices p join items i on i.id = p.item_id "
                 "where i.active = 1 order by i.sort_order, p.service_type")))
            offers_.append({r.at(0).toLongLong(), r.at(1).toString()});
        // Thobes and shemaghs dominate a Saudi laundry's counter.
        for (const Row &r : e_.db().query(QStringLiteral(
                 "select p.item_id, p.service_type from item_prices p join items i on i.id = p.item_id "
                 "where i.name in ('ثوب', 'شماغ', 'غترة') and p.service_type in ('wash_iron', 'iron_only')")))
            common_.append({r.at(0).toLongLong(), r.at(1).toString()});
        plans_.clear();
        for (const Row &r : e_.db().query(QStringLiteral("select id from plans where active = 1")))
            plans_ << r.at(0).toLongLong();
    }

    void addCustomers()
    {
        // Distinct phones: a seeded walk through the nine-digit range starting with 5.
        quint32 phone = 500000000 + random_.bounded(1000000u);
        // The stride is odd, between 7919 and 9917. A phone repeats only after 100000000 divided
        // by the factor it shares with the stride, which is at worst 32000 customers (stride
        // 9375).
        const quint32 stride = 7919 + random_.bounded(1000u) * 2;
        for (int i = 0; i < size_.customers; ++i) {
            phone = 500000000 + (phone - 500000000 + stride) % 100000000;
            e_.db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) values (?, ?, ?, ?)"),
                        {pick(kFirstNames) + QLatin1Char(' ') + pick(kFamilyNames), QString::number(phone),
                         chance(90) ? 1 : 0, now_});
            customers_ << e_.db().lastInsertId();
            // One millisecond apart, so no two customers share a creation time.
            now_ += 1;
        }
        report_.customers = size_.customers;
    }

    void buyPlan()
    {
        if (customers_.isEmpty() || plans_.isEmpty())
            return;
        e_.purchasePlan(pick(customers_), pick(plans_), pick(methods_));
        ++report_.plans;
    }

    void createOrder()
    {
        OrderDraft draft;
        // The chance is drawn even when there are no customers. Without a customer the order is a
        // walk-in, and the credit draw below is then skipped.
        draft.customerId = (chance(75) && !customers_.isEmpty()) ? std::optional(pick(customers_)) : std::nullopt;
        const int count = 1 + int(random_.bounded(5u));
        for (int l = 0; l < count; ++l) {
            const Offer &o = chance(60) ? pick(common_) : pick(offers_);
            // Usually 1 to 3 pieces, otherwise 1 to 8.
            draft.lines.append({o.itemId, o.serviceType, 1 + qint64(random_.bounded(chance(70) ? 3u : 8u))});
        }
        if (chance(15))
            draft.special.append({QStringLiteral("starch"), pick(QList<QString>{"none", "light", "heavy"})});
        if (chance(8))
            draft.special.append({QStringLiteral("shemagh"), pick(QList<QString>{"square", "square_mirzam", "regular"})});
        draft.useCredit = draft.customerId && chance(50);
        draft.payNow = chance(45);
        draft.discount = chance(10) ? 100 : 0;
        // The method is drawn before the notes, as in every shop made from a seed so far.
        draft.payMethod = pick(methods_);
        draft.notes = chance(5) ? QStringLiteral("تسليم مساءً") : QString();
        try {
            // Appended in clock order, so pending_ runs from oldest to newest. A refused order
            // throws before it is stored here or counted.
            pending_.append(e_.createOrder(draft).orderId);
            ++report_.orders;
        } catch (const DomainError &) {
            // A discount above a tiny order's subtotal: the clerk would have fixed it.
            createOrderWithoutDiscount(draft);
        }
    }

    void createOrderWithoutDiscount(OrderDraft draft)
    {
        draft.discount = 0;
        draft.notes.clear();
        draft.payMethod = pick(methods_);
        // Not caught here: a second refusal ends the whole run.
        pending_.append(e_.createOrder(draft).orderId);
        ++report_.orders;
    }

    // Orders a day or more old move on: most become ready and are delivered,
    // a few are cancelled; the last two days stay in progress or ready.
    void advanceOlderOrders()
    {
        while (!pending_.isEmpty()) {
            const qint64 id = pending_.first();
            const Row order = e_.order(id);
            // The oldest order comes first, so once it is too young the rest are as well.
            if (now_ - order.integer(u"created_at") < kDay)
                return;
            // Removed before its fate is drawn, so each order is handled once, even one that is
            // left uncollected.
            pending_.removeFirst();
            if (chance(3)) {
                e_.cancelOrder(id);
                ++report_.cancelled;
                continue;
            }
            e_.scanOrder(order.text(u"scan_token"));
            if (chance(4))
                continue; // never collected yet
            // Read again after the scan, so the balance comes from the order as it now stands.
            const Row ready = e_.order(id);
            const qint64 due = Engine::balanceDue(ready);
            const bool registered = !ready.isNull(u"customer_id");
            qint64 credit = 0;
            if (registered && due > 0 && chance(30))
                credit = std::min(due, e_.usableCredit(ready.integer(u"customer_id")));
            const qint64 rest = due - credit;
            // Registered customers sometimes leave part or all of it as a debt.
            qint64 pay = rest;
            // With 4600 due and 1000 of credit, 3600 is left: the customer pays 0 or 1800 and the
            // remainder becomes debt. Walk-ins pay in full.
            if (registered && rest > 0 && chance(20))
                pay = chance(50) ? 0 : rest / 2;
            e_.confirmDelivery(id, {.creditAmount = credit, .payAmount = pay, .payMethod = pick(methods_)});
            ++report_.delivered;
        }
    }

    void settleSomeDebt()
    {
        if (customers_.isEmpty())
            return;
        const qint64 customer = pick(customers_);
        const qint64 debt = e_.debtOf(customer);
        if (debt <= 0)
            return;
        // Half of a debt of 1 rounds down to 0, so the payment is held to at least 1.
        e_.settleDebt(customer, chance(60) ? debt : std::max<qint64>(1, debt / 2), pick(methods_), std::nullopt);
        ++report_.settlements;
    }

    // The relay's answers, as the sender would have stored them.
    void finishOutbox()
    {
        Db &db = e_.db();
        // Each update takes only rows still queued, so the order matters. Of messages four days
        // old, id 13 becomes read here, 17 delivered by the next update, and 19 failed by the
        // third. Run earlier, the failing update would take them all.
        db.run(QStringLiteral("update message_outbox set status = 'read', attempts = 1, sent_at = created_at + 40000, "
                              "server_id = 'msg-' || id where status = 'queued' and created_at < ? and id % 10 < 6"),
               {now_ - 3 * kDay});
        db.run(QStringLiteral("update message_outbox set status = 'delivered', attempts = 1, sent_at = created_at + 40000, "
                              "server_id = 'msg-' || id where status = 'queued' and created_at < ? and id % 10 < 9"),
               {now_ - kDay});
        db.run(QStringLiteral("update message_outbox set status = 'failed', attempts = 8, error = 'http_500' "
                              "where status = 'queued' and created_at < ?"),
               {now_ - kDay});
        db.run(QStringLiteral("update message_outbox set status = 'sent', attempts = 1, sent_at = created_at + 30000, "
                              "server_id = 'msg-' || id where status = 'queued' and id % 3 = 0"));
    }

    Engine &e_;
    qint64 &now_;
    DemoSize size_;
    QRandomGenerator random_;
    DemoReport report_;
    QList<Offer> offers_, common_;
    QList<qint64> customers_, plans_, pending_;
    // Repeats act as weights: half the picks are cash, a third card and a sixth transfer.
    const QList<QString> methods_ = {"cash", "cash", "cash", "card", "card", "transfer"};
};

} // namespace

DemoReport fillDemoShop(Engine &engine, qint64 &now, const DemoSize &size)
{
    return Generator(engine, now, size).run();
}
