#include "exports/export_tables.h"

#include "exports/whole_file.h"
#include "storage/backup.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace {

using K = ExportColumn::Kind;


QVariant phoneText(const QVariant &phone)
{
    return phone.isNull() ? QVariant() : QVariant(QStringLiteral("0") + phone.toString());
}

const LabelTable &paymentKindLabels()
{
    static const LabelTable t = {
        {QStringLiteral("order_payment"), QStringLiteral("دفعة طلب"), {}},
        {QStringLiteral("debt_settlement"), QStringLiteral("سداد دين"), {}},
        {QStringLiteral("subscription_purchase"), QStringLiteral("بيع باقة"), {}},
        {QStringLiteral("refund"), QStringLiteral("استرداد"), {}},
    };
    return t;
}

// Halalas as riyals with two decimals: "12.50", "-4.00".
QString fixedRiyals(qint64 amount)
{
    const qint64 whole = (amount < 0 ? -amount : amount);
    return (amount < 0 ? QStringLiteral("-") : QString()) + QString::number(whole / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString fieldOf(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void putFileInPlace(const QString &part, const QString &path)
{
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw ExportError(("could not write " + path).toStdString());
    }
}

} // namespace

ExportTable ordersTable(Db &db, qint64 from, qint64 to)
{
    ExportTable t{QStringLiteral("الطلبات"),
                  {{QStringLiteral("رقم الطلب"), K::Integer},
                   {QStringLiteral("التاريخ"), K::Time},
                   {QStringLiteral("العميل"), K::Text},
                   {QStringLiteral("الجوال"), K::Text},
                   {QStringLiteral("الحالة"), K::Text},
                   {QStringLiteral("الفاتورة"), K::Text},
                   {QStringLiteral("المجموع"), K::Money},
                   {QStringLiteral("الخصم"), K::Money},
                   {QStringLiteral("الإجمالي"), K::Money},
                   {QStringLiteral("الضريبة"), K::Money},
                   {QStringLiteral("المدفوع"), K::Money},
                   {QStringLiteral("رصيد الاشتراك"), K::Money},
                   {QStringLiteral("المتبقي"), K::Money}},
                  {}};
    for (const Row &r : db.query(QStringLiteral(
             "select o.order_no, o.created_at, c.name, c.phone, o.status, o.invoice_kind, o.subtotal, o.discount, o.total, "
             "o.vat_amount, o.paid_amount, o.credit_applied, o.total - o.paid_amount - o.credit_applied "
             "from orders o left join customers c on c.id = o.customer_id "
             "where o.created_at >= ? and o.created_at < ? order by o.created_at, o.id"),
                                 {from, to}))
        t.rows << QVariantList{r.at(0),
                               r.at(1),
                               r.isNull(u"name") ? QStringLiteral("عميل بدون تسجيل") : r.at(2).toString(),
                               phoneText(r.at(3)),
                               labelOf(orderStatusLabels(), r.at(4).toString()),
                               r.at(5).toString() == QLatin1String("simplified") ? QStringLiteral("ضريبية مبسطة")
                                                                                  : QStringLiteral("عادية"),
                               r.at(6),
                               r.at(7),
                               r.at(8),
                               r.at(9),
                               r.at(10),
                               r.at(11),
                               r.at(12)};
    return t;
}

ExportTable orderLinesTable(Db &db, qint64 from, qint64 to)
{
    ExportTable t{QStringLiteral("بنود الطلبات"),
                  {{QStringLiteral("رقم الطلب"), K::Integer},
                   {QStringLiteral("الصنف"), K::Text},
                   {QStringLiteral("الخدمة"), K::Text},
                   {QStringLiteral("الكمية"), K::Integer},
                   {QStringLiteral("الوحدة"), K::Text},
                   {QStringLiteral("سعر الوحدة"), K::Money},
                   {QStringLiteral("المبلغ"), K::Money}},
                  {}};
    for (const Row &r : db.query(QStringLiteral(
             "select o.order_no, l.item_name, l.service_type, l.qty, l.unit, l.unit_price, l.qty * l.unit_price "
             "from order_lines l join orders o on o.id = l.order_id "
             "where o.created_at >= ? and o.created_at < ? order by o.created_at, o.id, l.id"),
                                 {from, to}))
        t.rows << QVariantList{r.at(0),
                               r.at(1),
                               labelOf(serviceTypeLabels(), r.at(2).toString()),
                               r.at(3),
                               r.at(4).toString() == QLatin1String("m") ? QStringLiteral("متر") : QStringLiteral("قطعة"),
                               r.at(5),
                               r.at(6)};
    return t;
}

ExportTable paymentsTable(Db &db, qint64 from, qint64 to)
{
    ExportTable t{QStringLiteral("المدفوعات"),
                  {{QStringLiteral("التاريخ"), K::Time},
                   {QStringLiteral("النوع"), K::Text},
                   {QStringLiteral("طريقة الدفع"), K::Text},
                   {QStringLiteral("المبلغ"), K::Money},
                   {QStringLiteral("العميل"), K::Text},
                   {QStringLiteral("الطلبات"), K::Text}},
                  {}};
    for (const Row &r : db.query(QStringLiteral(
             "select p.created_at, p.kind, p.method, p.amount, c.name, (select group_concat(o.order_no, ' ') from "
             "payment_allocations a join orders o on o.id = a.order_id where a.payment_id = p.id) "
             "from payments p left join customers c on c.id = p.customer_id "
             "where p.created_at >= ? and p.created_at < ? order by p.created_at, p.id"),
                                 {from, to})) {
        const bool refund = r.at(1).toString() == QLatin1String("refund");
        t.rows << QVariantList{r.at(0),
                               labelOf(paymentKindLabels(), r.at(1).toString()),
                               labelOf(payMethodLabels(), r.at(2).toString()),
                               refund ? -r.at(3).toLongLong() : r.at(3).toLongLong(),
                               r.at(4).toString(),
                               r.at(5).toString()};
    }
    return t;
}

ExportTable vatTable(Db &db, qint64 from, qint64 to)
{
    ExportTable t{QStringLiteral("ضريبة القيمة المضافة"),
                  {{QStringLiteral("المستند"), K::Text},
                   {QStringLiteral("الرقم"), K::Integer},
                   {QStringLiteral("التاريخ"), K::Time},
                   {QStringLiteral("الفاتورة الأصلية"), K::Integer},
                   {QStringLiteral("قبل الضريبة"), K::Money},
                   {QStringLiteral("الضريبة"), K::Money},
                   {QStringLiteral("شامل الضريبة"), K::Money}},
                  {}};
    qint64 net = 0, vat = 0, gross = 0;
    for (const Row &r : db.query(QStringLiteral("select order_no, created_at, net_amount, vat_amount, total from orders "
                                                "where +invoice_kind = 'simplified' and created_at >= ? and created_at < ? "
                                                "order by created_at, id"),
                                 {from, to})) {
        t.rows << QVariantList{QStringLiteral("فاتورة ضريبية مبسطة"), r.at(0), r.at(1), QVariant(), r.at(2), r.at(3), r.at(4)};
        net += r.at(2).toLongLong();
        vat += r.at(3).toLongLong();
        gross += r.at(4).toLongLong();
    }
    for (const Row &r : db.query(QStringLiteral("select n.note_no, n.created_at, o.order_no, n.amount, n.vat_amount "
                                                "from credit_notes n join orders o on o.id = n.order_id "
                                                "where n.created_at >= ? and n.created_at < ? order by n.created_at, n.id"),
                                 {from, to})) {
        const qint64 amount = r.at(3).toLongLong(), noteVat = r.at(4).toLongLong();
        t.rows << QVariantList{QStringLiteral("إشعار دائن"), r.at(0), r.at(1), r.at(2), -(amount - noteVat), -noteVat, -amount};
        net -= amount - noteVat;
        vat -= noteVat;
        gross -= amount;
    }
    t.rows << QVariantList{QStringLiteral("الإجمالي"), QVariant(), QVariant(), QVariant(), net, vat, gross};
    return t;
}

ExportTable customersTable(Db &db, qint64 now)
{
    ExportTable t{QStringLiteral("العملاء"),
                  {{QStringLiteral("الاسم"), K::Text},
                   {QStringLiteral("الجوال"), K::Text},
                   {QStringLiteral("الدين"), K::Money},
                   {QStringLiteral("رصيد الاشتراك"), K::Money},
                   {QStringLiteral("عميل منذ"), K::Time}},
                  {}};
    for (const Row &r : db.query(QStringLiteral(
             "select c.name, c.phone, coalesce((select sum(o.total - o.paid_amount - o.credit_applied) from orders o "
             "where o.customer_id = c.id and o.status = 'delivered'), 0), coalesce((select sum(l.remaining) from "
             "credit_lots l where l.customer_id = c.id and l.status = 'active' and l.expires_at > ?), 0), c.created_at "
             "from customers c order by c.name, c.id"),
                                 {now}))
        t.rows << QVariantList{r.at(0), phoneText(r.at(1)), r.at(2), r.at(3), r.at(4)};
    return t;
}

QString csvCell(const ExportColumn &column, const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (column.kind) {
    case K::Money:
        return fixedRiyals(value.toLongLong());
    case K::Time:
        return QDateTime::fromMSecsSinceEpoch(value.toLongLong()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case K::Integer:
        return QString::number(value.toLongLong());
    case K::Text:
        break;
    }
    return value.toString();
}

namespace {

QByteArray csvOf(const ExportTable &table, const std::function<bool()> &keepGoing)
{
    QString out;
    QStringList titles;
    for (const ExportColumn &c : table.columns)
        titles << fieldOf(c.title);
    out += titles.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QVariantList &row : table.rows) {
        if (keepGoing && !keepGoing())
            throw ExportCancelled();
        QStringList fields;
        for (qsizetype i = 0; i < table.columns.size(); ++i)
            fields << fieldOf(csvCell(table.columns[i], row.value(i)));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace

QByteArray csvText(const ExportTable &table)
{
    return csvOf(table, {});
}

void writeCsv(const ExportTable &table, const QString &path, const std::function<bool()> &keepGoing)
{
    writeWholeFile(path, csvOf(table, keepGoing));
}

namespace {

// A sheet's name as Excel takes it: at most 31 characters, none of []:*?/\.
QByteArray sheetName(const QString &name)
{
    QString clean;
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            clean += c;
    return clean.left(31).toUtf8();
}

lxw_datetime excelTime(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate d = t.date();
    const QTime h = t.time();
    return lxw_datetime{d.year(), d.month(), d.day(), h.hour(), h.minute(), double(h.second())};
}

void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        throw ExportError(("could not write " + path + ": " + lxw_strerror(error)).toStdString());
}

} // namespace

void writeXlsx(const QList<ExportTable> &sheets, const QString &path, const std::function<bool()> &keepGoing)
{
    const QString part = path + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    // Rows go to a temporary file as they are written and strings stay in their
    // cells (no shared table): a year's orders and lines are written in a third
    // of the time, in little memory. Rows are written in order, as this needs.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        throw ExportError(("could not write " + path).toStdString());
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    lxw_format *riyals = workbook_add_format(book);
    format_set_num_format(riyals, "#,##0.00");
    lxw_format *time = workbook_add_format(book);
    format_set_num_format(time, "yyyy-mm-dd hh:mm");
    bool cancelled = false;
    for (const ExportTable &table : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName(table.name).constData());
        worksheet_right_to_left(sheet);
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const ExportColumn &column = table.columns[c];
            worksheet_write_string(sheet, 0, lxw_col_t(c), column.title.toUtf8().constData(), title);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), column.kind == K::Time ? 18 : 14, nullptr);
        }
        for (qsizetype r = 0; r < table.rows.size() && !cancelled; ++r) {
            if (keepGoing && !keepGoing()) {
                cancelled = true;
                break;
            }
            const QVariantList &row = table.rows[r];
            const auto at = lxw_row_t(r + 1);
            for (qsizetype c = 0; c < table.columns.size(); ++c) {
                const QVariant value = row.value(c);
                if (value.isNull())
                    continue;
                const auto col = lxw_col_t(c);
                switch (table.columns[c].kind) {
                case K::Money:
                    worksheet_write_number(sheet, at, col, double(value.toLongLong()) / 100.0, riyals);
                    break;
                case K::Integer:
                    worksheet_write_number(sheet, at, col, double(value.toLongLong()), nullptr);
                    break;
                case K::Time: {
                    lxw_datetime when = excelTime(value.toLongLong());
                    worksheet_write_datetime(sheet, at, col, &when, time);
                    break;
                }
                case K::Text:
                    worksheet_write_string(sheet, at, col, value.toString().toUtf8().constData(), nullptr);
                    break;
                }
            }
        }
        if (cancelled)
            break;
    }
    const lxw_error closed = workbook_close(book);
    if (cancelled) {
        QFile::remove(part);
        throw ExportCancelled();
    }
    if (closed != LXW_NO_ERROR) {
        QFile::remove(part);
        check(closed, path);
    }
    putFileInPlace(part, path);
}

QString exportFileName(const QString &shopName, const QString &what, qint64 from, qint64 to, const QString &suffix)
{
    const QDate first = QDateTime::fromMSecsSinceEpoch(from).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(to - 1).date();
    QString period = first.toString(QStringLiteral("yyyy-MM-dd"));
    if (last != first)
        period += QLatin1Char('_') + last.toString(QStringLiteral("yyyy-MM-dd"));
    return safeNamePart(shopName, QStringLiteral("laundry")) + QLatin1Char('-') + safeNamePart(what, QStringLiteral("export"))
           + QLatin1Char('-') + period + suffix;
}
