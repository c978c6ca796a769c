// Writes every image and PDF of one order's invoice, for people to look at:
//   invoice_images <data folder> <order number> <output folder>
// The data folder is one made by demo_data (laundry.db and laundry.key, opened
// as the application opens them). Files written:
//   invoice-<N>-roll.png, invoice-<N>-a4.png   the printed receipt in both formats
//   invoice-<N>-colour.png                     the colour invoice
//   invoice-<N>.pdf                            the printed invoice, for the shop's paper setting
//   invoice-<N>-colour.pdf                     the colour invoice as sent on WhatsApp

#include "app/startup.h"
#include "domain/repository.h"
#include "printing/color_invoice.h"
#include "printing/invoice_pdf.h"
#include "printing/receipt_renderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char *argv[])
{
    // Images and PDFs only: no window, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool numberOk = false;
    const qint64 orderNo = args.value(2).toLongLong(&numberOk);
    if (args.size() != 4 || !numberOk) {
        std::fprintf(stderr, "usage: %s <data folder> <order number> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const QString folder = args.at(1);
        if (!QFile::exists(QDir(folder).filePath(QStringLiteral("laundry.db"))))
            throw std::runtime_error(folder.toStdString() + " holds no laundry.db");
        const auto protector = platform::systemKeyProtector();
        Engine engine(openShopDatabase(DataFiles(folder), *protector, wallClock()), wallClock());
        Repository repo(engine);
        const auto id = repo.orderIdByNo(orderNo);
        const auto order = id ? repo.orderDetail(*id) : std::nullopt;
        if (!order)
            throw std::runtime_error("no order number " + std::to_string(orderNo));

        const QDir out(args.at(3));
        if (!out.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot create " + out.path().toStdString());
        const QString base = out.filePath(QStringLiteral("invoice-%1").arg(orderNo));
        const InvoiceData data = InvoiceData::from(engine, *order);
        write(base + QStringLiteral("-roll.png"), renderInvoice(data, false).png);
        write(base + QStringLiteral("-a4.png"), renderInvoice(data, true).png);
        write(base + QStringLiteral("-colour.png"), renderColorInvoice(data).png);
        write(base + QStringLiteral(".pdf"), buildInvoicePdf(engine, *order));
        write(base + QStringLiteral("-colour.pdf"), buildColorInvoicePdf(engine, *order));
        std::printf("order %lld: %s, %s\n", orderNo, qPrintable(order->row.status),
                    order->tax ? (order->tax->isCreditNote() ? "credit note" : "tax invoice") : "plain invoice");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
