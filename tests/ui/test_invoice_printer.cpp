// The printer glue: the job name and page the print dialog starts from, and a
// print that keeps the invoice's page whatever paper the dialog proposed.
#include "counter/invoice_printer.h"

#include "printing/receipt_renderer.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A blank image is enough, because the tests look at sizes and not at what is drawn. The page is
// derived from the pixel size and the a4 flag, and number 57 becomes the job name "invoice-57".
PrintableInvoice sampleInvoice(bool a4)
{
    PrintableInvoice invoice;
    invoice.image = QImage(a4 ? 1000 : 576, 1152, QImage::Format_Grayscale8);
    invoice.image.fill(Qt::white);
    invoice.page = receiptPage(invoice.image.size(), a4);
    invoice.jobName = invoiceJobName(57);
    return invoice;
}

} // namespace

class TestInvoicePrinter : public QObject {
    Q_OBJECT

private slots:
    void printerStartsFromTheInvoicePage()
    {
        const PrintableInvoice invoice = sampleInvoice(false);
        const auto printer = invoicePrinter(invoice);
        QCOMPARE(printer->docName(), QStringLiteral("invoice-57"));
        // Full page puts the origin at the paper's edge, not inside the printer's margins.
        QVERIFY(printer->fullPage());
        const QSizeF page = printer->pageLayout().pageSize().size(QPageSize::Point);
        // The size passes through QPageSize as floating point, hence a tolerance instead of
        // equality.
        QVERIFY(std::abs(page.width() - invoice.page.size.width()) < 1e-3);
        QVERIFY(std::abs(page.height() - invoice.page.size.height()) < 1e-3);
    }

    void printKeepsTheInvoicePage_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::newRow("roll") << false;
        QTest::newRow("a4") << true;
    }
    void printKeepsTheInvoicePage()
    {
        QFETCH(bool, a4);
        const PrintableInvoice invoice = sampleInvoice(a4);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        const auto printer = invoicePrinter(invoice);
        // Writing a PDF lets the test run without a printer and leaves a file whose page size can
        // be read back.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        // What a dialog might have proposed.
        printer->setPageSize(QPageSize(a4 ? QPageSize::Letter : QPageSize::A4));
        QVERIFY(printInvoiceOn(*printer, invoice));

        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Latin-1 turns every byte into one character, so the compressed parts of the file cannot
        // disturb the search.
        const QString text = QString::fromLatin1(pdf.readAll());
        const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(text);
        QVERIFY(box.hasMatch());
        // The print path goes through Qt's page sizes, which are whole points.
        QCOMPARE(box.captured(1).toDouble(), std::round(invoice.page.size.width()));
        QCOMPARE(box.captured(2).toDouble(), std::round(invoice.page.size.height()));
        // The embedded image must keep its pixel width, 576 for the roll and 1000 for A4, so it
        // was not resampled to the page.
        QVERIFY(text.contains(QStringLiteral("/Width %1").arg(invoice.image.width())));
    }
};

QTEST_MAIN(TestInvoicePrinter)
#include "test_invoice_printer.moc"
