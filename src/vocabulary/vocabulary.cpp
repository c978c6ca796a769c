#include "vocabulary/vocabulary.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QtNumeric>

#include <limits>

QChar westernDigit(QChar c, bool extended)
{
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(u'0' + (u - 0x0660));
    if (extended && u >= 0x06F0 && u <= 0x06F9)
        return QChar(u'0' + (u - 0x06F0));
    return c;
}

QString money(qint64 amount, bool symbol)
{
    const bool negative = amount < 0;
    const quint64 a = negative ? quint64(0) - quint64(amount) : quint64(amount);
    QString number = QString::number(a / 100);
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
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    for (QChar &c : t)
        c = westernDigit(c);
    if (t.isEmpty())
        return std::nullopt;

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
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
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
        if (qAddOverflow(qint64(digits.size()), shift, &width) || width > 19)
            return std::nullopt;
        integerPart = digits + QString(int(shift), QLatin1Char('0'));
    } else {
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

QString dateTime(qint64 ms)
{
    // The format overload of QDateTime::toString always uses Western digits.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString dateOnly(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd"));
}

QString keepWrittenOrder(const QString &text)
{
    // After Arabic letters the bidi rules treat digits as Arabic numbers: "#57"
    // shows as "57#", "-5 ر.س" as "5- ر.س", and "2027-02-16" splits into
    // "16-02-2027". A left-to-right mark before each keeps them whole. The look-behind
    // skips a number already marked, or one that continues a longer number.
    static const QRegularExpression numbers(
        QStringLiteral("(?<![0-9#\\-\\x{200E}])(#[0-9]|-[0-9]|[0-9]{4}-[0-9]{2}-[0-9]{2})"));
    QString out = text;
    out.replace(numbers, QChar(0x200E) + QStringLiteral("\\1"));
    return out;
}

QString errorMessage(const QString &code)
{
    static const QHash<QString, QString> messages = {
        {QStringLiteral("invalid_special"), QStringLiteral("خيار الخدمة الخاصة غير صحيح")},
        {QStringLiteral("already_sent"), QStringLiteral("أُرسلت فاتورة هذا الطلب للعميل من قبل")},
        {QStringLiteral("empty_order"), QStringLiteral("الطلب فارغ")},
        {QStringLiteral("invalid_quantity"), QStringLiteral("الكمية غير صحيحة")},
        {QStringLiteral("invalid_line"), QStringLiteral("صنف غير متاح لنوع الخدمة المختار")},
        {QStringLiteral("invalid_discount"), QStringLiteral("الخصم أكبر من مجموع الطلب")},
        {QStringLiteral("customer_required"), QStringLiteral("اختر عميلاً أولاً")},
        {QStringLiteral("customer_not_found"), QStringLiteral("العميل غير موجود")},
        {QStringLiteral("order_not_found"), QStringLiteral("الطلب غير موجود")},
        {QStringLiteral("invalid_status"), QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية")},
        {QStringLiteral("not_ready"), QStringLiteral("الطلب ليس جاهزاً بعد")},
        {QStringLiteral("order_cancelled"), QStringLiteral("الطلب ملغي")},
        {QStringLiteral("invalid_amount"), QStringLiteral("المبلغ غير صحيح")},
        {QStringLiteral("over_balance"), QStringLiteral("المبلغ أكبر من المتبقي على الطلب")},
        {QStringLiteral("over_debt"), QStringLiteral("المبلغ أكبر من دين العميل")},
        {QStringLiteral("insufficient_credit"), QStringLiteral("رصيد الاشتراك لا يكفي")},
        {QStringLiteral("customer_required_for_debt"),
         QStringLiteral("لا يمكن تسليم طلب غير مسدّد لعميل غير مسجّل. سجّل العميل أو أكمل الدفع")},
        {QStringLiteral("plan_not_found"), QStringLiteral("الباقة غير موجودة أو موقوفة")},
        {QStringLiteral("invalid_plan"), QStringLiteral("بيانات الباقة غير صحيحة (الرصيد يجب ألا يقل عن المدفوع)")},
        {QStringLiteral("invalid_name"), QStringLiteral("الاسم مطلوب")},
        {QStringLiteral("invalid_phone"), QStringLiteral("رقم الجوال يجب أن يكون 9 أرقام ويبدأ بـ 5")},
        {QStringLiteral("duplicate_phone"), QStringLiteral("رقم الجوال مسجّل لعميل آخر")},
        {QStringLiteral("duplicate_name"), QStringLiteral("الاسم مستخدم من قبل")},
        {QStringLiteral("customer_has_history"), QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات")},
    };
    const auto it = messages.constFind(code);
    if (it != messages.constEnd())
        return *it;
    return QStringLiteral("حدث خطأ غير متوقع (") + code + QStringLiteral(")");
}

const LabelTable &serviceTypeLabels()
{
    static const LabelTable t = {
        {QStringLiteral("wash_iron"), QStringLiteral("غسيل وكوي"), QStringLiteral("local_laundry_service")},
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
    static const LabelTable t = {
        {QStringLiteral("cash"), QStringLiteral("نقداً"), {}},
        {QStringLiteral("card"), QStringLiteral("شبكة"), {}},
        {QStringLiteral("transfer"), QStringLiteral("تحويل"), {}},
        {QStringLiteral("other"), QStringLiteral("أخرى"), {}},
    };
    return t;
}

const LabelTable &orderStatusLabels()
{
    static const LabelTable t = {
        {QStringLiteral("in_progress"), QStringLiteral("قيد التنفيذ"), {}},
        {QStringLiteral("ready"), QStringLiteral("جاهز"), {}},
        {QStringLiteral("delivered"), QStringLiteral("تم التسليم"), {}},
        {QStringLiteral("cancelled"), QStringLiteral("ملغي"), {}},
    };
    return t;
}

const LabelTable &ledgerKindLabels()
{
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
        {QStringLiteral("create"), QStringLiteral("إنشاء"), {}},
        {QStringLiteral("scan"), QStringLiteral("مسح الباركود"), {}},
        {QStringLiteral("manual"), QStringLiteral("يدوي"), {}},
        {QStringLiteral("system"), QStringLiteral("النظام"), {}},
    };
    return t;
}

QString labelOf(const LabelTable &table, const QString &code)
{
    for (const CodeLabel &e : table)
        if (e.code == code)
            return e.label;
    return code;
}

bool hasCode(const LabelTable &table, const QString &code)
{
    for (const CodeLabel &e : table)
        if (e.code == code)
            return true;
    return false;
}
