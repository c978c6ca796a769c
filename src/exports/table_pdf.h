#pragma once
// A table from the books as a PDF for the accountant (the month's VAT report):
// A4 portrait pages, right to left, in the embedded Cairo font, as real text
// that can be searched and copied.

#include "exports/export_tables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The table on as many A4 pages as its rows need. The first page opens with the
// shop's name and the title centred, then the heading lines (the VAT number, the
// month, ...). Every page repeats the column titles at its top and says "صفحة N
// من M" at its foot. The first column stands at the right edge; amounts and
// numbers keep their written order, amounts as the invoices write them with
// their whole riyals in line. Columns are as wide as their content; a table too
// wide for the page gets a smaller font, step by step. A last row that reads
// "الإجمالي" (the totals of the VAT table) is bold under a rule.
// `keepGoing` is asked between rows; false stops the drawing (ExportCancelled).
QByteArray tablePdf(const ExportTable &table, const QString &shopName, const QString &title, const QStringList &heading,
                    const std::function<bool()> &keepGoing = {});

// The same written at `path`, whole or not at all: a stopped or failed writing
// leaves no file behind. Raises ExportError when the file cannot be written.
void writeTablePdf(const ExportTable &table, const QString &shopName, const QString &title, const QStringList &heading,
                   const QString &path, const std::function<bool()> &keepGoing = {});
