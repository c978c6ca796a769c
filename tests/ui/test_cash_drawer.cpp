// The owner's controls in the real window: a day at the drawer from its opening
// to its closing with a counted difference, a paid order cancelled with the
// owner's PIN, a scan under the PIN dialog, the audit trail, and the settings
// behind their lock.

#include "common/feedback.h"
#include "counter/invoice_printer.h"
#include "domain/owner_pin.h"
#include "domain/repository.h"
#include "owner/owner_pin_forms.h"
#include "printing/shift_report.h"
#include "shell/run_cashier.h"
#include "support/app_fixture.h"
#include "support/reader_keys.h"
#include "support/shop.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

const QString kPin = QStringLiteral("4826");

// The rows of a laid-out report, label and value as printed.
QList<QPair<QString, QString>> printedRows(const ReceiptLayout &layout)
{
    QList<QPair<QString, QString>> rows;
    for (const ReceiptItem &item : layout.items)
        if (item.kind == ReceiptItem::Kind::Row)
            rows << qMakePair(plain(item.text.text()).trimmed(), plain(item.value.text()));
    return rows;
}

} // namespace

class TestCashDrawer : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;
    QList<PrintableInvoice> printed;

    void enterPin(const QString &pin)
    {
        QObject *dialog = w.openedDialog(QStringLiteral("ownerPinDialog"));
        QVERIFY2(dialog, "the PIN dialog did not open");
        w.retype(w.find(QStringLiteral("ownerPinField"), dialog), pin);
        w.tap(QStringLiteral("ownerPinSave"), dialog);
    }
    // A tap on a control of a page that may still be settling (a page just
    // arrived, its card laid out again on its first read), tried again until
    // it did what it is for: on a loaded machine the first tap can land where
    // the control stood a frame before.
    void tapUntil(const QString &name, QObject *under, const std::function<bool()> &done)
    {
        for (int tries = 0; tries < 5 && !done(); ++tries) {
            w.tap(name, under);
            (void)QTest::qWaitFor(done, 1000); // checked by the loop and after it
        }
        QVERIFY2(done(), qPrintable(name));
    }
    bool asked(int before) const { return w.feedback.ownerTicket() != before; }
    bool dialogOpen(const QString &name) const
    {
        QObject *dialog = w.find(name);
        return dialog && dialog->property("opened").toBool();
    }

    // A dialog gone, its fade and its dimming included, so the next tap reaches the page.
    void waitClosed(const QString &name)
    {
        QObject *dialog = w.find(name);
        QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
    }
    QStringList reportValues(QQuickItem *under)
    {
        QStringList out;
        for (QQuickItem *line : WindowFixture::shownItems(under, QStringLiteral("reportLine")))
            if (line->property("kind").toString() != QLatin1String("section"))
                out << plain(line->property("label").toString()) + QLatin1Char('=') + plain(line->property("value").toString());
        return out;
    }

private Q_SLOTS:
    // The PIN's settings form without a window: the two entries must agree, the
    // recovery code is given once, a wrong current PIN says the tries left, and
    // the code replaces a forgotten PIN.
    void pinSettingsForm()
    {
        AppFixture shop;
        OwnerPinSettingsForm form;
        form.setState(&shop.state);
        QVERIFY(!form.pinSet());
        form.begin();
        QVERIFY(!form.setPin({}, QStringLiteral("1234"), QStringLiteral("1243")));
        QCOMPARE(form.errorText(), QStringLiteral("الرمزان غير متطابقين"));
        QVERIFY(form.setPin({}, QStringLiteral("1234"), QStringLiteral("١٢٣٤")));
        const QString code = form.recoveryCode();
        QCOMPARE(code.size(), 14);
        QVERIFY(form.pinSet());
        form.begin();
        QVERIFY(form.recoveryCode().isEmpty());
        shop.state.owner().lock();
        QVERIFY(!form.setPin(QStringLiteral("9999"), QStringLiteral("5678"), QStringLiteral("5678")));
        QCOMPARE(form.errorText(), QStringLiteral("رمز المالك غير صحيح — بقيت 4 محاولات"));
        form.begin();
        QVERIFY(form.recover(code, QStringLiteral("5678"), QStringLiteral("5678")));
        QVERIFY(form.recoveryCode() != code);
        shop.state.owner().lock();
        shop.state.owner().unlock(QStringLiteral("5678"));
    }

    void initTestCase()
    {
        configureApplication();
        app.markSetUp();
        app.state.owner().setPin({}, kPin);
        app.state.owner().lock();
        setInvoicePrintHandler([this](const PrintableInvoice &page) {
            printed << page;
            return true;
        });
        QVERIFY(w.open(app.state));
        QTRY_VERIFY(w.find(QStringLiteral("navigation")));
    }
    void cleanupTestCase()
    {
        setInvoicePrintHandler({});
        w.close();
    }

    // Opening with 100, two paid orders, one cancelled with the PIN (a wrong try
    // first), the X report, then the close with 5 riyals short, which asks for the
    // PIN again and prints the Z report.
    void dayAtTheDrawer()
    {
        app.now += 60000; // after the PIN was set: not an action of this shift
        QQuickItem *drawer = w.showPage(6);
        QVERIFY(drawer);
        QCOMPARE(w.textOf(drawer, QStringLiteral("drawerHeadline")), QStringLiteral("الصندوق مغلق"));
        tapUntil(QStringLiteral("openShift"), drawer, [&] { return dialogOpen(QStringLiteral("openShiftDialog")); });
        QObject *opening = w.openedDialog(QStringLiteral("openShiftDialog"));
        QVERIFY2(opening, "open");
        QVERIFY(opening);
        w.type(w.find(QStringLiteral("openShiftAmount"), opening), QStringLiteral("١٠٠")); // Arabic digits
        w.tap(QStringLiteral("openShiftSave"), opening);
        QTRY_COMPARE(plain(w.feedback.snackText()), QStringLiteral("فُتح الصندوق رقم 1"));
        QTRY_VERIFY(w.textOf(drawer, QStringLiteral("drawerHeadline")).startsWith(QStringLiteral("الصندوق مفتوح منذ")));

        const qint64 kept = app.engine()
                                .createOrder({.lines = {{testshop::itemId(app.db(), QStringLiteral("ثوب")), "wash_iron", 5}},
                                              .payNow = true})
                                .orderId; // 20 cash
        const qint64 cancelled = app.engine()
                                     .createOrder({.lines = {{testshop::itemId(app.db(), QStringLiteral("ثوب")), "wash_iron", 3}},
                                                   .payNow = true})
                                     .orderId; // 12 cash, paid back
        app.engine().scanOrder(app.scanToken(cancelled));
        app.state.notify();

        // The cancellation asks for the PIN: a wrong one is refused with the tries left.
        QQuickItem *orderPage = w.openOrderPage(cancelled);
        QVERIFY(orderPage);
        const int before = w.feedback.ownerTicket();
        tapUntil(QStringLiteral("cancelReady"), orderPage, [&] { return asked(before); });
        QObject *pinDialog = w.openedDialog(QStringLiteral("ownerPinDialog"));
        QVERIFY(pinDialog);
        QCOMPARE(plain(w.find(QStringLiteral("ownerPinReason"), pinDialog)->property("text").toString()),
                 QStringLiteral("إلغاء طلب عليه مدفوعات يحتاج رمز المالك."));
        // Enter on the empty field costs no try; a wrong PIN does.
        w.tap(QStringLiteral("ownerPinSave"), pinDialog);
        QTRY_COMPARE(plain(w.find(QStringLiteral("ownerPinError"), pinDialog)->property("text").toString()),
                     QStringLiteral("أدخل رمز المالك"));
        enterPin(QStringLiteral("1111"));
        QTRY_COMPARE(plain(w.find(QStringLiteral("ownerPinError"), pinDialog)->property("text").toString()),
                     QStringLiteral("رمز المالك غير صحيح — بقيت 4 محاولات"));
        QVERIFY(!w.feedback.confirmOpen());
        enterPin(kPin);
        QTRY_VERIFY(w.feedback.confirmOpen());
        w.answer(true);
        waitClosed(QStringLiteral("confirmDialog"));
        waitClosed(QStringLiteral("ownerPinDialog"));
        QTRY_COMPARE(app.state.repo().orderDetail(cancelled)->row.status, QStringLiteral("cancelled"));
        QCOMPARE(app.count(QStringLiteral("payments"), QStringLiteral("kind = 'refund' and method = 'cash' and amount = 1200")), 1);
        // The grant went with that step: the next one asks again.
        QVERIFY(!app.state.owner().allows(OwnerGuard::CancelPaid));
        w.tap(QStringLiteral("backButton"), orderPage);
        QTRY_VERIFY(!w.find(QStringLiteral("orderDetail")));

        // The X report, live on the page and printed.
        drawer = w.showPage(6);
        QTRY_VERIFY(reportValues(drawer).contains(QStringLiteral("المتوقع — نقداً=120 ر.س")));
        QVERIFY(reportValues(drawer).contains(QStringLiteral("طلبات ملغاة (1)=12 ر.س")));
        QVERIFY(reportValues(drawer).contains(QStringLiteral("المسترد=-12 ر.س")));
        printed.clear();
        tapUntil(QStringLiteral("printX"), drawer, [&] { return !printed.isEmpty(); });
        QTRY_COMPARE(printed.size(), 1);
        QCOMPARE(printed.first().jobName, QStringLiteral("shift-1"));

        // A closing begun and cancelled leaves nothing typed for the next.
        tapUntil(QStringLiteral("closeShift"), drawer, [&] { return dialogOpen(QStringLiteral("closeShiftDialog")); });
        QObject *closing = w.openedDialog(QStringLiteral("closeShiftDialog"));
        QVERIFY2(closing, "close");
        w.type(w.find(QStringLiteral("count_cash"), closing), QStringLiteral("99"));
        w.tap(QStringLiteral("closeShiftCancel"), closing);
        waitClosed(QStringLiteral("closeShiftDialog"));

        // The close: 115 counted in cash against 120 expected.
        tapUntil(QStringLiteral("closeShift"), drawer, [&] { return dialogOpen(QStringLiteral("closeShiftDialog")); });
        closing = w.openedDialog(QStringLiteral("closeShiftDialog"));
        QVERIFY2(closing, "close");
        QCOMPARE(w.find(QStringLiteral("count_cash"), closing)->property("text").toString(), QString());
        QVERIFY(closing);
        for (const char *method : {"card", "transfer", "other"})
            w.type(w.find(QStringLiteral("count_") + QLatin1String(method), closing), QStringLiteral("0"));
        w.type(w.find(QStringLiteral("count_cash"), closing), QStringLiteral("115"));
        printed.clear();
        w.tap(QStringLiteral("closeShiftSave"), closing);
        enterPin(kPin);
        QObject *reportDialog = w.openedDialog(QStringLiteral("shiftReportDialog"));
        QVERIFY2(reportDialog, "report");
        QVERIFY(reportDialog);
        QTRY_COMPARE(printed.size(), 1);
        QCOMPARE(app.count(QStringLiteral("shifts"), QStringLiteral("closed_at is not null")), 1);

        // What was printed is the stored Z report's layout, with its figures.
        const ShiftReport z = *app.state.repo().shiftReport(1);
        const ReceiptLayout layout = layoutReport(shiftReportDocument(z, app.now), false);
        QCOMPARE(printed.first().image, receiptImage(layout));
        const auto rows = printedRows(layout);
        for (const auto &expected : QList<QPair<QString, QString>>{{"طلبات جديدة (2)", "32 ر.س"},
                                                                   {"طلبات ملغاة (1)", "12 ر.س"},
                                                                   {"إجمالي المقبوضات", "32 ر.س"},
                                                                   {"إجمالي المسترد", "12 ر.س"},
                                                                   {"مبلغ الافتتاح", "100 ر.س"},
                                                                   {"المتوقع — نقداً", "120 ر.س"},
                                                                   {"المعدود — نقداً", "115 ر.س"},
                                                                   {"الفرق — نقداً", "-5 ر.س"},
                                                                   {"الفرق الإجمالي", "-5 ر.س"},
                                                                   {"العمليات الحساسة", "2"}})
            QVERIFY2(rows.contains(expected), qPrintable(expected.first));
        QVERIFY(app.state.repo().orderDetail(kept));

        QMetaObject::invokeMethod(reportDialog, "close");
        QTRY_COMPARE(w.textOf(drawer, QStringLiteral("drawerHeadline")), QStringLiteral("الصندوق مغلق"));
        const QList<QQuickItem *> closings = WindowFixture::shownItems(drawer, QStringLiteral("closingRow"));
        QCOMPARE(closings.size(), 1);
        QCOMPARE(plain(closings.first()->property("differenceText").toString()), QStringLiteral("فرق -5 ر.س"));
    }

    // A scan under the PIN dialog closes it and leaves the guarded step undone;
    // the scan itself goes on as ever.
    void scanUnderThePinDialog()
    {
        w.feedback.hideSnack(); // the closing's message, over the bottom of the window
        const qint64 ready = app.thobeOrder(std::nullopt, 1);
        app.engine().scanOrder(app.scanToken(ready));
        const qint64 waiting = app.thobeOrder(std::nullopt, 2);
        app.state.notify();
        QQuickItem *orderPage = w.openOrderPage(ready);
        QVERIFY(orderPage);
        const int before = w.feedback.ownerTicket();
        tapUntil(QStringLiteral("undoReady"), orderPage, [&] { return asked(before); });
        QCOMPARE(w.feedback.ownerTicket(), before + 1);
        QVERIFY(w.openedDialog(QStringLiteral("ownerPinDialog")));
        app.monotonic += 4000000; // the reader comes later than anything typed before
        readerkeys::send(w.window, readerkeys::keysFor(app.scanToken(waiting), readerkeys::Layout::Us, false, true),
                         app.monotonic);
        QTRY_COMPARE(app.state.repo().orderDetail(waiting)->row.status, QStringLiteral("ready"));
        QTRY_VERIFY(!w.find(QStringLiteral("ownerPinDialog"))->property("visible").toBool());
        QCOMPARE(app.state.repo().orderDetail(ready)->row.status, QStringLiteral("ready"));
        QVERIFY(!app.state.owner().allows(OwnerGuard::UndoReady));
        w.tap(QStringLiteral("backButton"), orderPage);
        QTRY_VERIFY(!w.find(QStringLiteral("orderDetail")));
    }

    // The trail asks for the PIN, lists the day newest first, opens an order.
    void auditTrailBehindThePin()
    {
        w.feedback.hideSnack();
        QQuickItem *drawer = w.showPage(6);
        const int before = w.feedback.ownerTicket();
        tapUntil(QStringLiteral("auditButton"), drawer, [&] { return asked(before); });
        enterPin(kPin);
        waitClosed(QStringLiteral("ownerPinDialog"));
        QQuickItem *trail = nullptr;
        QTRY_VERIFY((trail = w.find<QQuickItem>(QStringLiteral("auditPage"))) && trail->isVisible());
        QTRY_VERIFY(!WindowFixture::shownItems(trail, QStringLiteral("auditRow")).isEmpty());
        QStringList actions;
        for (QQuickItem *row : WindowFixture::shownItems(trail, QStringLiteral("auditRow")))
            actions << row->property("actionLabel").toString();
        QCOMPARE(actions, (QStringList{"إغلاق الصندوق", "إلغاء طلب", "فتح الصندوق", "تغيير رمز المالك"}));
        w.tap(WindowFixture::shownItems(trail, QStringLiteral("auditRow")).at(1));
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("orderDetail")));
        // Leaving the trail ended the grant.
        QTRY_VERIFY(!app.state.owner().allows(OwnerGuard::AuditTrail));
        w.tap(QStringLiteral("backButton"), w.find(QStringLiteral("orderDetail")));
        QTRY_VERIFY(!w.find(QStringLiteral("orderDetail")));
        w.tap(QStringLiteral("backButton"), trail);
        QTRY_VERIFY(!w.find(QStringLiteral("auditPage")));
    }

    // In a narrow window the settings wait behind their lock, the paper stays
    // open to everyone, and the PIN opens the tabs until the page is left.
    void settingsBehindTheLock()
    {
        w.resize(800, 900);
        QQuickItem *settings = w.showPage(8);
        QVERIFY(settings);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("settingsLocked"), settings)->isVisible());
        tapUntil(QStringLiteral("lockedPaperA4"), settings, [&] { return app.engine().setting(SettingKey::paper) == Paper::a4; });
        QTRY_COMPARE(app.engine().setting(SettingKey::paper), Paper::a4);
        const int before = w.feedback.ownerTicket();
        tapUntil(QStringLiteral("settingsUnlock"), settings, [&] { return asked(before); });
        enterPin(kPin);
        waitClosed(QStringLiteral("ownerPinDialog"));
        QTRY_VERIFY(!w.find<QQuickItem>(QStringLiteral("settingsLocked"), settings)->isVisible());
        w.showPage(0);
        QVERIFY(!app.state.owner().allows(OwnerGuard::Settings));
        settings = w.showPage(8);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("settingsLocked"), settings)->isVisible());
        w.resize(1280, 800);
    }
};

QTEST_MAIN(TestCashDrawer)
#include "test_cash_drawer.moc"
