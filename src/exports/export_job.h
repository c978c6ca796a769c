#pragma once
// One export of a period for the accountant: the files chosen (orders with their
// lines, payments, the VAT rows, the VAT as a PDF, the customers), as Excel
// workbooks or CSV files, named with the shop and the period, written into one
// folder. Runs on any thread over its own connection; reports its progress and
// can be stopped, leaving none of its files behind.

#include "storage/db.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

enum class ExportPart { Orders, Payments, Vat, VatPdf, Customers };

struct ExportRequest {
    QList<ExportPart> parts;
    bool xlsx = true; // else CSV
    QString folder;
    QString shopName;
    QString vatNumber; // on the VAT PDF's heading, when set
    QString periodText;
    qint64 from = 0;
    qint64 to = 0;
    qint64 now = 0; // the customers' balances as of this time
};

// The names of the files the request writes, in order (without the folder).
QStringList exportFileNames(const ExportRequest &request);

// Writes the request's files and gives their paths. `progress` gets 0 to 1 as it
// goes; `keepGoing` is asked between rows and false stops it (ExportCancelled),
// removing the files it wrote. Raises ExportError when a file cannot be written
// (the files written before it are removed too).
QStringList writeExports(Db &db, const ExportRequest &request, const std::function<bool()> &keepGoing,
                         const std::function<void(double)> &progress);
