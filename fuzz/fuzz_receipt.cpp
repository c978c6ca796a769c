// The printed invoice from any order contents the engine could hold: names,
// notes and texts of any length and script, amounts up to the 64-bit limit.
// The layout must fit the paper's width and the image must come out whole.

#include "fuzz_gui.h"
#include "fuzz_support.h"
#include "printing/receipt_renderer.h"

#include <QImage>

namespace {

// The engine refuses amounts whose sums overflow; the fuzzer keeps to that.
bool add(qint64 &sum, qint64 amount) { return !qAddOverflow(sum, amount, &sum); }

// Draws 0 to 3, so about half the amounts are ordinary ones, a quarter are zero and a quarter are
// huge. A divisor of 1 gives the 64-bit maximum itself, which makes the overflow paths in
// invoice() easy to reach.
qint64 amount(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return 0;
    case 1:
        return std::numeric_limits<qint64>::max() / in.ConsumeIntegralInRange<qint64>(1, 1000);
    default:
        return in.ConsumeIntegralInRange<qint64>(0, 100000000);
    }
}

// Builds an order whose sums agree with each other, or returns nothing when a line or the subtotal
// would overflow. Draws happen in field order, so moving one changes what a saved crash input
// means.
std::optional<InvoiceData> invoice(FuzzedDataProvider &in)
{
    InvoiceData d;
    d.laundryName = fuzz::text(in, 120);
    d.locationText = fuzz::text(in, 120);
    d.shopPhone = fuzz::text(in, 20);
    d.footer = fuzz::text(in, 300);
    d.orderNo = in.ConsumeIntegralInRange<qint64>(1, 999999999);
    d.createdAt = in.ConsumeIntegralInRange<qint64>(0, 253402300799000LL);
    const int lines = in.ConsumeIntegralInRange(0, 12);
    static const QStringList types = {QStringLiteral("wash_iron"), QStringLiteral("iron"), QStringLiteral("dry_clean"),
                                      QStringLiteral("express"), QStringLiteral("other")};
    for (int i = 0; i < lines; ++i) {
        LineView l;
        l.itemName = fuzz::text(in, 80);
        // Half the draws use a listed service type, the other half free text, so the layout also
        // meets types outside the list.
        l.serviceType = in.ConsumeBool() ? types.at(in.ConsumeIntegralInRange<qsizetype>(0, types.size() - 1))
                                         : fuzz::text(in, 20);
        l.qty = in.ConsumeIntegralInRange<qint64>(1, 1000);
        l.unitPrice = amount(in);
        l.unit = in.ConsumeBool() ? QStringLiteral("m") : QString();
        qint64 line = 0;
        // Both steps can overflow: 1000 pieces at the 64-bit maximum fail in the product, while
        // two lines that each fit can still fail in the sum.
        if (qMulOverflow(l.qty, l.unitPrice, &line) || !add(d.subtotal, line))
            return std::nullopt;
        d.lines << l;
    }
    // Each range ends at what the earlier draws left over, so due never goes negative. With a
    // subtotal of 1000 and a discount of 200 the total is 800; a credit of 300 then allows at most
    // 500 paid, which leaves 0 due.
    d.discount = in.ConsumeIntegralInRange<qint64>(0, d.subtotal);
    d.total = d.subtotal - d.discount;
    d.creditApplied = in.ConsumeIntegralInRange<qint64>(0, d.total);
    d.paidAmount = in.ConsumeIntegralInRange<qint64>(0, d.total - d.creditApplied);
    d.due = d.total - d.paidAmount - d.creditApplied;
    d.cancelled = in.ConsumeBool();
    if (in.ConsumeBool()) {
        d.customerName = fuzz::text(in, 80);
        d.customerPhone = QStringLiteral("0") + fuzz::text(in, 12);
    }
    if (in.ConsumeBool())
        d.notes = fuzz::text(in, 500);
    // The engine always gives a token (ten digits; older files may hold other
    // printable ASCII), which the barcode can carry.
    for (int i = in.ConsumeIntegralInRange(1, 20); i > 0; --i)
        d.scanToken += QChar(in.ConsumeIntegralInRange<char16_t>(0x20, 0x7e));
    if (in.ConsumeBool()) {
        d.subscriptionCredit = amount(in);
        if (in.ConsumeBool())
            d.subscriptionExpiry = in.ConsumeIntegralInRange<qint64>(0, 253402300799000LL);
    }
    for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i)
        d.specialLines << fuzz::text(in, 60);
    if (in.ConsumeBool()) {
        InvoiceTax tax;
        tax.vatRateBp = in.ConsumeIntegralInRange(0, 10000);
        // The VAT amount is drawn independently of the rate, so the two need not agree. What does
        // hold is that net and VAT add up to the total.
        tax.vatAmount = in.ConsumeIntegralInRange<qint64>(0, d.total);
        tax.netAmount = d.total - tax.vatAmount;
        tax.sellerVat = fuzz::text(in, 20);
        tax.sellerName = fuzz::text(in, 120);
        tax.sellerAddress = fuzz::text(in, 200);
        // Only a cancelled order gets a note, and its time starts at createdAt, so a note is never
        // older than its order.
        if (d.cancelled) {
            tax.noteNo = in.ConsumeIntegralInRange<qint64>(1, 999999999);
            tax.noteCreatedAt = in.ConsumeIntegralInRange<qint64>(d.createdAt, 253402300799000LL);
        }
        d.tax = tax;
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool a4 = in.ConsumeBool();
    const auto d = invoice(in);
    if (!d)
        return 0;
    const ReceiptLayout layout = layoutReceipt(*d, a4);
    const double width = layout.geometry.width;
    // The upper bound also catches an infinite height, and a NaN fails the first comparison.
    FUZZ_CHECK(layout.height > 0 && layout.height < 1e6);
    for (const ReceiptItem &item : layout.items) {
        FUZZ_CHECK(item.y >= 0 && item.y + item.height <= layout.height);
        // An item with a null box is exempt. Other boxes may stick out by half a unit on either
        // side, while the vertical check above allows no slack.
        FUZZ_CHECK(item.box.isNull() || (item.box.left() >= -0.5 && item.box.right() <= width + 0.5));
    }
    const RenderedReceipt image = renderReceipt(layout);
    FUZZ_CHECK(image.width == int(width) && image.height > 0);
    // Decoding the PNG bytes again tests the data and not just the reported size. A failed decode
    // gives a 0 by 0 image, which cannot match because the height was just checked to be above
    // zero.
    const QImage decoded = QImage::fromData(image.png, "PNG");
    FUZZ_CHECK(decoded.width() == image.width && decoded.height() == image.height);
    return 0;
}
