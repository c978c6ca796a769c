#pragma once
// What the owner hands to the accountant: the period's orders, their lines,
// the payments, the VAT month (each invoice and credit note, then the totals) and
// the customers with their balances, as tables read from the books; then
// written as CSV (UTF-8 with a byte order mark, so Excel opens the Arabic right)
// or as an Excel workbook (libxlsxwriter: numbers as numbers, times as dates,
// sheets right to left).

#include "storage/db.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

struct ExportColumn {
    enum class Kind {
        Text,
        Integer,
        Money, // halalas in the table; riyals with two decimals in the files
        Time,  // epoch ms in the table; local date and time in the files
    };
    QString title;
    Kind kind = Kind::Text;
};

struct ExportTable {
    QString name; // the sheet's name, and the CSV file's part
    QList<ExportColumn> columns;
    QList<QVariantList> rows; // one value per column: QString, qint64 or null
};

// The orders created in [from, to): number, time, customer, phone, status, the
// invoice kind, subtotal, discount, total, VAT, paid, credit, due.
ExportTable ordersTable(Db &db, qint64 from, qint64 to);
// Their lines: order number, item, service type, quantity, unit, unit price, amount.
ExportTable orderLinesTable(Db &db, qint64 from, qint64 to);
// The payments of [from, to): time, kind, method, amount (refunds below zero),
// customer, the orders they went to.
ExportTable paymentsTable(Db &db, qint64 from, qint64 to);
// The tax invoices and credit notes of [from, to), then a totals row: the rows
// of the month's VAT report.
ExportTable vatTable(Db &db, qint64 from, qint64 to);
// Every customer with their debt and usable credit at `now`.
ExportTable customersTable(Db &db, qint64 now);

// A cell as the CSV file writes it.
QString csvCell(const ExportColumn &column, const QVariant &value);
// The whole table as CSV: a byte order mark, the titles, the rows; CRLF line
// ends, every field quoted that holds a comma, a quote or a line break.
QByteArray csvText(const ExportTable &table);

// Writes the file at `path`, whole or not at all. `keepGoing` is asked between
// rows; false stops the writing (ExportCancelled) and leaves no file behind.
// Raises ExportError when the file cannot be written.
void writeCsv(const ExportTable &table, const QString &path, const std::function<bool()> &keepGoing = {});
void writeXlsx(const QList<ExportTable> &sheets, const QString &path, const std::function<bool()> &keepGoing = {});

struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct ExportCancelled : std::runtime_error {
    ExportCancelled() : std::runtime_error("export cancelled") {}
};

// "<shop>-<what>-<first day>_<last day><suffix>" with the shop's name made safe
// as for the backups; one day gives that day alone.
QString exportFileName(const QString &shopName, const QString &what, qint64 from, qint64 to, const QString &suffix);
