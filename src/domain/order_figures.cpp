/*
 * Computes an order's money in whole integers, each step bounded by the one before, and reports a
 * refusal in the result's error field instead of throwing.
 */
#include "domain/order_figures.h"

#include "vocabulary/vocabulary.h"

#include <QtNumeric>

#include <algorithm>

std::optional<qint64> lineAmount(qint64 qty, qint64 unitPrice)
{
    qint64 amount = 0;
    if (qMulOverflow(qty, unitPrice, &amount))
        return std::nullopt;
    return amount;
}

OrderFigures orderFigures(const QList<FigureLine> &lines, qint64 discount, qint64 credit, bool payNow)
{
    OrderFigures f;
    for (const FigureLine &l : lines) {
        const std::optional<qint64> amount = lineAmount(l.qty, l.unitPrice);
        if (!amount || qAddOverflow(f.subtotal, *amount, &f.subtotal)) {
            f = {};
            f.error = ErrorCode::invalidQuantity;
            return f;
        }
    }
    // Also turns away a negative subtotal, since no discount fits between 0 and it, so total is at
    // least 0 when the clamp below needs it.
    if (discount < 0 || discount > f.subtotal) {
        f.error = ErrorCode::invalidDiscount;
        return f;
    }
    f.discount = discount;
    f.total = f.subtotal - discount;
    // With a total of 900, a credit of 1200 is cut to 900 and a negative one to 0.
    f.credit = std::clamp<qint64>(credit, 0, f.total);
    f.remaining = f.total - f.credit;
    if (payNow) {
        f.paid = f.remaining;
        f.remaining = 0;
    }
    return f;
}
