#pragma once
// The owner's report of a period: the drawer's figures over it (periodFigures:
// the same queries as the X and Z reports) and what the reports page adds to
// them: sales with their average, debts added and settled, new and returning
// customers, sales per day (per hour for one day) beside the period before, sales
// by service type and the items that bring most. Every figure is read from the
// books over a time range.

#include "domain/period_figures.h"
#include "storage/db.h"

#include <QList>
#include <QString>
#include <QStringList>

// One bar of the sales chart: the orders created from `start` to the next bar's
// start (cancelled ones left out).
struct SalesPoint {
    qint64 start = 0; // epoch ms, a local day's or hour's start
    qint64 orders = 0;
    qint64 sales = 0;
    bool operator==(const SalesPoint &) const = default;
};

// A share of the sales: a service type's code or an item's name, with what its
// order lines brought (quantity × unit price) and on how many orders.
struct SalesShare {
    QString key;
    qint64 amount = 0;
    qint64 orders = 0;
    bool operator==(const SalesShare &) const = default;
};

struct PeriodReport {
    PeriodFigures figures;
    // Orders created in the period and not cancelled.
    CountAndTotal sales;
    qint64 averageOrder() const { return sales.count > 0 ? (sales.total + sales.count / 2) / sales.count : 0; }
    // What deliveries of the period left owing (their total less the credit and
    // the order payments taken up to the delivery), and what settlements paid.
    qint64 debtsAdded = 0;
    qint64 debtsSettled = 0;
    // Customers with an order in the period: their first order ever in it, or an
    // earlier one too.
    qint64 newCustomers = 0;
    qint64 returningCustomers = 0;
    // The sales on the bars of seriesStarts; the period before it on bars
    // shifted back by the period's length.
    QList<SalesPoint> series;
    QList<SalesPoint> previousSeries;
    // Largest first; the items at most ten.
    QList<SalesShare> byService;
    QList<SalesShare> topItems;
    bool operator==(const PeriodReport &) const = default;
};

// The report of [from, to), both a local day's start.
PeriodReport periodReport(Db &db, qint64 from, qint64 to, const QStringList &enabledMethods, bool taxInvoicing);

// The starts of the bars of [from, to): hours for a single day, local days up to
// 62 days, months beyond (the first bar starts at `from`, the others on the 1st).
QList<qint64> seriesStarts(qint64 from, qint64 to);

// A customer who has not come back: the last order and when.
struct LapsedCustomer {
    qint64 id = 0;
    QString name;
    QString phone;
    qint64 lastOrderAt = 0;
    bool operator==(const LapsedCustomer &) const = default;
};

// Customers whose last order was created before `before`, the most recent first,
// at most `limit`.
QList<LapsedCustomer> lapsedCustomers(Db &db, qint64 before, int limit = 50);
