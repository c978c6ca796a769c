#pragma once
// The new order screen's backend: the catalogue as the counter shows it (service
// types, category chips, the item grid), the cart with its lines and totals, the
// customer, credit, payment, discount, notes and special options, and the order's
// creation. The catalogue and the shop's settings are read on every notification
// of the state; a tap only recomputes from what was read, without the database.
// Every figure shown is computed from the catalogue; the engine prices and checks
// the order again when it is created.

#include "domain/cart.h"
#include "domain/models.h"
#include "domain/service_options.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "vocabulary/settings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Whether the item is listed in the grid for `type`, the category and the search.
bool itemShown(const ItemView &item, const QString &type, qint64 category, const QString &search);

class NewOrderScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentType READ currentType NOTIFY changed)
    // Roles code, label, glyph (its icon), count (pieces of that type in the cart), selected.
    Q_PROPERTY(RecordListModel *types READ types CONSTANT)
    // Roles categoryId (0 for "الكل"), name, selected.
    Q_PROPERTY(RecordListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    // Roles itemId, name, picture, priceText, quantity, badge.
    Q_PROPERTY(RecordListModel *items READ items CONSTANT)
    Q_PROPERTY(QString emptyGridText READ emptyGridText NOTIFY changed)
    // Roles key ("<item>|<type>", or "|<type>" for a group's header), header,
    // icon, title, detail, quantityText, amountText, itemId, type.
    Q_PROPERTY(RecordListModel *cartLines READ cartLines CONSTANT)
    Q_PROPERTY(int pieces READ pieces NOTIFY changed)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY changed)
    Q_PROPERTY(bool discountShown READ discountShown NOTIFY changed)
    Q_PROPERTY(QString discountAmountText READ discountAmountText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool creditShown READ creditShown NOTIFY changed)
    Q_PROPERTY(QString creditText READ creditText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    // The chosen customer's record (customerRecord keys), or null.
    Q_PROPERTY(QVariant customer READ customer NOTIFY changed)
    Q_PROPERTY(bool walkIn READ walkIn NOTIFY changed)
    Q_PROPERTY(bool useCredit READ useCredit NOTIFY changed)
    Q_PROPERTY(bool creditSwitchShown READ creditSwitchShown NOTIFY changed)
    Q_PROPERTY(QString creditSwitchText READ creditSwitchText NOTIFY changed)
    Q_PROPERTY(bool paidNow READ paidNow NOTIFY changed)
    Q_PROPERTY(QString paymentMethod READ paymentMethod NOTIFY changed)
    // Roles code, label, selected.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(bool paymentShown READ paymentShown NOTIFY changed)
    Q_PROPERTY(QString paidSubtitle READ paidSubtitle NOTIFY changed)
    // What is left once paid now: nothing.
    Q_PROPERTY(QString paidRestText READ paidRestText CONSTANT)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    // "المبلغ غير صحيح" while the typed discount is not an amount, else what
    // createOrder would refuse in the figures ("الخصم أكبر من مجموع الطلب", "الكمية
    // غير صحيحة"); nothing otherwise.
    Q_PROPERTY(QString discountError READ discountError NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString specialSummary READ specialSummary NOTIFY changed)
    // Roles group, title, options (a list of {option, label, selected}).
    Q_PROPERTY(RecordListModel *specialGroups READ specialGroups CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    QString currentType() const { return currentType_; }
    RecordListModel *types() { return &types_; }
    RecordListModel *categories() { return &categories_; }
    QString searchText() const { return search_; }
    RecordListModel *items() { return &grid_; }
    QString emptyGridText() const;
    RecordListModel *cartLines() { return &cartLines_; }
    int pieces() const { return int(qMin<qint64>(cart_.pieces(), INT_MAX)); }
    QString barTitle() const;
    QString subtotalText() const;
    bool discountShown() const { return totals_.discount > 0; }
    QString discountAmountText() const;
    QString totalText() const;
    bool creditShown() const { return totals_.credit > 0; }
    QString creditText() const;
    QString remainingText() const;
    QVariant customer() const { return customer_.isEmpty() ? QVariant() : QVariant(customer_); }
    bool walkIn() const { return walkIn_; }
    bool useCredit() const { return useCredit_; }
    bool creditSwitchShown() const { return customerCredit() >= 1; }
    QString creditSwitchText() const;
    bool paidNow() const { return paidNow_; }
    QString paymentMethod() const { return payMethod_; }
    RecordListModel *methods() { return &methods_; }
    bool paymentShown() const { return !cart_.isEmpty() && totals_.remaining > 0; }
    QString paidSubtitle() const;
    QString paidRestText() const;
    QString createLabel() const;
    // Some entry of the cart can be ordered; unavailable ones are left out.
    bool canCreate() const;
    QString discountText() const { return discountText_; }
    QString discountError() const;
    QString notes() const { return notes_; }
    QString specialSummary() const { return specialText(special_); }
    RecordListModel *specialGroups() { return &specialGroups_; }

    const Cart &cart() const { return cart_; }
    const OrderFigures &totals() const { return totals_; }

    Q_INVOKABLE void chooseType(const QString &code);
    Q_INVOKABLE void chooseCategory(qint64 categoryId);
    Q_INVOKABLE void setSearch(const QString &text);
    // A tap on a tile: one piece (or metre) more under the current type.
    Q_INVOKABLE void addItem(qint64 itemId);
    // The tile's remove button: one less under the current type.
    Q_INVOKABLE void takeItem(qint64 itemId);
    // A cart line's plus and minus, on that line's own type.
    Q_INVOKABLE void changeLine(qint64 itemId, const QString &type, int delta);
    Q_INVOKABLE void pickCustomer(const QVariantMap &customer);
    Q_INVOKABLE void chooseWalkIn();
    Q_INVOKABLE void clearCustomer();
    Q_INVOKABLE void setUseCredit(bool on);
    Q_INVOKABLE void setPaidNow(bool on);
    Q_INVOKABLE void choosePayment(const QString &code);
    Q_INVOKABLE void setDiscountText(const QString &text);
    Q_INVOKABLE void setNotes(const QString &text);
    // Chooses `option` for `group`; choosing the chosen one again clears the group.
    Q_INVOKABLE void chooseSpecial(const QString &group, const QString &option);
    // Creates the order; on success the cart and its inputs are emptied (the type,
    // payment method, category and search stay) and `created` is emitted; on a
    // refusal `failed` carries the Arabic text and everything stays.
    Q_INVOKABLE void create();
    // What the owner's PIN dialog says before creating: a discount above the
    // owner's limit asks when a PIN is set; "" when nothing is asked.
    Q_INVOKABLE QString ownerReasonForCreate();

Q_SIGNALS:
    void created(qint64 orderId);

protected:
    void refresh() override;

private:
    // A discount typed that is not an amount: it stops the order.
    bool discountUnreadable() const;
    qint64 customerCredit() const;
    // Recomputes what the cart and the choices show, then emits changed.
    void update();
    void fixChoices();
    void showTypes();
    void showCategories();
    void showGrid();
    void showCart();
    void showMethods();
    void showSpecial();

    // Read on each notification.
    QList<ItemView> active_;
    QHash<qint64, ItemView> index_;
    // Every item, stopped ones too, by id: the names of unavailable cart lines.
    // Empty when the catalogue could not be read, which shows no lines at all.
    QHash<qint64, ItemView> known_;
    QList<CategoryView> allCategories_;
    QSet<QString> disabled_;
    LabelTable enabledMethods_;
    QStringList available_;

    QString currentType_;
    bool typeRead_ = false;
    qint64 category_ = 0;
    QString search_;
    Cart cart_;
    QVariantMap customer_;
    bool walkIn_ = false;
    bool useCredit_ = false;
    bool paidNow_ = false;
    QString payMethod_ = PayMethod::cash;
    QString discountText_;
    QString notes_;
    SpecialOptions special_;
    OrderFigures totals_;

    RecordListModel types_{{"code", "label", "glyph", "count", "selected"}, this};
    RecordListModel categories_{{"categoryId", "name", "selected"}, this};
    RecordListModel grid_{{"itemId", "name", "picture", "priceText", "quantity", "badge"}, this};
    RecordListModel cartLines_{
        {"key", "header", "icon", "title", "detail", "quantityText", "amountText", "itemId", "type", "available"}, this};
    RecordListModel methods_{{"code", "label", "selected"}, this};
    RecordListModel specialGroups_{{"group", "title", "options"}, this};
};
