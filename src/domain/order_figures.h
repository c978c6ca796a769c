#pragma once
// The figures of an order from its lines: one home for the counter, which shows
// them as the cart changes (prices from the catalogue it read), and for
// createOrder, which stores them (prices from the database). The lines are
// summed, the discount taken off, the customer's prepaid credit taken first up to
// the total, then the payment made now covers the rest.

#include <QList>
#include <QString>

#include <optional>

struct FigureLine {
    qint64 qty = 0;
    qint64 unitPrice = 0;
};

struct OrderFigures {
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;     // subtotal - discount
    qint64 credit = 0;    // prepaid credit taken, up to the total
    qint64 paid = 0;      // the rest, when it is paid now
    qint64 remaining = 0; // left to pay after credit and payment
    // invalid_quantity when a line's amount or the sum passes what an amount can
    // hold (2^63 halalas), invalid_discount when the discount is negative or over
    // the subtotal. What was worked out before the refusal stays (the subtotal for
    // a refused discount), every later figure is 0.
    std::optional<QString> error{};
    bool operator==(const OrderFigures &) const = default;
};

// qty × unitPrice; none when it passes 2^63.
std::optional<qint64> lineAmount(qint64 qty, qint64 unitPrice);

// `credit` is the prepaid credit the customer may use on this order (0 when it
// is not used).
OrderFigures orderFigures(const QList<FigureLine> &lines, qint64 discount, qint64 credit, bool payNow);
