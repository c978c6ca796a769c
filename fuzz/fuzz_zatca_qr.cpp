// The tax invoice QR: anything a forged code holds must parse or be refused
// cleanly, and what parses must survive our own encoding unchanged.

#include "fuzz_support.h"
#include "tax/zatca_qr.h"

namespace {

const QString kSeller = QStringLiteral("مغسلة");
const QString kVatNumber = QStringLiteral("300000000000003");

void encodedFieldsParseBack(FuzzedDataProvider &in)
{
    const QString seller = fuzz::text(in);
    const QString vatNumber = fuzz::text(in, 40);
    // Whole seconds from 1970 to 9999, as our own codes carry them.
    const qint64 time = in.ConsumeIntegralInRange<qint64>(0, 253402300799LL) * 1000;
    const qint64 total = in.ConsumeIntegralInRange<qint64>(0, std::numeric_limits<qint64>::max());
    const qint64 vat = in.ConsumeIntegralInRange<qint64>(0, total);
    const QString qr = zatcaQr(time, seller, total, vat, vatNumber);
    const auto info = parseZatcaQr(qr);
    // A seller name and a VAT number must be there, but an empty one is still there.
    FUZZ_CHECK(info.has_value());
    FUZZ_CHECK(info->issuedAt == time);
    FUZZ_CHECK(info->totalHalalas == total);
    FUZZ_CHECK(looksLikeZatcaQr(qr) == (qr.size() >= 40));
}

void scannedTextParsesSanely(const QString &scanned)
{
    const auto info = parseZatcaQr(scanned);
    FUZZ_CHECK(!looksLikeZatcaQr(scanned) || info.has_value());
    if (!info)
        return;
    // Our encoding keeps whole seconds; the time and total found must come back.
    const qint64 seconds = info->issuedAt - info->issuedAt % 1000 - (info->issuedAt % 1000 < 0 ? 1000 : 0);
    const auto again = parseZatcaQr(zatcaQr(seconds, kSeller, info->totalHalalas, 0, kVatNumber));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->issuedAt == seconds);
    FUZZ_CHECK(again->totalHalalas == info->totalHalalas);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        encodedFieldsParseBack(in);
    else
        scannedTextParsesSanely(fuzz::text(in.ConsumeRemainingBytesAsString()));
    return 0;
}
