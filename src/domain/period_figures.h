#pragma once
// What the books say of a period: the orders created, delivered and cancelled
// in it, the money taken and paid back by payment method, the prepaid credit
// used, the VAT, and the sensitive actions. Every figure is read from the
// books themselves (orders, payments, the credit ledger, credit notes, the
// audit trail) over a time range that each table's index serves, never from
// counters kept beside them. The cash drawer's X and Z reports are made of it.

#include "domain/models.h"
#include "storage/db.h"

#include <QList>
#include <QString>

#include <optional>

// Money of one payment method in a period.
struct MethodTakings {
    QString method;
    qint64 orderPayments = 0;   // taken for orders
    qint64 debtSettlements = 0; // taken for debts of delivered orders
    qint64 planSales = 0;       // taken for prepaid plans
    qint64 refunds = 0;         // paid back (cancelled orders)
    qint64 takings() const { return orderPayments + debtSettlements + planSales; }
    bool operator==(const MethodTakings &) const = default;
};

struct CountAndTotal {
    qint64 count = 0;
    qint64 total = 0;
    bool operator==(const CountAndTotal &) const = default;
};

struct PeriodFigures {
    qint64 from = 0; // epoch ms, included
    qint64 to = 0;   // epoch ms, excluded
    CountAndTotal created;   // orders created in the period, cancelled later or not
    CountAndTotal delivered; // orders handed over in the period
    CountAndTotal cancelled; // orders cancelled in the period
    // Every method the shop has enabled, then any other that moved money, in the
    // methods' order.
    QList<MethodTakings> methods;
    // Prepaid credit orders took, less what cancellations gave back to the lots.
    qint64 creditUsed = 0;
    // Present when the shop issues tax invoices.
    std::optional<TaxReport> vat;
    qint64 sensitiveActions = 0; // entries of the audit trail
    MethodTakings of(const QString &method) const;
    qint64 takings() const;
    qint64 refunds() const;
    bool operator==(const PeriodFigures &) const = default;
};

// The simplified invoices and credit notes created in [from, to).
TaxReport taxReportOf(Db &db, qint64 from, qint64 to);

// The figures of [from, to). `enabledMethods` are listed even without money;
// `taxInvoicing` decides whether the VAT is given.
PeriodFigures periodFigures(Db &db, qint64 from, qint64 to, const QStringList &enabledMethods, bool taxInvoicing);
