#include "domain/shifts.h"

#include "vocabulary/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

qint64 ShiftReport::expectedCash() const
{
    for (const DrawerLine &line : drawer)
        if (line.method == PayMethod::cash)
            return line.expected;
    return openingFloat;
}

qint64 ShiftReport::difference() const
{
    qint64 sum = 0;
    for (const DrawerLine &line : drawer)
        sum += line.difference();
    return sum;
}

ShiftReport makeShiftReport(qint64 shiftNo, qint64 openedAt, std::optional<qint64> closedAt, qint64 openingFloat,
                            const QString &shopName, const PeriodFigures &figures)
{
    ShiftReport r{shiftNo, openedAt, closedAt, openingFloat, shopName, figures, {}};
    for (const MethodTakings &m : figures.methods) {
        const qint64 start = m.method == PayMethod::cash ? openingFloat : 0;
        r.drawer << DrawerLine{m.method, start + m.takings() - m.refunds};
    }
    return r;
}

namespace {

// Amounts and times go in as JSON numbers: every one is far below 2^53.
QJsonValue optNumber(const std::optional<qint64> &v)
{
    return v ? QJsonValue(double(*v)) : QJsonValue();
}

std::optional<qint64> optNumber(const QJsonValue &v)
{
    return v.isDouble() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}

QJsonObject pair(const CountAndTotal &c)
{
    return {{QStringLiteral("count"), double(c.count)}, {QStringLiteral("total"), double(c.total)}};
}

CountAndTotal pair(const QJsonValue &v)
{
    return CountAndTotal{v[QStringLiteral("count")].toInteger(), v[QStringLiteral("total")].toInteger()};
}

} // namespace

QByteArray shiftReportJson(const ShiftReport &r)
{
    const PeriodFigures &f = r.figures;
    QJsonArray methods;
    for (const MethodTakings &m : f.methods)
        methods.append(QJsonObject{{QStringLiteral("method"), m.method},
                                   {QStringLiteral("orders"), double(m.orderPayments)},
                                   {QStringLiteral("debts"), double(m.debtSettlements)},
                                   {QStringLiteral("plans"), double(m.planSales)},
                                   {QStringLiteral("refunds"), double(m.refunds)}});
    QJsonArray drawer;
    for (const DrawerLine &d : r.drawer)
        drawer.append(QJsonObject{{QStringLiteral("method"), d.method},
                                  {QStringLiteral("expected"), double(d.expected)},
                                  {QStringLiteral("counted"), optNumber(d.counted)}});
    QJsonObject o{{QStringLiteral("shift"), double(r.shiftNo)},
                  {QStringLiteral("opened"), double(r.openedAt)},
                  {QStringLiteral("closed"), optNumber(r.closedAt)},
                  {QStringLiteral("float"), double(r.openingFloat)},
                  {QStringLiteral("shop"), r.shopName},
                  {QStringLiteral("from"), double(f.from)},
                  {QStringLiteral("to"), double(f.to)},
                  {QStringLiteral("created"), pair(f.created)},
                  {QStringLiteral("delivered"), pair(f.delivered)},
                  {QStringLiteral("cancelled"), pair(f.cancelled)},
                  {QStringLiteral("methods"), methods},
                  {QStringLiteral("credit_used"), double(f.creditUsed)},
                  {QStringLiteral("actions"), double(f.sensitiveActions)},
                  {QStringLiteral("drawer"), drawer}};
    if (f.vat) {
        const TaxReport &t = *f.vat;
        o.insert(QStringLiteral("vat"),
                 QJsonObject{{QStringLiteral("invoices"), double(t.invoiceCount)}, {QStringLiteral("gross"), double(t.gross)},
                             {QStringLiteral("net"), double(t.net)},              {QStringLiteral("vat"), double(t.vat)},
                             {QStringLiteral("notes"), double(t.noteCount)},      {QStringLiteral("note_gross"), double(t.noteGross)},
                             {QStringLiteral("note_vat"), double(t.noteVat)}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ShiftReport> shiftReportFromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ShiftReport r;
    r.shiftNo = o[QStringLiteral("shift")].toInteger();
    r.openedAt = o[QStringLiteral("opened")].toInteger();
    r.closedAt = optNumber(o[QStringLiteral("closed")]);
    r.openingFloat = o[QStringLiteral("float")].toInteger();
    r.shopName = o[QStringLiteral("shop")].toString();
    PeriodFigures &f = r.figures;
    f.from = o[QStringLiteral("from")].toInteger();
    f.to = o[QStringLiteral("to")].toInteger();
    f.created = pair(o[QStringLiteral("created")]);
    f.delivered = pair(o[QStringLiteral("delivered")]);
    f.cancelled = pair(o[QStringLiteral("cancelled")]);
    for (const QJsonValue &m : o[QStringLiteral("methods")].toArray())
        f.methods << MethodTakings{m[QStringLiteral("method")].toString(), m[QStringLiteral("orders")].toInteger(),
                                   m[QStringLiteral("debts")].toInteger(), m[QStringLiteral("plans")].toInteger(),
                                   m[QStringLiteral("refunds")].toInteger()};
    f.creditUsed = o[QStringLiteral("credit_used")].toInteger();
    f.sensitiveActions = o[QStringLiteral("actions")].toInteger();
    if (o[QStringLiteral("vat")].isObject()) {
        const QJsonValue v = o[QStringLiteral("vat")];
        f.vat = TaxReport{v[QStringLiteral("invoices")].toInteger(), v[QStringLiteral("gross")].toInteger(),
                          v[QStringLiteral("net")].toInteger(),      v[QStringLiteral("vat")].toInteger(),
                          v[QStringLiteral("notes")].toInteger(),    v[QStringLiteral("note_gross")].toInteger(),
                          v[QStringLiteral("note_vat")].toInteger()};
    }
    for (const QJsonValue &d : o[QStringLiteral("drawer")].toArray())
        r.drawer << DrawerLine{d[QStringLiteral("method")].toString(), d[QStringLiteral("expected")].toInteger(),
                               optNumber(d[QStringLiteral("counted")])};
    return r;
}
