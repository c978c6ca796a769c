/*
 * Converts between stored values and the texts people type, search for and read: amounts in
 * halalas, times in epoch milliseconds, names, and the codes of errors, statuses and actions.
 * Typed amounts come in through parseMoney and go out through money; names are folded on UTF-8
 * bytes so that both entry points share one set of rules. The label tables are built on first use
 * and stay unchanged, and the lookup functions at the end work on whichever table they are given.
 * Arithmetic on amounts stays in integers and guards the ends of the 64-bit range.
 */
#include "vocabulary/vocabulary.h"

#include <cstdio>

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QtNumeric>

#include <limits>

QChar westernDigit(QChar c, bool extended)
{
    // Both digit blocks run from zero to nine without gaps, so the distance from the block's zero
    // is the digit: U+0665 minus U+0660 is 5, which gives '5'.
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    if (extended && u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    return c;
}

namespace {

// The two UTF-8 bytes of U+06xx.
constexpr unsigned char kLeadD8 = 0xD8; // U+0600..U+063F
constexpr unsigned char kLeadD9 = 0xD9; // U+0640..U+067F

// What a letter of the Arabic block folds to: its own bytes (0), bare alef (1),
// haa (2), yaa (3), or nothing (4).
int foldOf(unsigned char lead, unsigned char next)
{
    // The result is an index into kInto in searchFoldUtf8, so a new class needs an entry there.
    // The caller has already checked that the lead is one of the two bytes, so anything other than
    // D8 is treated as D9 below.
    if (lead == kLeadD8) {
        switch (next) {
        case 0xA2: // آ
        case 0xA3: // أ
        case 0xA5: // إ
            return 1;
        case 0xA9: // ة
            return 2;
        default:
            return 0;
        }
    }
    if (next == 0xB1) // ٱ
        return 1;
    if (next == 0x89) // ى
        return 3;
    // Tatweel (U+0640), tanween, the short vowels, shadda, sukun, the marks of
    // madda and hamza above or below (U+064B..U+065F), superscript alef (U+0670).
    if (next == 0x80 || (next >= 0x8B && next <= 0x9F) || next == 0xB0)
        return 4;
    return 0;
}

} // namespace

// Runs in two stages: a read-only scan for the first letter that folds, then a copy from that
// point on. When it returns false, `out` has not been touched and may hold old text, so the caller
// must use its own input.
bool searchFoldUtf8(std::string_view text, std::string &out)
{
    // The usual name has nothing to fold: found without writing anything.
    std::size_t first = 0;
    for (;; ++first) {
        // A foldable letter needs two bytes, so the scan can stop at the last one. Adding to
        // `first`, not subtracting from the size, keeps an empty text from wrapping the unsigned
        // arithmetic.
        if (first + 1 >= text.size())
            return false;
        const auto lead = static_cast<unsigned char>(text[first]);
        if ((lead == kLeadD8 || lead == kLeadD9) && foldOf(lead, static_cast<unsigned char>(text[first + 1])) != 0)
            break;
    }
    // Indexed by the result of foldOf: alef, haa and yaa in places 1 to 3. Place 4 is empty, so
    // appending it drops the mark; place 0 is not reached, because a fold of 0 copies the original
    // byte instead.
    static constexpr std::string_view kInto[] = {"", "\xD8\xA7", "\xD9\x87", "\xD9\x8A", ""};
    out.assign(text.substr(0, first));
    for (std::size_t i = first; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Continuation bytes are 0x80..0xBF, so a lead byte is never inside another letter.
        if ((lead == kLeadD8 || lead == kLeadD9) && i + 1 < text.size()) {
            const int fold = foldOf(lead, static_cast<unsigned char>(text[i + 1]));
            if (fold != 0) {
                out += kInto[fold];
                // Steps over the second byte of the folded letter; the loop's own increment steps
                // over the first. Without it, a stray continuation byte would follow the
                // replacement and break the UTF-8.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return true;
}

QString searchFold(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string folded;
    // `folded` is still empty when nothing needed folding, so the original text is the answer in
    // that case.
    if (!searchFoldUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), folded))
        return text.toString();
    return QString::fromUtf8(folded.data(), qsizetype(folded.size()));
}

QString money(qint64 amount, bool symbol)
{
    const bool negative = amount < 0;
    // The magnitude is taken in unsigned arithmetic because the smallest qint64 has no positive
    // counterpart in its own type. The sign is put back at the end: -5 gives 0 and 5, then
    // "-0.05", where signed division would lose the minus.
    const quint64 a = negative ? quint64(0) - quint64(amount) : quint64(amount);
    QString number = QString::number(a / 100);
    // Whole riyals show no decimals, and others show two, padded with a zero: 1200 is "12" and
    // 1205 is "12.05".
    if (a % 100 != 0)
        number += QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    QString text = negative ? QStringLiteral("-") + number : number;
    if (symbol)
        text += QStringLiteral(" ر.س");
    return text;
}

std::optional<qint64> parseMoney(const QString &input)
{
    QString t = input.trimmed();
    t.replace(QChar(0x066B), QLatin1Char('.')); // Arabic decimal separator
    // A comma is not a thousands separator here: "1,250" is 1.25 riyals, or 125 halalas, and
    // "1,250.50" ends up with two points and is refused by the pattern.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    for (QChar &c : t)
        c = westernDigit(c);
    if (t.isEmpty())
        return std::nullopt;

    // Either side of the point may be empty, so ".5" and "5." both match. The check on both parts
    // below then refuses a lone sign or point.
    static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const auto m = number.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2), fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    // Exact decimal arithmetic: value = digits × 10^shift, then × 100 (in halalas).
    QString digits = whole + fraction;
    bool expOk = true;
    const qint64 exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong(&expOk);
    if (!expOk)
        return std::nullopt;
    // With leading zeros gone, the length of `digits` is the real width of the number, which the
    // range checks below count on. One digit is kept so that zero does not become empty.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Zero is settled before the exponent is applied, so "0e50" is 0 and not too large. "-0" is
    // accepted as well, while any other negative amount is refused.
    const bool isZero = digits.count(QLatin1Char('0')) == digits.size();
    if (m.captured(1) == QLatin1String("-") && !isZero)
        return std::nullopt;
    if (isZero)
        return 0;

    // An exponent at the edge of the 64-bit range must not wrap the arithmetic
    // below: a huge one is no amount, a tiny one is far below half a halala.
    qint64 shift = 0, width = 0;
    if (qSubOverflow(exponent, qint64(fraction.size()), &shift) || qAddOverflow(shift, qint64(2), &shift))
        return exponent > 0 ? std::nullopt : std::optional<qint64>(0);
    QString integerPart;
    bool roundUp = false;
    if (shift >= 0) {
        // The width is checked before the zeros are appended, so a large exponent cannot build a
        // huge string. The largest qint64 has 19 digits; a 19-digit number above it is caught by
        // toLongLong. For "1e3" the shift is 3 + 2 = 5, giving "100000" halalas.
        if (qAddOverflow(qint64(digits.size()), shift, &width) || width > 19)
            return std::nullopt;
        integerPart = digits + QString(int(shift), QLatin1Char('0'));
    } else {
        // For "12.345" the digits are 12345 and the shift is -3 + 2 = -1, so four digits are kept,
        // the dropped 5 rounds up and the result is 1235. With nothing kept, rounding still
        // counts: "0.005" gives 1. The shift is negative here, so a digit exists at position
        // `keep`.
        const qint64 keep = digits.size() + shift; // digits left of the point
        if (keep < 0)
            return 0; // far below half a halala
        integerPart = digits.left(int(keep));
        roundUp = digits.at(int(keep)).digitValue() >= 5; // halves away from zero
    }
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    bool ok = false;
    qint64 value = integerPart.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (roundUp) {
        if (value == std::numeric_limits<qint64>::max())
            return std::nullopt;
        ++value;
    }
    return value;
}

// Written by hand rather than through QDateTime::toString's format: lists show
// hundreds of these per read, and parsing the format each time costs more than
// the local time itself. Western digits always.
QString dateTime(qint64 ms)
{
    // The milliseconds are read in the machine's time zone, so the same moment can show another
    // hour or day on a machine set to a different zone.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate d = t.date();
    const QTime h = t.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), h.hour(), h.minute());
    return QString::fromLatin1(text);
}

QString dateOnly(qint64 ms)
{
    const QDate d = QDateTime::fromMSecsSinceEpoch(ms).date();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(text);
}

QString keepWrittenOrder(const QString &text)
{
    // After Arabic letters the bidi rules treat digits as Arabic numbers: "#57"
    // shows as "57#", "-5 ر.س" as "5- ر.س", and "2027-02-16" splits into
    // "16-02-2027". A left-to-right mark before each keeps them whole. A number
    // already marked, or one that continues a longer number, is skipped. Scanned
    // by hand: lists mark hundreds of lines per read.
    const qsizetype n = text.size();
    // Positions past the end answer false, so startsNumber can look ahead up to nine characters
    // without checking the length itself.
    auto digit = [&](qsizetype i) { return i < n && isAsciiDigit(text.at(i)); };
    auto dash = [&](qsizetype i) { return i < n && text.at(i) == u'-'; };
    // A sign counts only with a digit right after it, and a bare digit only when it opens a full
    // date. A plain "57" therefore gets no mark.
    auto startsNumber = [&](qsizetype i) {
        const QChar c = text.at(i);
        if (c == u'#' || c == u'-')
            return digit(i + 1);
        return digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) && dash(i + 4) && digit(i + 5) &&
               digit(i + 6) && dash(i + 7) && digit(i + 8) && digit(i + 9);
    };
    // Reads the character before i, so i must be above 0. It keeps the "-02" inside "2027-02-16"
    // from being marked as a negative number, and a number that already has its mark from getting
    // a second one.
    auto continues = [&](qsizetype i) {
        const QChar p = text.at(i - 1);
        return isAsciiDigit(p) || p == u'#' || p == u'-' || p == QChar(0x200E);
    };
    QString out;
    qsizetype copied = 0;
    bool marked = false;
    for (qsizetype i = 0; i < n; ++i) {
        if ((i > 0 && continues(i)) || !startsNumber(i))
            continue;
        // Copies only what lies between the previous mark and this one; `copied` is where the next
        // piece starts. The part after the last mark is added once the loop ends.
        out += QStringView(text).mid(copied, i - copied);
        out += QChar(0x200E);
        copied = i;
        marked = true;
    }
    if (!marked)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString arabicLine(const QString &text)
{
    // The leading mark is added unconditionally, even to an empty text, so a second call on the
    // same line would add another one.
    return QChar(0x200F) + keepWrittenOrder(text);
}

const QStringList &errorCodes()
{
    using namespace ErrorCode;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The other tables returned by reference below work the same way.
    static const QStringList codes = {
        invalidSpecial, alreadySent, alreadySending, emptyOrder, invalidQuantity, invalidLine, invalidDiscount,
        customerRequired, customerNotFound, orderNotFound, invalidStatus, notReady, orderCancelled,
        invalidAmount, overBalance, overDebt, insufficientCredit, customerRequiredForDebt, planNotFound,
        invalidPlan, invalidName, invalidPhone, duplicatePhone, duplicateName, customerHasHistory,
        notFound, shiftOpen, noOpenShift, countMissing, pinRequired, pinWrong, pinLocked, invalidPin, pinNotSet,
    };
    return codes;
}

QString errorMessage(const QString &code)
{
    using namespace ErrorCode;
    static const QHash<QString, QString> messages = {
        {invalidSpecial, QStringLiteral("خيار الخدمة الخاصة غير صحيح")},
        {alreadySent, QStringLiteral("أُرسلت فاتورة هذا الطلب للعميل من قبل")},
        {alreadySending, QStringLiteral("فاتورة هذا الطلب في طريقها إلى العميل")},
        {emptyOrder, QStringLiteral("الطلب فارغ")},
        {invalidQuantity, QStringLiteral("الكمية غير صحيحة")},
        {invalidLine, QStringLiteral("صنف غير متاح لنوع الخدمة المختار")},
        {invalidDiscount, QStringLiteral("الخصم أكبر من مجموع الطلب")},
        {customerRequired, QStringLiteral("اختر عميلاً أولاً")},
        {customerNotFound, QStringLiteral("العميل غير موجود")},
        {orderNotFound, QStringLiteral("الطلب غير موجود")},
        {invalidStatus, QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية")},
        {notReady, QStringLiteral("الطلب ليس جاهزاً بعد")},
        {orderCancelled, QStringLiteral("الطلب ملغي")},
        {invalidAmount, QStringLiteral("المبلغ غير صحيح")},
        {overBalance, QStringLiteral("المبلغ أكبر من المتبقي على الطلب")},
        {overDebt, QStringLiteral("المبلغ أكبر من دين العميل")},
        {insufficientCredit, QStringLiteral("رصيد الاشتراك لا يكفي")},
        {customerRequiredForDebt,
         QStringLiteral("لا يمكن تسليم طلب غير مسدّد لعميل غير مسجّل. سجّل العميل أو أكمل الدفع")},
        {planNotFound, QStringLiteral("الباقة غير موجودة أو موقوفة")},
        {invalidPlan, QStringLiteral("بيانات الباقة غير صحيحة (الرصيد يجب ألا يقل عن المدفوع)")},
        {invalidName, QStringLiteral("الاسم مطلوب")},
        {invalidPhone, QStringLiteral("رقم الجوال يجب أن يكون 9 أرقام ويبدأ بـ 5")},
        {duplicatePhone, QStringLiteral("رقم الجوال مسجّل لعميل آخر")},
        {duplicateName, QStringLiteral("الاسم مستخدم من قبل")},
        {customerHasHistory, QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات")},
        {shiftOpen, QStringLiteral("الصندوق مفتوح بالفعل")},
        {noOpenShift, QStringLiteral("الصندوق غير مفتوح")},
        {countMissing, QStringLiteral("أدخل المبلغ المعدود لكل طريقة دفع")},
        {pinRequired, QStringLiteral("هذا الإجراء يحتاج رمز المالك")},
        {pinWrong, QStringLiteral("رمز المالك غير صحيح")},
        {pinLocked, QStringLiteral("محاولات خاطئة كثيرة. حاول بعد خمس دقائق")},
        {invalidPin, QStringLiteral("الرمز من 4 إلى 8 أرقام")},
        {pinNotSet, QStringLiteral("لم يُعيَّن رمز للمالك")},
    };
    const auto it = messages.constFind(code);
    if (it != messages.constEnd())
        return *it;
    // The code stays visible in the text, as in "(not_found)", so an error without a message can
    // still be identified.
    return QStringLiteral("حدث خطأ غير متوقع (") + code + QStringLiteral(")");
}

const LabelTable &serviceTypeLabels()
{
    // Order matters beyond display: codeOrFirst falls back to the first entry, so whatever stands
    // at the top becomes the fallback for an unknown service type.
    static const LabelTable t = {
        {ServiceType::washIron, QStringLiteral("غسيل وكوي"), QStringLiteral("local_laundry_service")},
        {QStringLiteral("express"), QStringLiteral("مستعجل"), QStringLiteral("bolt")},
        {QStringLiteral("iron_only"), QStringLiteral("كوي فقط"), QStringLiteral("iron")},
        {QStringLiteral("iron_express"), QStringLiteral("كوي مستعجل"), QStringLiteral("flash_on")},
        {QStringLiteral("wash_only"), QStringLiteral("غسيل فقط"), QStringLiteral("water_drop_outlined")},
        {QStringLiteral("steam"), QStringLiteral("بخار"), QStringLiteral("cloud_outlined")},
    };
    return t;
}

const LabelTable &payMethodLabels()
{
    // enabledMethods filters this table. A method added here is included at once when no list is
    // stored, but a stored list with valid codes leaves it out until its code is added there.
    static const LabelTable t = {
        {PayMethod::cash, QStringLiteral("نقداً"), {}},
        {QStringLiteral("card"), QStringLiteral("شبكة"), {}},
        {QStringLiteral("transfer"), QStringLiteral("تحويل"), {}},
        {QStringLiteral("other"), QStringLiteral("أخرى"), {}},
    };
    return t;
}

const LabelTable &orderStatusLabels()
{
    static const LabelTable t = {
        {OrderStatus::inProgress, QStringLiteral("قيد التنفيذ"), {}},
        {OrderStatus::ready, QStringLiteral("جاهز"), {}},
        {OrderStatus::delivered, QStringLiteral("تم التسليم"), {}},
        {OrderStatus::cancelled, QStringLiteral("ملغي"), {}},
    };
    return t;
}

const LabelTable &ledgerKindLabels()
{
    // These codes are spelled out, not taken from named constants, so the compiler will not notice
    // a misspelling; labelOf would then return the raw code.
    static const LabelTable t = {
        {QStringLiteral("purchase"), QStringLiteral("شراء باقة"), {}},
        {QStringLiteral("deduct"), QStringLiteral("خصم طلب"), {}},
        {QStringLiteral("refund"), QStringLiteral("إرجاع رصيد"), {}},
        {QStringLiteral("expire"), QStringLiteral("انتهاء صلاحية"), {}},
        {QStringLiteral("adjust"), QStringLiteral("تعديل"), {}},
    };
    return t;
}

const LabelTable &historySourceLabels()
{
    static const LabelTable t = {
        {HistorySource::create, QStringLiteral("إنشاء"), {}},
        {HistorySource::scan, QStringLiteral("مسح الباركود"), {}},
        {HistorySource::manual, QStringLiteral("يدوي"), {}},
        {HistorySource::system, QStringLiteral("النظام"), {}},
    };
    return t;
}

const LabelTable &auditActionLabels()
{
    using namespace AuditAction;
    // AuditAction is opened inside this function only, because ErrorCode also has an
    // orderCancelled and the plain name would be ambiguous with both open.
    static const LabelTable t = {
        {orderCancelled, QStringLiteral("إلغاء طلب"), {}},
        {readyUndone, QStringLiteral("تراجع عن جاهزية طلب"), {}},
        {deliveredWithDebt, QStringLiteral("تسليم بدين"), {}},
        {discount, QStringLiteral("خصم على طلب"), {}},
        {itemChanged, QStringLiteral("تعديل صنف أو سعر"), {}},
        {itemStopped, QStringLiteral("إيقاف صنف"), {}},
        {planChanged, QStringLiteral("تعديل باقة"), {}},
        {servicesChanged, QStringLiteral("تغيير الخدمات المتاحة"), {}},
        {payMethodsChanged, QStringLiteral("تغيير طرق الدفع"), {}},
        {deferredChanged, QStringLiteral("تغيير الدفع الآجل"), {}},
        {taxSettings, QStringLiteral("تغيير إعدادات الضريبة"), {}},
        {customerDeleted, QStringLiteral("حذف عميل"), {}},
        {backupSetup, QStringLiteral("إعداد النسخ الاحتياطي"), {}},
        {backupRestored, QStringLiteral("استعادة نسخة احتياطية"), {}},
        {shiftOpened, QStringLiteral("فتح الصندوق"), {}},
        {shiftClosed, QStringLiteral("إغلاق الصندوق"), {}},
        {pinChanged, QStringLiteral("تغيير رمز المالك"), {}},
    };
    return t;
}

QString orderSubject(qint64 orderNo)
{
    return QStringLiteral("#") + QString::number(orderNo);
}

QString discountPercentText(qint64 discount, qint64 subtotal)
{
    if (subtotal <= 0)
        return QStringLiteral("0%");
    // Tenths of a percent, rounded half up, in integers. Amounts past what the
    // sum can hold (far beyond any shop's) are scaled down first: the text only
    // shows a share, and two digits of it.
    while (discount > std::numeric_limits<qint64>::max() / 4000 || subtotal > std::numeric_limits<qint64>::max() / 4)
        discount /= 2, subtotal /= 2;
    // Halving can bring a small subtotal down to 0 when the discount is huge, so the divisor is
    // checked again.
    if (subtotal <= 0)
        return QStringLiteral("0%");
    // This is discount × 1000 / subtotal plus one half, with everything doubled to stay in
    // integers. For 2 out of 3 it is (4000 + 3) / 6 = 667, shown as "66.7%". After the scaling
    // above, the product is at most half the 64-bit range and the subtotal a quarter, so the sum
    // fits.
    const qint64 tenths = (discount * 2000 + subtotal) / (2 * subtotal);
    QString text = QString::number(tenths / 10);
    if (tenths % 10)
        text += QLatin1Char('.') + QString::number(tenths % 10);
    return text + QLatin1Char('%');
}

QString codeOrFirst(const LabelTable &table, const QString &code)
{
    // The empty check must come first, since first() needs a list with at least one entry.
    return table.isEmpty() || hasCode(table, code) ? code : table.first().code;
}

QString labelOf(const LabelTable &table, const QString &code)
{
    // The comparison is exact, including case, and the first matching entry wins.
    for (const CodeLabel &e : table)
        if (e.code == code)
            return e.label;
    return code;
}

QString iconOf(const LabelTable &table, const QString &code)
{
    for (const CodeLabel &e : table)
        if (e.code == code)
            return e.icon;
    // Unlike labelOf, this does not fall back to the code, which is not an icon name.
    return {};
}

bool hasCode(const LabelTable &table, const QString &code)
{
    // Settings rely on this to filter stored codes: disabledServices and lastServiceType accept
    // only those found in the service table.
    for (const CodeLabel &e : table)
        if (e.code == code)
            return true;
    return false;
}
