#pragma once
// Orders made through the engine on the test shop, read back as the invoice
// code reads them, and barcodes read back from rendered PNGs with ZXing.

#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "printing/invoice_content.h"
#include "support/shop.h"
#include "support/zatca_tlv.h"

#include <QImage>
#include <QTest>

struct InvoiceShop : Shop {
    Repository repo{engine};

    InvoiceShop()
    {
        engine.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الندى"));
        engine.setSetting(SettingKey::locationText, QStringLiteral("الرياض، حي النخيل"));
        engine.setSetting(SettingKey::phone, QStringLiteral("0112223344"));
    }

    LineInput line(const QString &item, const QString &type, qint64 qty) { return {itemId(item), type, qty}; }

    // Every member has an initializer, so a request may name only the fields it sets.
    struct OrderRequest {
        std::optional<qint64> customer{};
        QList<LineInput> lines{};
        qint64 discount = 0;
        bool payNow = false;
        bool useCredit = false;
        SpecialOptions special{};
        QString notes{};
    };
    qint64 order(const OrderRequest &request)
    {
        const QList<LineInput> lines =
            request.lines.isEmpty() ? QList<LineInput>{line(QStringLiteral("ثوب"), QStringLiteral("wash_iron"), 1)} : request.lines;
        return engine
            .createOrder({.customerId = request.customer,
                          .lines = lines,
                          .discount = request.discount,
                          .notes = request.notes,
                          .special = request.special,
                          .useCredit = request.useCredit,
                          .payNow = request.payNow})
            .orderId;
    }

    OrderDetail detail(qint64 id)
    {
        const auto d = repo.orderDetail(id);
        if (!d)
            qFatal("order %lld vanished", id);
        return *d;
    }
    InvoiceData data(qint64 id) { return InvoiceData::from(engine, detail(id)); }

    // The four kinds of invoice a shop prints.
    qint64 plainOrder() { return order({}); }
    qint64 taxOrder()
    {
        enableTax();
        return order({});
    }
    // A tax order cancelled a minute after creation, so the note's time differs.
    qint64 creditNoteOrder()
    {
        const qint64 id = taxOrder();
        now += 60000;
        engine.cancelOrder(id);
        return id;
    }
    qint64 cancelledPlainOrder()
    {
        const qint64 id = plainOrder();
        engine.cancelOrder(id);
        return id;
    }
};

// The QR elements of this shop's one-thobe tax order (4 riyals holding 0.52 of
// VAT), stamped at `utc`: the order's creation, or a minute later for its credit note.
inline const QString kOrderUtc = QStringLiteral("2025-12-06T05:46:40Z"); // Shop::now
inline const QString kNoteUtc = QStringLiteral("2025-12-06T05:47:40Z");
inline testsupport::QrElements thobeQr(const QString &utc)
{
    return {{1, QStringLiteral("مؤسسة لومارا للغسيل")}, {2, QStringLiteral("310122393500003")}, {3, utc},
            {4, QStringLiteral("4.00")}, {5, QStringLiteral("0.52")}};
}

#ifdef LAUNDRY_TEST_BARCODES
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

struct ReadCode {
    bool found = false;
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
    QString text;
    QString ecLevel;
};

// Reads the first symbol of `formats` in a PNG.
inline ReadCode readCode(const QByteArray &png, ZXing::BarcodeFormats formats)
{
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    const ZXing::Result r =
        ZXing::ReadBarcode({image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                            int(image.bytesPerLine())},
                           hints);
    ReadCode out;
    out.found = r.isValid();
    out.format = r.format();
    out.text = QString::fromStdString(r.text());
    out.ecLevel = QString::fromStdString(r.ecLevel());
    return out;
}
#endif
