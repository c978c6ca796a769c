/*
 * Fills and saves the form for one catalogue item. begin() loads the item into plain fields and
 * builds entries_, one row per service type; setOffered() and setPrice() then edit those rows, and
 * save() passes them through checkPrices() before writing an ItemDraft. entries_ is the working
 * copy and services_ only its display, so save() never reads the model. begin() has to run first:
 * before it entries_ is empty, the setters find no row to change and checkPrices() refuses the
 * save.
 */
#include "settings/item_editor_form.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

PriceCheck checkPrices(const QList<ServiceEntry> &entries)
{
    PriceCheck check;
    // The labels drive the outer loop, so which refusal comes first does not depend on the order
    // of the entries.
    for (const CodeLabel &type : serviceTypeLabels()) {
        for (const ServiceEntry &entry : entries) {
            if (entry.code != type.code || !entry.offered)
                continue;
            const std::optional<qint64> price = parseMoney(entry.priceText);
            if (!price) {
                // Prices gathered before the bad one are dropped, so a result with an error never
                // carries half a price list.
                check.prices.clear();
                check.error = QStringLiteral("أدخل سعر ") + type.label + QStringLiteral(" أو أوقف هذا النوع");
                return check;
            }
            check.prices.insert(type.code, *price);
        }
    }
    if (check.prices.isEmpty())
        check.error = QStringLiteral("فعّل نوع خدمة واحداً على الأقل");
    return check;
}

QString ItemEditorForm::title() const
{
    return itemId_ > 0 ? QStringLiteral("تعديل الصنف") : QStringLiteral("صنف جديد");
}

void ItemEditorForm::begin(int itemId)
{
    openForm();
    std::optional<ItemView> existing;
    QList<CategoryView> categories;
    if (state()) {
        Repository &repo = state()->repo();
        categories = guard([&] { return repo.categories(); });
        if (itemId > 0)
            for (const ItemView &item : guard([&] { return repo.items(); }))
                if (item.id == itemId)
                    existing = item;
    }
    QList<RecordListModel::Row> categoryRows{{0, QStringLiteral("بدون تصنيف")}};
    for (const CategoryView &c : std::as_const(categories))
        categoryRows.append({c.id, c.name});
    categories_.replace(categoryRows);

    const int firstCategory = categories.isEmpty() ? 0 : int(categories.first().id);
    itemId_ = existing ? existing->id : 0;
    name_ = existing ? existing->name : QString();
    active_ = existing ? existing->active : true;
    perMeter_ = existing ? existing->perMeter : false;
    categoryId_ = firstCategory;
    if (existing && existing->categoryId)
        for (const CategoryView &c : std::as_const(categories))
            if (c.id == *existing->categoryId)
                categoryId_ = int(c.id);
    entries_.clear();
    for (const CodeLabel &type : serviceTypeLabels()) {
        ServiceEntry entry;
        entry.code = type.code;
        if (existing) {
            const auto price = existing->prices.constFind(type.code);
            // A stored price is the only mark that a type is offered; there is no flag beside it.
            // A type switched off is therefore left out of the prices that save() writes.
            entry.offered = price != existing->prices.constEnd();
            if (entry.offered)
                entry.priceText = money(*price, false);
        } else {
            entry.offered = type.code == ServiceType::washIron;
        }
        entries_.append(entry);
    }
    // Each opening makes its rows anew, so no field keeps what was typed before.
    services_.replace({});
    showServices();
    Q_EMIT fieldsChanged();
}

void ItemEditorForm::showServices()
{
    QList<RecordListModel::Row> rows;
    for (const ServiceEntry &e : std::as_const(entries_))
        rows.append({e.code, labelOf(serviceTypeLabels(), e.code), iconOf(serviceTypeLabels(), e.code), e.offered,
                     e.priceText});
    services_.replace(rows);
}

void ItemEditorForm::setOffered(const QString &code, bool offered)
{
    // Comparing with the old value avoids rebuilding the rows when nothing changed. The price text
    // stays in the entry while the type is off, so switching it on again brings the text back.
    // showServices() only reads entries_, so calling it does not disturb this loop.
    for (ServiceEntry &e : entries_)
        if (e.code == code && e.offered != offered) {
            e.offered = offered;
            showServices();
        }
}

void ItemEditorForm::setPrice(const QString &code, const QString &text)
{
    // The field shows what was typed; the row is not shown again for it.
    for (ServiceEntry &e : entries_)
        if (e.code == code)
            e.priceText = text;
}

bool ItemEditorForm::save()
{
    return submit([&] {
        if (!state())
            return false;
        const PriceCheck check = checkPrices(entries_);
        if (!check.error.isEmpty()) {
            setErrorText(check.error);
            return false;
        }
        // The form's 0 stands for no item or no category; the draft says both with an empty
        // optional, so 0 never reaches saveItem() as an id.
        const ItemDraft draft{.id = itemId_ > 0 ? std::optional<qint64>(itemId_) : std::nullopt,
                              .name = name_,
                              .categoryId = categoryId_ > 0 ? std::optional<qint64>(categoryId_) : std::nullopt,
                              .active = active_,
                              .perMeter = perMeter_,
                              .prices = check.prices};
        // write() gives true on a refusal, and saved() is then not sent.
        if (write([&] {
                state()->owner().require(OwnerGuard::Catalogue);
                state()->repo().saveItem(draft);
            }))
            return false;
        Q_EMIT saved();
        return true;
    });
}
