#pragma once
// The on-screen invoice of one order: the same facts, labels and conditions as
// the printed ones (invoiceContent), laid out by InvoiceView.qml. Read afresh on
// every notification, so payments and the customer's credit are those of now.
// On an order's page it shows the page's own read of the order (`page`) instead
// of reading it a second time.
// CodeSymbol paints the order's Code 128 barcode or tax QR.

#include "orders/order_detail_screen.h"
#include "printing/barcode.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class InvoiceCard : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // An order id as QML holds it (ids stay far below 2^31).
    Q_PROPERTY(int orderId READ orderIdForQml WRITE setOrderId NOTIFY orderIdChanged)
    // The page whose order is shown, or null to read the order of `orderId`.
    Q_PROPERTY(OrderDetailScreen *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString laundryName READ laundryName NOTIFY changed)
    Q_PROPERTY(QStringList shopLines READ shopLines NOTIFY changed)
    Q_PROPERTY(bool taxShown READ taxShown NOTIFY changed)
    Q_PROPERTY(QString sellerName READ sellerName NOTIFY changed)
    Q_PROPERTY(QString vatLine READ vatLine NOTIFY changed)
    Q_PROPERTY(QString sellerAddress READ sellerAddress NOTIFY changed)
    Q_PROPERTY(QString taxTitle READ taxTitle NOTIFY changed)
    Q_PROPERTY(QString noteReference READ noteReference NOTIFY changed)
    // Roles label, value, bold: number, date, customer, phone.
    Q_PROPERTY(RecordListModel *heading READ heading CONSTANT)
    // Roles key, kind ("header", "line" or "sum"), icon, label, value.
    Q_PROPERTY(RecordListModel *sections READ sections CONSTANT)
    Q_PROPERTY(QString special READ special NOTIFY changed)
    // Roles label, value, bold, large.
    Q_PROPERTY(RecordListModel *totals READ totals CONSTANT)
    Q_PROPERTY(bool statusShown READ statusShown NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusValue READ statusValue NOTIFY changed)
    // The amount still due (red), rather than "مدفوعة" (green).
    Q_PROPERTY(bool statusDue READ statusDue NOTIFY changed)
    // Roles label, value, bold.
    Q_PROPERTY(RecordListModel *subscription READ subscription CONSTANT)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool codeQr READ codeQr NOTIFY changed)
    Q_PROPERTY(QString codePayload READ codePayload NOTIFY changed)
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    qint64 orderId() const { return orderId_; }
    int orderIdForQml() const { return int(orderId_); }
    void setOrderId(qint64 id);
    OrderDetailScreen *page() const { return page_; }
    void setPage(OrderDetailScreen *page);
    bool exists() const { return exists_; }
    QString laundryName() const { return laundryName_; }
    QStringList shopLines() const { return shopLines_; }
    bool taxShown() const { return taxShown_; }
    QString sellerName() const { return sellerName_; }
    QString vatLine() const { return vatLine_; }
    QString sellerAddress() const { return sellerAddress_; }
    QString taxTitle() const { return taxTitle_; }
    QString noteReference() const { return noteReference_; }
    RecordListModel *heading() { return &heading_; }
    RecordListModel *sections() { return &sections_; }
    QString special() const { return special_; }
    RecordListModel *totals() { return &totals_; }
    bool statusShown() const { return statusShown_; }
    QString statusLabel() const { return statusLabel_; }
    QString statusValue() const { return statusValue_; }
    bool statusDue() const { return statusDue_; }
    RecordListModel *subscription() { return &subscription_; }
    QString notes() const { return notes_; }
    bool codeQr() const { return codeQr_; }
    QString codePayload() const { return codePayload_; }
    QString codeText() const { return codeText_; }
    QString footer() const { return footer_; }

Q_SIGNALS:
    void orderIdChanged();
    void pageChanged();

protected:
    void refresh() override;

private:
    void show(const std::optional<OrderDetail> &order, Engine &engine);
    void showPage();

    qint64 orderId_ = 0;
    QPointer<OrderDetailScreen> page_;
    QMetaObject::Connection pageRead_;
    bool exists_ = false;
    QString laundryName_;
    QStringList shopLines_;
    bool taxShown_ = false;
    QString sellerName_, vatLine_, sellerAddress_, taxTitle_, noteReference_;
    QString special_;
    bool statusShown_ = false;
    QString statusLabel_, statusValue_;
    bool statusDue_ = false;
    QString notes_;
    bool codeQr_ = false;
    QString codePayload_, codeText_, footer_;
    RecordListModel heading_{{"label", "value", "bold"}, this};
    RecordListModel sections_{{"key", "kind", "icon", "label", "value"}, this};
    RecordListModel totals_{{"label", "value", "bold", "large"}, this};
    RecordListModel subscription_{{"label", "value", "bold"}, this};
};

// The order's code as the invoice shows it: bars or modules filling the item, black.
class CodeSymbol : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY symbolChanged)
    Q_PROPERTY(bool qr READ qr WRITE setQr NOTIFY symbolChanged)

public:
    explicit CodeSymbol(QQuickItem *parent = nullptr);
    QString payload() const { return payload_; }
    void setPayload(const QString &payload);
    bool qr() const { return qr_; }
    void setQr(bool qr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void symbolChanged();

private:
    void changedSymbol();
    QString payload_;
    bool qr_ = false;
    bool encoded_ = false;
    Symbol symbol_;
};
