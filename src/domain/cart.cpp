/*
 * Holds the counter's cart in memory and works out what of it can be ordered. Cart keeps at most
 * one entry per item and type, with a quantity of at least 1, and change is the only method that
 * adds or alters entries. The free functions weigh it against the catalogue and the disabled
 * types: cartFigures leaves out entries that entryAvailable refuses, but they stay in the cart.
 */
#include "domain/cart.h"

#include "vocabulary/vocabulary.h"

#include <QtNumeric>

#include <limits>

namespace {

// A count of pieces held at the largest number instead of wrapping.
qint64 cappedAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    return qAddOverflow(a, b, &out) ? std::numeric_limits<qint64>::max() : out;
}

} // namespace

qint64 Cart::quantity(qint64 itemId, const QString &type) const
{
    for (const CartEntry &e : entries_)
        if (e.itemId == itemId && e.type == type)
            return e.qty;
    return 0;
}

void Cart::change(qint64 itemId, const QString &type, qint64 delta)
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        CartEntry &e = entries_[i];
        if (e.itemId != itemId || e.type != type)
            continue;
        qint64 qty = 0;
        if (qAddOverflow(e.qty, delta, &qty))
            return; // no tapping reaches this; the entry keeps what it had
        // From 3, a delta of -2 leaves 1 and a delta of -3 removes the entry. The reference e is
        // invalid after removeAt, so the method returns at once.
        if (qty < 1)
            entries_.removeAt(i);
        else
            e.qty = qty;
        return;
    }
    // Taking away from an entry that is not there does nothing.
    if (delta >= 1)
        entries_.append({itemId, type, delta});
}

qint64 Cart::pieces() const
{
    qint64 n = 0;
    for (const CartEntry &e : entries_)
        n = cappedAdd(n, e.qty);
    return n;
}

qint64 Cart::pieces(const QString &type) const
{
    qint64 n = 0;
    for (const CartEntry &e : entries_)
        if (e.type == type)
            n = cappedAdd(n, e.qty);
    return n;
}

bool entryAvailable(const CartEntry &entry, const QHash<qint64, ItemView> &items, const QSet<QString> &disabled)
{
    const auto item = items.constFind(entry.itemId);
    // The order matters: the iterator may be read only once the item is known to be found.
    return item != items.cend() && item->prices.contains(entry.type) && !disabled.contains(entry.type);
}

OrderFigures cartFigures(const Cart &cart, const QHash<qint64, ItemView> &items, qint64 discount, qint64 credit,
                         bool useCredit, const QSet<QString> &disabled)
{
    QList<FigureLine> lines;
    for (const CartEntry &e : cart.entries())
        if (entryAvailable(e, items, disabled))
            lines.append({e.qty, items.value(e.itemId).prices.value(e.type)});
    return orderFigures(lines, discount, useCredit ? credit : 0, false);
}

QStringList availableTypes(const QList<ItemView> &activeItems, const QSet<QString> &disabled)
{
    QStringList out;
    // Walking the labels, not the items, gives the fixed order, and the break lists a type once
    // however many items price it.
    for (const CodeLabel &t : serviceTypeLabels()) {
        if (disabled.contains(t.code))
            continue;
        for (const ItemView &item : activeItems)
            if (item.prices.contains(t.code)) {
                out << t.code;
                break;
            }
    }
    return out;
}

