/*
 * Holds the order being taken at the counter, turns it into the rows and texts the page shows, and
 * finally into a draft for the engine. refresh() reads catalogue and settings from the state and
 * rebuilds the lists; the clerk's choices go into members and mostly through update(), which
 * rebuilds from what was last read. showCart() also computes totals_, which the texts and the
 * owner's check use, so it must run after a change to cart, discount, customer or credit. create()
 * runs inside submit() and empties the counter once the order is made.
 */
#include "counter/new_order_screen.h"

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/item_pictures.h"
#include "vocabulary/vocabulary.h"

#include <QtNumeric>

#include <limits>

namespace {

constexpr qint64 kLargestAmount = std::numeric_limits<qint64>::max();

QString metres(const ItemView *item) { return item && item->perMeter ? QStringLiteral(" م") : QString(); }

} // namespace

// An item shows only when it has a price for the type. Category 0 stands for all, and a search of
// blanks leaves every name in.
bool itemShown(const ItemView &item, const QString &type, qint64 category, const QString &search)
{
    if (!item.prices.contains(type))
        return false;
    if (category != 0 && item.categoryId != category)
        return false;
    const QString needle = search.trimmed();
    return needle.isEmpty() || item.name.contains(needle);
}

// ---- reading

void NewOrderScreen::refresh()
{
    AppState &app = *state();
    Repository &repo = app.repo();
    Engine &engine = app.engine();
    const SettingReader settings = [&engine](const QString &key) { return engine.setting(key); };

    // Each read has its own guard(), so one that fails leaves an empty list and the others still
    // load.
    const QList<ItemView> all = guard([&] { return repo.items(false); });
    active_.clear();
    index_.clear();
    known_.clear();
    for (const ItemView &item : all) {
        // known_ keeps stopped items too, so a cart line can still be named after its item was
        // stopped; index_ holds the active ones alone.
        known_.insert(item.id, item);
        if (item.active) {
            active_.append(item);
            index_.insert(item.id, item);
        }
    }
    allCategories_ = guard([&] { return repo.categories(); });
    disabled_ = guard([&] { return disabledServices(settings); });
    enabledMethods_ = guard([&] { return enabledMethods(settings); });
    // Once only: later refreshes keep the type the clerk is working with instead of reading the
    // setting again.
    if (!typeRead_) {
        // The type chosen last, as stored; a type that cannot be offered now is
        // corrected below without touching the setting.
        typeRead_ = true;
        currentType_ = guard([&] { return lastServiceType(settings); }, ServiceType::washIron);
    }
    // Needs active_, disabled_ and enabledMethods_ from above, and must precede the rows, which
    // mark the chosen type and method.
    fixChoices();
    showTypes();
    showCategories();
    showGrid();
    showCart();
    showMethods();
    showSpecial();
}

void NewOrderScreen::fixChoices()
{
    available_ = availableTypes(active_, disabled_);
    if (!available_.isEmpty() && !available_.contains(currentType_))
        currentType_ = available_.first();
    payMethod_ = codeOrFirst(enabledMethods_, payMethod_);
}

void NewOrderScreen::update()
{
    // Any change to what is on the counter is the next order: it may be created.
    openForm();
    showTypes();
    showGrid();
    showCart();
    showMethods();
    showSpecial();
    Q_EMIT changed();
}

void NewOrderScreen::showTypes()
{
    QList<RecordListModel::Row> rows;
    for (const QString &code : std::as_const(available_))
        rows.append({code, labelOf(serviceTypeLabels(), code), iconOf(serviceTypeLabels(), code), qMin<qint64>(cart_.pieces(code), INT_MAX),
                     code == currentType_});
    types_.replace(rows);
}

void NewOrderScreen::showCategories()
{
    QList<RecordListModel::Row> rows{{qint64(0), QStringLiteral("الكل"), category_ == 0}};
    for (const CategoryView &c : std::as_const(allCategories_)) {
        // Used means that some active item belongs to it, whatever the chosen type or search, so
        // the categories stay put while the clerk switches types.
        const bool used = std::any_of(active_.cbegin(), active_.cend(),
                                      [&](const ItemView &item) { return item.categoryId == c.id; });
        if (used)
            rows.append({c.id, c.name, category_ == c.id});
    }
    categories_.replace(rows);
}

void NewOrderScreen::showGrid()
{
    QList<RecordListModel::Row> rows;
    for (const ItemView &item : std::as_const(active_)) {
        if (!itemShown(item, currentType_, category_, search_))
            continue;
        const qint64 qty = cart_.quantity(item.id, currentType_);
        QString price = money(item.prices.value(currentType_));
        if (item.perMeter)
            price += QStringLiteral(" / متر");
        rows.append({item.id, item.name, assetForItem(item.imagePath), keepWrittenOrder(price),
                     qMin<qint64>(qty, INT_MAX), qty > 0 ? QString::number(qty) + metres(&item) : QString()});
    }
    grid_.replace(rows);
}

void NewOrderScreen::showCart()
{
    // An unreadable discount counts as 0 here; discountUnreadable() is what stops the order.
    // Credit counts only with a customer.
    totals_ = cartFigures(cart_, index_, parseMoney(discountText_).value_or(0), customerCredit(),
                          useCredit_ && !customer_.isEmpty(), disabled_);
    QList<RecordListModel::Row> rows;
    for (const CodeLabel &type : serviceTypeLabels()) {
        QList<RecordListModel::Row> lines;
        qint64 groupTotal = 0;
        for (const CartEntry &e : cart_.entries()) {
            if (e.type != type.code)
                continue;
            // The cart tells the same item apart by type, so the key needs both: item 12 gives
            // "12|" and the type code. The group's header has "|" and the code, which no line key
            // can equal because a line starts with its number.
            const QString key = QString::number(e.itemId) + QLatin1Char('|') + e.type;
            if (!entryAvailable(e, index_, disabled_)) {
                // Stopped, no longer priced for the type, or the type switched off
                // since it was tapped: shown so the clerk can take it out, counted
                // nowhere and never sent. Nothing shows while the catalogue is unread.
                const auto known = known_.constFind(e.itemId);
                if (known == known_.cend())
                    continue;
                lines.append({key, false, QString(), known->name, QStringLiteral("غير متاح الآن"),
                              QString::number(e.qty) + metres(&*known), QString(), e.itemId, e.type, false});
                continue;
            }
            const auto item = index_.constFind(e.itemId);
            const qint64 unit = item->prices.value(e.type, 0);
            // Past the largest amount the cart's figures refuse the order; the
            // line and its group show the largest amount meanwhile.
            const qint64 amount = lineAmount(e.qty, unit).value_or(kLargestAmount);
            // qAddOverflow() leaves a wrapped sum behind when it reports overflow, so the total is
            // set to the largest amount. In the normal case 3 at 500 and 2 at 250 give 1500 + 500
            // = 2000.
            if (qAddOverflow(groupTotal, amount, &groupTotal))
                groupTotal = kLargestAmount;
            const QString qty = QString::number(e.qty) + metres(&*item);
            QString detail = money(unit);
            if (item->perMeter)
                detail += QStringLiteral(" / متر");
            detail += QStringLiteral(" × ") + qty;
            lines.append({key, false, QString(), item->name, keepWrittenOrder(detail), qty,
                          keepWrittenOrder(money(amount)), e.itemId, e.type, true});
        }
        // A type without lines gets no header. One whose lines are all unavailable does, with a
        // total of 0.
        if (lines.isEmpty())
            continue;
        rows.append({QLatin1Char('|') + type.code, true, type.icon, type.label, QString(), QString(),
                     keepWrittenOrder(money(groupTotal)), qint64(0), type.code, true});
        rows.append(lines);
    }
    cartLines_.replace(rows);
}

void NewOrderScreen::showMethods()
{
    methods_.replace(choiceRows(enabledMethods_, payMethod_));
}

void NewOrderScreen::showSpecial()
{
    QList<RecordListModel::Row> rows;
    for (const SpecialGroup &g : ::specialGroups()) {
        QString chosen;
        for (const SpecialChoice &c : std::as_const(special_))
            if (c.group == g.code)
                chosen = c.option;
        QVariantList options;
        for (const SpecialOption &o : g.options)
            options.append(QVariantMap{{QStringLiteral("option"), o.code},
                                       {QStringLiteral("label"), o.label},
                                       {QStringLiteral("selected"), o.code == chosen}});
        rows.append({g.code, g.label, options});
    }
    specialGroups_.replace(rows);
}

// ---- texts

qint64 NewOrderScreen::customerCredit() const
{
    // A missing entry converts to 0, so no customer means no credit.
    return customer_.value(QStringLiteral("credit")).toLongLong();
}

QString NewOrderScreen::emptyGridText() const
{
    return QStringLiteral("لا توجد أصناف متاحة لـ «") + labelOf(serviceTypeLabels(), currentType_) + QStringLiteral("»");
}

QString NewOrderScreen::barTitle() const
{
    if (cart_.pieces() == 0)
        return QStringLiteral("السلة فارغة");
    return keepWrittenOrder(QStringLiteral("الإجمالي ") + money(totals_.total));
}

QString NewOrderScreen::subtotalText() const { return keepWrittenOrder(money(totals_.subtotal)); }
QString NewOrderScreen::discountAmountText() const { return keepWrittenOrder(money(-totals_.discount)); }
QString NewOrderScreen::totalText() const { return keepWrittenOrder(money(totals_.total)); }
QString NewOrderScreen::creditText() const { return keepWrittenOrder(money(totals_.credit)); }
QString NewOrderScreen::remainingText() const { return keepWrittenOrder(money(totals_.remaining)); }

QString NewOrderScreen::creditSwitchText() const
{
    return keepWrittenOrder(QStringLiteral("خصم من الاشتراك (الرصيد ") + money(customerCredit()) + QLatin1Char(')'));
}

QString NewOrderScreen::paidSubtitle() const
{
    if (!paidNow_)
        return QStringLiteral("فعّله إذا دفع العميل الآن");
    return keepWrittenOrder(QStringLiteral("تُسجَّل الفاتورة مدفوعة: ") + money(totals_.remaining) +
                            QStringLiteral(" استُلمت خارج التطبيق"));
}

QString NewOrderScreen::paidRestText() const { return keepWrittenOrder(money(0)); }

bool NewOrderScreen::discountUnreadable() const
{
    return !discountText_.trimmed().isEmpty() && !parseMoney(discountText_);
}

// With an empty cart the error from the figures is held back: a discount of 500 typed before the
// first item would otherwise be reported against a subtotal of 0.
QString NewOrderScreen::discountError() const
{
    // An unreadable discount would charge the full price while the clerk believes
    // a discount was given: it stops the order until it is corrected or cleared.
    if (discountUnreadable())
        return errorMessage(ErrorCode::invalidAmount);
    // What createOrder will refuse (a discount over the subtotal, an amount past
    // what money holds) is said here before the clerk asks; the engine's refusal
    // still comes as the snack when the order is asked for.
    return totals_.error && !cart_.isEmpty() ? errorMessage(*totals_.error) : QString();
}

// Uses the same entryAvailable() test as showCart() and create(), so one orderable line is enough.
// An error in totals_ does not disable the button; the engine's refusal answers such an order.
bool NewOrderScreen::canCreate() const
{
    if (discountUnreadable())
        return false;
    return std::any_of(cart_.entries().cbegin(), cart_.entries().cend(),
                       [&](const CartEntry &e) { return entryAvailable(e, index_, disabled_); });
}

QString NewOrderScreen::createLabel() const
{
    // When credit covers the whole total nothing remains to be paid, so the label stays the plain
    // one even with the paid switch on.
    return paidNow_ && totals_.remaining > 0 ? QStringLiteral("إنشاء الطلب (مدفوع)") : QStringLiteral("إنشاء الطلب");
}

// ---- the clerk's choices

void NewOrderScreen::chooseType(const QString &code)
{
    if (!hasCode(serviceTypeLabels(), code))
        return;
    currentType_ = code;
    // Stored without notifying the state, because update() below already shows the change here.
    // The choice holds even when it could not be stored.
    if (state())
        writeQuietly([&] { state()->engine().setSetting(SettingKey::lastServiceType, code); });
    update();
}

void NewOrderScreen::chooseCategory(qint64 categoryId)
{
    category_ = categoryId;
    // update() leaves the categories out, as this is the one choice of the clerk that changes
    // their rows.
    showCategories();
    update();
}

void NewOrderScreen::setSearch(const QString &text)
{
    if (text == search_)
        return;
    search_ = text;
    // A search does not change the order, so it rebuilds the grid alone and does not go through
    // update(), which would reopen the form.
    showGrid();
    Q_EMIT changed();
}

void NewOrderScreen::addItem(qint64 itemId)
{
    cart_.change(itemId, currentType_, 1);
    update();
}

void NewOrderScreen::takeItem(qint64 itemId)
{
    cart_.change(itemId, currentType_, -1);
    update();
}

void NewOrderScreen::changeLine(qint64 itemId, const QString &type, int delta)
{
    // The type comes from the line, since the cart shows the lines of all types and not just the
    // current one.
    cart_.change(itemId, type, delta);
    update();
}

void NewOrderScreen::pickCustomer(const QVariantMap &customer)
{
    if (customer.value(QStringLiteral("id")).toLongLong() <= 0) {
        chooseWalkIn();
        return;
    }
    customer_ = customer;
    walkIn_ = false;
    // Below 1 there is nothing to deduct; with more, the switch keeps its position.
    if (customerCredit() < 1)
        useCredit_ = false;
    update();
}

void NewOrderScreen::chooseWalkIn()
{
    customer_.clear();
    // walkIn_ records that the clerk chose to go without a customer, while clearCustomer() leaves
    // it false, with nothing chosen. Both lead to a draft without a customer id.
    walkIn_ = true;
    useCredit_ = false;
    update();
}

void NewOrderScreen::clearCustomer()
{
    customer_.clear();
    walkIn_ = false;
    useCredit_ = false;
    update();
}

void NewOrderScreen::setUseCredit(bool on)
{
    useCredit_ = on && !customer_.isEmpty();
    update();
}

void NewOrderScreen::setPaidNow(bool on)
{
    paidNow_ = on;
    update();
}

void NewOrderScreen::choosePayment(const QString &code)
{
    if (hasCode(enabledMethods_, code))
        payMethod_ = code;
    update();
}

void NewOrderScreen::setDiscountText(const QString &text)
{
    if (text == discountText_)
        return;
    discountText_ = text;
    update();
}

void NewOrderScreen::setNotes(const QString &text)
{
    if (text == notes_)
        return;
    // Notes appear in no list and no figure here, so `changed` is enough.
    notes_ = text;
    Q_EMIT changed();
}

void NewOrderScreen::chooseSpecial(const QString &group, const QString &option)
{
    // Keeps at most one option per group: a different option replaces the chosen one, and choosing
    // the same one again removes it. Choosing the first, then the second, then the second again
    // leaves the group without a choice.
    const auto chosen = std::find_if(special_.begin(), special_.end(),
                                     [&](const SpecialChoice &c) { return c.group == group; });
    if (chosen != special_.end() && chosen->option == option)
        special_.erase(chosen);
    else if (chosen != special_.end())
        chosen->option = option;
    else
        special_.append({group, option});
    update();
}

void NewOrderScreen::create()
{
    // Each `return false` below reopens the form and leaves the counter as it was.
    submit([&] {
        if (!state())
            return false;
        OrderDraft draft;
        if (!customer_.isEmpty())
            draft.customerId = customer_.value(QStringLiteral("id")).toLongLong();
        for (const CartEntry &e : cart_.entries())
            if (entryAvailable(e, index_, disabled_))
                draft.lines.append({e.itemId, e.type, e.qty});
        if (draft.lines.isEmpty()) // an empty cart, or nothing in it that can be ordered
            return false;
        if (discountUnreadable()) {
            Q_EMIT failed(discountError());
            return false;
        }
        draft.discount = parseMoney(discountText_).value_or(0);
        draft.notes = notes_;
        draft.special = special_;
        draft.useCredit = useCredit_ && draft.customerId.has_value();
        draft.payNow = paidNow_;
        draft.payMethod = payMethod_;

        QString message;
        const qint64 subtotal = totals_.subtotal;
        const std::optional<CreatedOrder> made =
            state()->runValue([&] {
                // Asked inside the same action and before createOrder(), so a refusal thrown here
                // leaves no order made.
                state()->owner().require(OwnerGuard::Discount, draft.discount, subtotal);
                return state()->engine().createOrder(draft);
            },
                              [&](const QString &error) { message = error; });
        if (!made) {
            Q_EMIT failed(message.isEmpty() ? QStringLiteral("تعذّر إنشاء الطلب") : message);
            return false;
        }
        // Cleared only after success, so a refused order can be corrected. The type, category,
        // search and payment method stay for the next order.
        cart_.clear();
        discountText_.clear();
        notes_.clear();
        special_.clear();
        customer_.clear();
        walkIn_ = false;
        useCredit_ = false;
        paidNow_ = false;
        // openForm() inside update() does nothing while the write runs; submit() then marks the
        // form done, and the next change on the counter opens it.
        update();
        Q_EMIT created(made->orderId);
        return true;
    });
}

QString NewOrderScreen::ownerReasonForCreate()
{
    if (discountUnreadable())
        return QString(); // create() refuses it with its own words
    // The same discount and subtotal that create() passes to require(), so the dialog and the
    // write judge the same figures.
    return ownerReason(OwnerGuard::Discount, parseMoney(discountText_).value_or(0), totals_.subtotal);
}
