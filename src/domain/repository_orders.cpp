// The order list, the order detail and the lookups by number and tax QR.

#include "domain/repository.h"
#include "domain/repository_rows.h"

#include "vocabulary/vocabulary.h"

#include <limits>

// Every SQL text below is a constant (or one of a fixed set of constants), so the
// connection's statement cache serves each call with an already prepared statement.

namespace {

using repository_rows::optInt;

#define LAUNDRY_PIECES "(select coalesce(sum(qty), 0) from order_lines l where l.order_id = o.id)"

const QString kOrderColumns = QStringLiteral(
    "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
    "o.credit_applied, " LAUNDRY_PIECES " pieces, o.created_at ");
const QString kOrderJoins = QStringLiteral("left join customers c on c.id = o.customer_id");
const QString kOrderByStatus = QStringLiteral("o.status = ?");
// The matching customers are found first, so the orders are reached through
// their indexes instead of a walk over every order joined to its customer.
const QString kOrderByText = QStringLiteral(
    "(o.order_no = ? or o.customer_id in (select m.id from customers m where m.name_fold like ? escape '\\' "
    "or (? <> '' and m.phone like ?)))");
const QString kOrderListTail = QStringLiteral(" order by o.id desc limit 300");

// The list's rows: the newest 300 orders, or the newest 300 that match `where`.
// A filter is applied to the bare ids first, so the pieces and the customer's
// name are read for the 300 kept rows only, not for every match before sorting
// (a common name matches thousands of orders).
QString orderListSql(const QString &where)
{
    if (where.isEmpty())
        return kOrderColumns + QStringLiteral("from orders o ") + kOrderJoins + kOrderListTail;
    return kOrderColumns + QStringLiteral("from (select o.id from orders o where ") + where + kOrderListTail +
           QStringLiteral(") k join orders o on o.id = k.id ") + kOrderJoins + QStringLiteral(" order by o.id desc");
}

// The four texts of the order list: [status given][text given].
const QString &ordersSql(bool byStatus, bool byText)
{
    static const QString texts[2][2] = {
        {orderListSql(QString()), orderListSql(kOrderByText)},
        {orderListSql(kOrderByStatus), orderListSql(kOrderByStatus + QStringLiteral(" and ") + kOrderByText)},
    };
    return texts[byStatus ? 1 : 0][byText ? 1 : 0];
}

// The whole order row with the list columns it lacks.
// The list columns first (read by orderRow), then the detail's own.
const QString kOrderDetailSelect = QStringLiteral(
    "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
    "o.credit_applied, " LAUNDRY_PIECES " pieces, o.created_at, "
    "o.scan_token, o.subtotal, o.discount, o.notes, o.delivered_at, o.special, o.invoice_kind, "
    "o.vat_amount, o.net_amount, o.vat_rate_bp, o.seller_vat, o.seller_name, o.seller_address "
    "from orders o left join customers c on c.id = o.customer_id where o.id = ?");

#undef LAUNDRY_PIECES

// The order number the digits spell exactly as its decimal text ("12", never
// "012"), or null, which matches no order.
QVariant orderNumberOf(const QString &d)
{
    if (d.isEmpty() || (d.size() > 1 && d.startsWith(QLatin1Char('0'))))
        return QVariant();
    bool ok = false;
    const qint64 n = d.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// Lists read their columns by position straight from the statement: these are
// the screens' largest reads.
OrderRow orderRow(const Statement &s)
{
    OrderRow o;
    o.id = s.int64(0);
    o.orderNo = s.int64(1);
    o.customerId = optInt(s, 2);
    if (!s.isNull(3))
        o.customerName = s.text(3);
    o.status = s.text(4);
    o.total = s.int64(5);
    o.paidAmount = s.int64(6);
    o.creditApplied = s.int64(7);
    o.pieces = s.int64(8);
    o.createdAt = s.int64(9);
    return o;
}

} // namespace

QList<OrderRow> Repository::orders(const QString &text, const std::optional<QString> &status)
{
    const QString t = text.trimmed();
    QVariantList args;
    if (status)
        args << *status;
    if (!t.isEmpty()) {
        const QString phone = phoneLike(t);
        args << orderNumberOf(digits(t)) << likeText(t) << phone << phone;
    }
    QList<OrderRow> out;
    Statement st = db_.prepare(ordersSql(status.has_value(), !t.isEmpty()));
    st.bindAll(args);
    while (st.step())
        out << orderRow(st);
    return out;
}

std::optional<OrderDetail> Repository::orderDetail(qint64 id)
{
    OrderDetail d;
    bool simplified = false;
    {
        Statement o = db_.prepare(kOrderDetailSelect);
        o.bindAll({id});
        if (!o.step())
            return std::nullopt;
        d.row = orderRow(o);
        d.scanToken = o.text(10);
        d.subtotal = o.int64(11);
        d.discount = o.int64(12);
        if (!o.isNull(13))
            d.notes = o.text(13);
        d.deliveredAt = optInt(o, 14);
        d.special = specialFromJson(o.text(15));
        simplified = o.text(16) == QLatin1String("simplified");
        if (simplified) {
            // The figures frozen on the order at creation, whatever the settings say now.
            InvoiceTax tax;
            tax.vatAmount = o.int64(17);
            tax.netAmount = o.int64(18);
            tax.vatRateBp = int(o.int64(19));
            tax.sellerVat = o.isNull(20) ? QStringLiteral("") : o.text(20);
            tax.sellerName = o.isNull(21) ? QStringLiteral("") : o.text(21);
            tax.sellerAddress = o.isNull(22) ? QStringLiteral("") : o.text(22);
            d.tax = tax;
        }
    }

    Statement lines = db_.prepare(QStringLiteral(
        "select item_name, service_type, qty, unit_price, unit from order_lines where order_id = ? order by id"));
    lines.bindAll({id});
    while (lines.step())
        d.lines << LineView{lines.text(0), lines.text(1), lines.int64(2), lines.int64(3), lines.text(4)};

    Statement history = db_.prepare(QStringLiteral(
        "select from_status, to_status, source, changed_at from order_history where order_id = ? order by id"));
    history.bindAll({id});
    while (history.step())
        d.history << HistoryView{history.isNull(0) ? std::nullopt : std::optional<QString>(history.text(0)),
                                 history.text(1), history.text(2), history.int64(3)};

    if (simplified) {
        if (const auto note = db_.first(QStringLiteral("select note_no, created_at from credit_notes where order_id = ?"),
                                        {id})) {
            d.tax->noteNo = note->at(0).toLongLong();
            d.tax->noteCreatedAt = note->at(1).toLongLong();
        }
        if (const QVariant qr = db_.scalar(QStringLiteral("select qr from einvoice_documents where order_id = ? "
                                                          "order by icv desc limit 1"),
                                           {id});
            !qr.isNull())
            d.tax->stampedQr = qr.toString();
    }
    if (d.row.customerId)
        d.customer = customer(*d.row.customerId);
    return d;
}

std::optional<qint64> Repository::orderIdByNo(qint64 orderNo)
{
    const QVariant id = db_.scalar(QStringLiteral("select id from orders where order_no = ?"), {orderNo});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

QList<qint64> Repository::orderIdsByTaxQr(qint64 time, qint64 total)
{
    // The QR carries the time to the second; a time read from a damaged code must
    // not overflow the end of the window.
    const qint64 end = time > std::numeric_limits<qint64>::max() - 1000 ? std::numeric_limits<qint64>::max()
                                                                          : time + 1000;
    QList<qint64> ids;
    for (const Row &r : db_.query(QStringLiteral("select id from orders where invoice_kind = 'simplified' and total = ? "
                                                 "and created_at >= ? and created_at < ? order by id"),
                                  {total, time, end}))
        ids << r.at(0).toLongLong();
    return ids;
}
