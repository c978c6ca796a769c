// Typed amounts and mobile numbers: what the clerk types either gives an amount
// that prints back to the same amount, or is refused; a mobile number reduces to
// nine digits starting with 5 that reduce to themselves in every accepted form.

#include "domain/repository.h"
#include "fuzz_support.h"
#include "vocabulary/vocabulary.h"

namespace {

void typedAmount(const QString &typed)
{
    const auto amount = parseMoney(typed);
    if (!amount)
        return;
    FUZZ_CHECK(*amount >= 0);
    FUZZ_CHECK(parseMoney(money(*amount, false)) == amount);
}

void amountPrintsBack(qint64 amount)
{
    const auto back = parseMoney(money(amount, false));
    if (amount < 0)
        FUZZ_CHECK(!back.has_value()); // the clerk never types a negative amount
    else
        FUZZ_CHECK(back == amount);
}

void typedPhone(const QString &typed)
{
    const QString nine = mobileDigits(typed);
    if (nine.isEmpty())
        return;
    FUZZ_CHECK(nine.size() == 9 && nine.front() == QLatin1Char('5'));
    for (const QChar c : nine)
        FUZZ_CHECK(isAsciiDigit(c));
    FUZZ_CHECK(digits(typed).endsWith(nine));
    for (const QString &form : {nine, QStringLiteral("0") + nine, QStringLiteral("+966 ") + nine,
                                QStringLiteral("00966-0") + nine})
        FUZZ_CHECK(mobileDigits(form) == nine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        typedAmount(fuzz::text(in.ConsumeRemainingBytesAsString()));
        break;
    case 1:
        amountPrintsBack(in.ConsumeIntegral<qint64>());
        break;
    default:
        typedPhone(fuzz::text(in.ConsumeRemainingBytesAsString()));
        break;
    }
    return 0;
}
