#include "exports/export_job.h"

#include "exports/export_tables.h"
#include "exports/table_pdf.h"

#include <QDir>
#include <QFile>

namespace {

struct PlannedFile {
    QString name;
    QList<ExportTable> tables; // read when the file is written
    ExportPart part;
};

QString whatOf(ExportPart part)
{
    switch (part) {
    case ExportPart::Orders:
        return QStringLiteral("الطلبات");
    case ExportPart::Payments:
        return QStringLiteral("المدفوعات");
    case ExportPart::Vat:
    case ExportPart::VatPdf:
        return QStringLiteral("ضريبة-القيمة-المضافة");
    case ExportPart::Customers:
        return QStringLiteral("العملاء");
    }
    return QString();
}

// Each file of the request: a workbook per part (the orders with a sheet of
// their lines), or a CSV file per table, and the PDF.
QList<std::pair<QString, ExportPart>> filesOf(const ExportRequest &r)
{
    QList<std::pair<QString, ExportPart>> out;
    const auto name = [&](const QString &what, const QString &suffix) {
        return exportFileName(r.shopName, what, r.from, r.to, suffix);
    };
    for (const ExportPart part : r.parts) {
        if (part == ExportPart::VatPdf)
            out.append({name(whatOf(part), QStringLiteral(".pdf")), part});
        else if (r.xlsx)
            out.append({name(whatOf(part), QStringLiteral(".xlsx")), part});
        else {
            out.append({name(whatOf(part), QStringLiteral(".csv")), part});
            if (part == ExportPart::Orders)
                out.append({name(QStringLiteral("بنود-الطلبات"), QStringLiteral(".csv")), part});
        }
    }
    return out;
}

// The part whose tables a part's file is written from.
ExportPart sourceOf(ExportPart part)
{
    return part == ExportPart::VatPdf ? ExportPart::Vat : part;
}

} // namespace

QStringList exportFileNames(const ExportRequest &request)
{
    QStringList names;
    for (const auto &[name, part] : filesOf(request))
        names << name;
    return names;
}

QStringList writeExports(Db &db, const ExportRequest &r, const std::function<bool()> &keepGoing,
                         const std::function<void(double)> &progress)
{
    // Read first (a tenth of the way), then written row by row. The VAT's rows
    // serve its sheet and its PDF alike, read once.
    QHash<ExportPart, QList<ExportTable>> tables;
    for (const ExportPart part : r.parts) {
        const ExportPart source = sourceOf(part);
        if (tables.contains(source))
            continue;
        QList<ExportTable> &t = tables[source];
        switch (source) {
        case ExportPart::Orders:
            t << ordersTable(db, r.from, r.to) << orderLinesTable(db, r.from, r.to);
            break;
        case ExportPart::Payments:
            t << paymentsTable(db, r.from, r.to);
            break;
        case ExportPart::Vat:
        case ExportPart::VatPdf:
            t << vatTable(db, r.from, r.to);
            break;
        case ExportPart::Customers:
            t << customersTable(db, r.now);
            break;
        }
        if (!keepGoing())
            throw ExportCancelled();
    }
    progress(0.1);

    const QList<std::pair<QString, ExportPart>> files = filesOf(r);
    qint64 total = 0;
    for (const auto &[name, part] : files)
        for (const ExportTable &t : tables.value(sourceOf(part)))
            total += t.rows.size() + 1;
    qint64 done = 0;
    const auto row = [&] {
        ++done;
        if (done % 256 == 0)
            progress(0.1 + 0.9 * double(done) / double(std::max<qint64>(total, 1)));
        return keepGoing();
    };

    QStringList written;
    try {
        int csvOfOrders = 0;
        for (const auto &[name, part] : files) {
            const QString path = QDir(r.folder).filePath(name);
            const QList<ExportTable> &t = tables[sourceOf(part)];
            if (part == ExportPart::VatPdf) {
                QStringList heading{r.periodText};
                if (!r.vatNumber.isEmpty())
                    heading.prepend(QStringLiteral("الرقم الضريبي: ") + r.vatNumber);
                writeTablePdf(t.first(), r.shopName, QStringLiteral("تقرير ضريبة القيمة المضافة"), heading, path, row);
            } else if (r.xlsx) {
                writeXlsx(t, path, row);
            } else {
                // The orders' two CSV files: the orders, then their lines.
                const int which = part == ExportPart::Orders ? csvOfOrders++ : 0;
                writeCsv(t.at(which), path, row);
            }
            written << path;
        }
    } catch (...) {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        throw;
    }
    progress(1.0);
    return written;
}
