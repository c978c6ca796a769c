// The owner's controls in the books: the cash drawer's shifts and their
// reports, the audit trail and its chain, and the owner's PIN.
#include "domain/owner_pin.h"
#include "domain/repository.h"
#include "support/shop.h"
#include "support/test_support.h"

#include <QTest>

namespace {
const auto code = testsupport::domainCode;
constexpr qint64 kHour = 3600000;
constexpr qint64 kMinute = 60000;
} // namespace

class TestOwnerControls : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;

    qint64 orderOf(std::optional<qint64> customer, qint64 thobes, bool payNow, bool useCredit = false,
                   qint64 discount = 0, const QString &method = QStringLiteral("cash"))
    {
        return s->engine
            .createOrder({.customerId = customer,
                          .lines = {{s->itemId(QStringLiteral("ثوب")), QStringLiteral("wash_iron"), thobes}},
                          .discount = discount,
                          .useCredit = useCredit,
                          .payNow = payNow,
                          .payMethod = method})
            .orderId;
    }
    void makeReady(qint64 id) { s->engine.scanOrder(s->orderRow(id).text(u"scan_token")); }
    QStringList actions()
    {
        QStringList out;
        for (const Row &r : s->db().query("select action from audit_log order by id"))
            out << r.at(0).toString();
        return out;
    }

private Q_SLOTS:
    void init() { s = std::make_unique<Shop>(); }

    // A shift of known work, every figure of its Z report worked out by hand
    // (a thobe, wash and iron, is 4 riyals).
    void zReportFromTheBooks()
    {
        const qint64 nora = s->addCustomer(QStringLiteral("نورة"), QStringLiteral("555000111"));
        const qint64 sara = s->addCustomer(QStringLiteral("سارة"), QStringLiteral("555000222"));
        orderOf(std::nullopt, 1, true); // before the shift: 400 cash, not in it
        s->now += kHour;
        const qint64 shiftNo = s->engine.openShift(10000);
        const qint64 opened = s->now;

        s->now += kMinute;
        const qint64 first = orderOf(std::nullopt, 5, true);          // 2000 cash
        const qint64 second = orderOf(sara, 3, false);                // 1200, paid later
        makeReady(first);
        makeReady(second);
        s->engine.confirmDelivery(first, {});
        QCOMPARE(s->engine.confirmDelivery(second, {.payAmount = 500, .payMethod = "card"}), 700); // 700 owed
        s->engine.settleDebt(sara, 700, QStringLiteral("transfer"), std::nullopt);
        s->engine.purchasePlan(nora, s->planId(QStringLiteral("باقة 100")), QStringLiteral("card")); // 10000 card
        orderOf(nora, 10, false, true);                                // 4000 of credit
        const qint64 paidThenCancelled = orderOf(std::nullopt, 6, true); // 2400 cash, given back
        const qint64 creditThenCancelled = orderOf(nora, 2, false, true); // 800 credit, given back
        s->now += kMinute;
        s->engine.cancelOrder(paidThenCancelled);
        s->engine.cancelOrder(creditThenCancelled);
        orderOf(std::nullopt, 5, true, false, 500); // 2000 less 500: 1500 cash
        // Past midnight: still the same shift.
        s->now += 20 * kHour;

        const ShiftReport x = *s->engine.openShiftReport();
        QCOMPARE(x.shiftNo, shiftNo);
        QCOMPARE(x.openedAt, opened);
        QVERIFY(!x.closedAt);
        const PeriodFigures &f = x.figures;
        QCOMPARE(f.created, (CountAndTotal{6, 2000 + 1200 + 4000 + 2400 + 800 + 1500}));
        QCOMPARE(f.delivered, (CountAndTotal{2, 2000 + 1200}));
        QCOMPARE(f.cancelled, (CountAndTotal{2, 2400 + 800}));
        QCOMPARE(f.methods, (QList<MethodTakings>{{"cash", 2000 + 2400 + 1500, 0, 0, 2400},
                                                  {"card", 500, 0, 10000, 0},
                                                  {"transfer", 0, 700, 0, 0},
                                                  {"other", 0, 0, 0, 0}}));
        QCOMPARE(f.creditUsed, 4000 + 800 - 800);
        QVERIFY(!f.vat);
        // Opening, the delivery that left a debt, two cancellations, the discount.
        QCOMPARE(f.sensitiveActions, 5);
        QCOMPARE(x.expectedCash(), 10000 + 5900 - 2400);
        QCOMPARE(x.drawer, (QList<DrawerLine>{{"cash", 13500}, {"card", 10500}, {"transfer", 700}, {"other", 0}}));

        const ShiftReport z = s->engine.closeShift({{"cash", 13000}, {"card", 10500}, {"transfer", 700}, {"other", 0}});
        QCOMPARE(z.closedAt, s->now);
        QCOMPARE(z.figures.methods, f.methods);
        QCOMPARE(z.drawer.first().difference(), -500);
        QCOMPARE(z.difference(), -500);
        QCOMPARE(s->db().first("select counted, expected from shift_counts where method = 'cash'")->values(),
                 QVariantList({13000, 13500}));

        // Reprinted as it was closed, whatever reaches the books later.
        s->now += kMinute;
        orderOf(std::nullopt, 1, true);
        QCOMPARE(*Repository(s->engine).shiftReport(shiftNo), z);
        QCOMPARE(Repository(s->engine).closedShifts(),
                 (QList<ShiftSummary>{{shiftNo, opened, z.closedAt, 10000, 5900 + 10500 + 700, -500}}));
        QVERIFY_THROWS_EXCEPTION(DbError, s->db().run("update shifts set report = '{}' where id = ?", {shiftNo}));
        QVERIFY_THROWS_EXCEPTION(DbError, s->db().run("delete from shifts"));
        QVERIFY(!s->engine.openShiftReport());
    }

    void vatOfTheShiftWhenTaxInvoicing()
    {
        s->enableTax();
        s->engine.openShift(0);
        orderOf(std::nullopt, 5, true); // 2000, of which 2000 × 15/115 = 260.87 → 261 VAT
        const qint64 cancelled = orderOf(std::nullopt, 1, true);
        s->engine.cancelOrder(cancelled);
        const auto vat = s->engine.openShiftReport()->figures.vat;
        QVERIFY(vat);
        QCOMPARE(vat->invoiceCount, 2);
        QCOMPARE(vat->gross, 2400);
        QCOMPARE(vat->noteCount, 1);
        QCOMPARE(vat->noteGross, 400);
        QCOMPARE(vat->vat, s->db().scalar("select sum(vat_amount) from orders").toLongLong());
    }

    void drawerRefusals()
    {
        QCOMPARE(code([&] { s->engine.closeShift({}); }), QStringLiteral("no_open_shift"));
        QCOMPARE(code([&] { s->engine.openShift(-1); }), QStringLiteral("invalid_amount"));
        s->engine.openShift(5000);
        QCOMPARE(code([&] { s->engine.openShift(0); }), QStringLiteral("shift_open"));
        // Every method of the drawer is counted, none below zero.
        QCOMPARE(code([&] { s->engine.closeShift({{"cash", 5000}}); }), QStringLiteral("count_missing"));
        QCOMPARE(code([&] { s->engine.closeShift({{"cash", -1}, {"card", 0}, {"transfer", 0}, {"other", 0}}); }),
                 QStringLiteral("invalid_amount"));
        QCOMPARE(s->count("shifts", "closed_at is null"), 1);
        // Only the methods the shop takes are asked for.
        s->engine.setSetting(QStringLiteral("pay_methods"), QStringLiteral("cash,card"));
        const ShiftReport z = s->engine.closeShift({{"cash", 5000}, {"card", 0}});
        QCOMPARE(z.difference(), 0);
        QCOMPARE(s->engine.openShift(0), 2);
    }

    // Each sensitive action leaves one entry with what it changed, and the
    // counter's everyday work none.
    void sensitiveActionsAreRecorded()
    {
        const qint64 nora = s->addCustomer(QStringLiteral("نورة"), QStringLiteral("555000111"));
        const qint64 plain = orderOf(nora, 2, true);
        makeReady(plain);
        s->engine.confirmDelivery(plain, {});
        QCOMPARE(actions(), QStringList());

        const qint64 id = orderOf(nora, 3, true);
        makeReady(id);
        s->engine.undoReady(id);
        s->engine.cancelOrder(id);
        const qint64 discounted = orderOf(std::nullopt, 4, false, false, 400);
        Repository repo(s->engine);
        const qint64 rug = repo.saveItem({.name = QStringLiteral("سجادة"), .prices = {{"wash_iron", 1000}}}); // new: no entry
        repo.saveItem({.id = rug, .name = QStringLiteral("سجادة"), .prices = {{"wash_iron", 1200}}});
        repo.saveItem({.id = rug, .name = QStringLiteral("سجادة"), .active = false, .prices = {{"wash_iron", 1200}}});
        s->engine.setSetting(QStringLiteral("pay_methods"), QStringLiteral("cash"));
        s->engine.setSetting(QStringLiteral("paper"), QStringLiteral("a4")); // not the owner's to answer for
        s->engine.setSetting(QStringLiteral("backup_key"), QStringLiteral("aa11"));
        const qint64 gone = s->addCustomer(QStringLiteral("ضيف"), QStringLiteral("555000999"));
        repo.deleteCustomer(gone);

        const QList<AuditRow> trail = repo.auditTrail();
        QCOMPARE(trail.size(), 8);
        const QList<QStringList> expected = {
            {"customer_deleted", "customer", QString::number(gone), "ضيف", "ضيف · 0555000999", ""},
            {"backup_setup", "setting", "", "كلمة مرور النسخ", "", "تغيّرت"},
            {"pay_methods_changed", "setting", "", "طرق الدفع", "نقداً، شبكة، تحويل، أخرى", "نقداً"},
            {"item_stopped", "item", QString::number(rug), "سجادة", "سجادة: غسيل وكوي 12 ر.س",
             "سجادة: غسيل وكوي 12 ر.س · موقوف"},
            {"item_changed", "item", QString::number(rug), "سجادة", "سجادة: غسيل وكوي 10 ر.س", "سجادة: غسيل وكوي 12 ر.س"},
            {"discount", "order", QString::number(discounted), "#3", "المجموع 16 ر.س", "خصم 4 ر.س (25%)"},
            {"order_cancelled", "order", QString::number(id), "#2", "قيد التنفيذ · الإجمالي 12 ر.س",
             "ملغي · مسترد 12 ر.س نقداً"},
            {"ready_undone", "order", QString::number(id), "#2", "جاهز", "قيد التنفيذ"},
        };
        for (qsizetype i = 0; i < trail.size(); ++i) {
            const AuditEntry &e = trail[i].entry;
            QCOMPARE((QStringList{e.action, e.subjectKind, e.subjectId ? QString::number(*e.subjectId) : QString(),
                                  e.subjectText, e.before, e.after}),
                     expected[i]);
        }
        // The filter by action, and by time.
        QCOMPARE(repo.auditTrail({.action = "discount"}).size(), 1);
        QCOMPARE(repo.auditTrail({.from = s->now + 1}).size(), 0);
        QVERIFY(!checkAuditTrail(s->db()));
    }

    // An entry changed or removed in the file (with its key, the triggers taken
    // away) breaks the chain where it happened.
    void aChangedOrRemovedEntryBreaksTheChain_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("entry");
        QTest::newRow("after changed") << "update audit_log set after = 'لا شيء' where id = 2" << int(AuditBreak::Kind::Changed) << qint64(2);
        QTest::newRow("time changed") << "update audit_log set at = at - 1 where id = 1" << int(AuditBreak::Kind::Changed) << qint64(1);
        QTest::newRow("middle removed") << "delete from audit_log where id = 2" << int(AuditBreak::Kind::Removed) << qint64(2);
        QTest::newRow("last removed") << "delete from audit_log where id = 3" << int(AuditBreak::Kind::Removed) << qint64(3);
        QTest::newRow("all removed") << "delete from audit_log" << int(AuditBreak::Kind::Removed) << qint64(1);
    }

    void aChangedOrRemovedEntryBreaksTheChain()
    {
        QFETCH(QString, tamper);
        QFETCH(int, kind);
        QFETCH(qint64, entry);
        s->engine.openShift(100);
        s->now += kMinute;
        s->engine.setSetting(QStringLiteral("allow_deferred"), QStringLiteral("0"));
        s->engine.closeShift({{"cash", 100}, {"card", 0}, {"transfer", 0}, {"other", 0}});
        QCOMPARE(s->count("audit_log"), 3);
        QVERIFY(!checkAuditTrail(s->db()));
        // The program itself can neither change nor remove an entry.
        QVERIFY_THROWS_EXCEPTION(DbError, s->db().run("update audit_log set after = '' where id = 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, s->db().run("delete from audit_log where id = 3"));

        s->db().exec("drop trigger audit_log_no_update; drop trigger audit_log_no_delete");
        s->db().run(tamper);
        QCOMPARE(checkAuditTrail(s->db()), (AuditBreak{AuditBreak::Kind(kind), entry}));
        // The books go on: the next entry is written, and the break stays found.
        s->engine.openShift(0);
        QCOMPARE(checkAuditTrail(s->db()), (AuditBreak{AuditBreak::Kind(kind), entry}));
    }

    // An entry changed with a hash made anew for it leaves the next one unmatched.
    void aRehashedEntryBreaksTheNext()
    {
        s->engine.openShift(100);
        s->engine.setSetting(QStringLiteral("allow_deferred"), QStringLiteral("0"));
        s->engine.setSetting(QStringLiteral("allow_deferred"), QStringLiteral("1"));
        s->db().exec("drop trigger audit_log_no_update");
        const Row first = *s->db().first("select * from audit_log where id = 1");
        const Row second = *s->db().first("select * from audit_log where id = 2");
        const AuditEntry forged{second.text(u"action"), second.text(u"subject_kind"), std::nullopt,
                                second.text(u"subject_text"), second.text(u"before"), QStringLiteral("مسموح")};
        s->db().run("update audit_log set after = ?, hash = ? where id = 2",
                    {forged.after, auditHash(first.text(u"hash"), 2, second.integer(u"at"), forged)});
        QCOMPARE(checkAuditTrail(s->db()), (AuditBreak{AuditBreak::Kind::Changed, 3}));
    }

    void pinLocksAfterFiveWrongTriesAcrossRestarts()
    {
        OwnerPin pin(s->engine);
        QVERIFY(!pin.isSet());
        QVERIFY(pin.allows(OwnerGuard::CancelPaid));
        QCOMPARE(code([&] { pin.setPin({}, QStringLiteral("12a4")); }), QStringLiteral("invalid_pin"));
        QCOMPARE(code([&] { pin.setPin({}, QStringLiteral("123")); }), QStringLiteral("invalid_pin"));
        const QString recovery = pin.setPin({}, QStringLiteral("٢٤٦٨")); // Arabic-Indic digits are the same PIN
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{4}-\\d{4}$")).match(recovery).hasMatch());
        // Neither the PIN nor the code is stored as typed.
        for (const Row &r : s->db().query("select value from settings where key like 'owner_pin%'")) {
            QVERIFY(!r.at(0).toString().contains(QStringLiteral("2468")));
            QVERIFY(!r.at(0).toString().contains(OwnerPin::digitsOf(recovery)));
        }
        // Whoever set it stays at the settings a while; then it is asked.
        QVERIFY(pin.allows(OwnerGuard::Settings));
        pin.lock();
        QVERIFY(!pin.allows(OwnerGuard::CancelPaid));
        QCOMPARE(code([&] { pin.require(OwnerGuard::Settings); }), QStringLiteral("pin_required"));

        for (int i = 0; i < 4; ++i)
            QCOMPARE(code([&] { pin.unlock(QStringLiteral("1111")); }), QStringLiteral("pin_wrong"));
        QCOMPARE(pin.triesLeft(), 1);
        QCOMPARE(code([&] { pin.unlock(QStringLiteral("1111")); }), QStringLiteral("pin_locked"));
        // A new start of the program: still locked, even for the right PIN.
        OwnerPin restarted(s->engine);
        QCOMPARE(restarted.lockedUntil(), s->now + OwnerPin::kLockMs);
        QCOMPARE(code([&] { restarted.unlock(QStringLiteral("2468")); }), QStringLiteral("pin_locked"));
        s->now += OwnerPin::kLockMs;
        restarted.unlock(QStringLiteral("2468"));
        QVERIFY(restarted.allows(OwnerGuard::CancelPaid));
        QCOMPARE(restarted.triesLeft(), OwnerPin::kMaxTries);
        // A step at the counter uses the grant up.
        restarted.require(OwnerGuard::CancelPaid);
        QCOMPARE(code([&] { restarted.require(OwnerGuard::CancelPaid); }), QStringLiteral("pin_required"));
        // The owner's screens keep it while used within two minutes of each other.
        restarted.unlock(QStringLiteral("2468"));
        s->now += OwnerPin::kGrantMs - 1;
        restarted.require(OwnerGuard::Settings);
        s->now += OwnerPin::kGrantMs - 1;
        restarted.require(OwnerGuard::Catalogue);
        s->now += OwnerPin::kGrantMs;
        QCOMPARE(code([&] { restarted.require(OwnerGuard::Settings); }), QStringLiteral("pin_required"));

        // A clock set back by a day does not hold a lock for a day.
        for (int i = 0; i < 5; ++i)
            code([&] { restarted.unlock(QStringLiteral("0000")); });
        s->now -= 86400000;
        QCOMPARE(restarted.lockedUntil(), s->now + OwnerPin::kLockMs);
    }

    void pinChangeRecoveryAndDiscountLimit()
    {
        OwnerPin pin(s->engine);
        const QString firstCode = pin.setPin({}, QStringLiteral("2468"));
        QCOMPARE(code([&] { pin.setPin(QStringLiteral("1357"), QStringLiteral("9999")); }), QStringLiteral("pin_wrong"));
        const QString secondCode = pin.setPin(QStringLiteral("2468"), QStringLiteral("9999"));
        pin.lock();
        // The first code was replaced; the second sets a new PIN and is replaced in turn.
        QCOMPARE(code([&] { pin.recover(firstCode, QStringLiteral("1234")); }), QStringLiteral("pin_wrong"));
        const QString thirdCode = pin.recover(secondCode, QStringLiteral("1234"));
        QVERIFY(thirdCode != secondCode);
        QCOMPARE(code([&] { pin.unlock(QStringLiteral("9999")); }), QStringLiteral("pin_wrong"));
        pin.unlock(QStringLiteral("1234"));

        // Discounts above the limit's share of the subtotal ask; up to it they do not.
        pin.setDiscountLimit(20);
        pin.lock();
        QVERIFY(!pin.guards(OwnerGuard::Discount, 2000, 10000));
        QVERIFY(pin.guards(OwnerGuard::Discount, 2001, 10000));
        QVERIFY(!pin.guards(OwnerGuard::Discount, 0, 0));
        QCOMPARE(code([&] { pin.setDiscountLimit(5); }), QStringLiteral("pin_required"));

        pin.removePin(QStringLiteral("1234"));
        QVERIFY(!pin.isSet());
        QVERIFY(pin.allows(OwnerGuard::AuditTrail));
        QCOMPARE(s->count("audit_log", "action = 'pin_changed'"), 5); // set, changed, recovered, limit, removed
    }
};

QTEST_GUILESS_MAIN(TestOwnerControls)
#include "test_owner_controls.moc"
