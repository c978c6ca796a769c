#pragma once
// The counter's cart: the item and service type lines in the order the clerk
// first added them, which of them can be ordered now, the service types on offer,
// and the figures of the order the cart would make (through orderFigures, as
// createOrder computes them).

#include "domain/models.h"
#include "domain/order_figures.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One cart entry: pieces, or whole metres for an item priced per metre.
struct CartEntry {
    qint64 itemId = 0;
    QString type;
    qint64 qty = 0;
    bool operator==(const CartEntry &) const = default;
};

// The cart in the order the clerk first added each item and type.
class Cart {
public:
    qint64 quantity(qint64 itemId, const QString &type) const;
    // Adds `delta` (negative to take away); an entry that would fall below 1 goes.
    void change(qint64 itemId, const QString &type, qint64 delta);
    const QList<CartEntry> &entries() const { return entries_; }
    qint64 pieces() const;
    qint64 pieces(const QString &type) const;
    bool isEmpty() const { return entries_.isEmpty(); }
    void clear() { entries_.clear(); }

private:
    QList<CartEntry> entries_;
};

// Whether a cart entry can be ordered now: its item among the active `items`,
// priced for the entry's type, and that type not switched off.
bool entryAvailable(const CartEntry &entry, const QHash<qint64, ItemView> &items, const QSet<QString> &disabled);
// The order's figures for the cart as createOrder would make them: only available
// entries count, at the catalogue's prices; `discount` as typed (an unreadable one
// counts as 0: the screen refuses it before), `credit` the chosen customer's
// (0 without one).
OrderFigures cartFigures(const Cart &cart, const QHash<qint64, ItemView> &items, qint64 discount, qint64 credit,
                         bool useCredit, const QSet<QString> &disabled = {});
// The codes of the service types offered, in their fixed order: not disabled and
// priced by at least one active item.
QStringList availableTypes(const QList<ItemView> &activeItems, const QSet<QString> &disabled);
