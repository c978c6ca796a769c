/*
 * Keeps the current page and the window width, and supplies the entries for the rail, the bottom
 * bar and its overflow list, plus the steps of the guided tour. Everything is built from one table
 * whose positions are the page indexes, so the bar split, the tour's page numbers and the current
 * index all depend on its order. The setters signal only when the outcome changes.
 */
#include "shell/navigation.h"

#include <QVariantMap>

namespace {

struct Dest {
    const char16_t *label;
    const char *icon;
};

// The first kBarDestinations entries go on the bottom bar and the rest behind "المزيد". Moving an
// entry changes its page index, so the page numbers in tourSteps() must move with it.
constexpr Dest kDests[] = {
    {u"الرئيسية", "dashboard"},
    {u"طلب جديد", "add_shopping_cart"},
    {u"الطلبات", "receipt_long"},
    {u"العملاء", "group"},
    {u"الاشتراكات", "card_membership"},
    {u"الديون", "account_balance_wallet"},
    {u"الصندوق", "point_of_sale"},
    {u"التقارير", "insights"},
    {u"الإعدادات", "settings"},
};

// A negative index marks an entry that opens no page of its own: entry(-1, …) gets position 4,
// while entry(2, …) keeps 2.
QVariantMap entry(int index, const QString &label, const QString &icon)
{
    // "position" is the entry's place on the bottom bar; "المزيد" stands at 4.
    return {{QStringLiteral("index"), index},
            {QStringLiteral("position"), index < 0 ? Navigation::kBarDestinations : index},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon}};
}

QVariantMap destination(int i)
{
    return entry(i, QString::fromUtf16(kDests[i].label), QString::fromLatin1(kDests[i].icon));
}

} // namespace

int Navigation::count()
{
    return int(std::size(kDests));
}

Navigation::Layout Navigation::layoutFor(double width)
{
    // The wider limit is tested first; the other way round, a wide window would already stop at
    // the compact rail. Both limits belong to the larger layout.
    if (width >= kExtendedFrom)
        return ExtendedRail;
    if (width >= kRailFrom)
        return CompactRail;
    return BottomBar;
}

void Navigation::setWindowWidth(double width)
{
    if (width == width_)
        return;
    // Taken before width_ changes, so that resizing within one layout sends no signal.
    const Layout before = layout();
    width_ = width;
    if (layout() != before)
        Q_EMIT layoutChanged();
}

void Navigation::setCurrentIndex(int index)
{
    // Indexes outside the table are ignored, among them the -1 that "المزيد" carries.
    if (index < 0 || index >= count() || index == index_)
        return;
    index_ = index;
    Q_EMIT currentIndexChanged();
}

int Navigation::barIndex() const
{
    // Pages 0 to 3 light their own entry; every later page lights "المزيد", so page 6 gives 4.
    return index_ < kBarDestinations ? index_ : kBarDestinations;
}

QVariantList Navigation::destinations()
{
    QVariantList out;
    for (int i = 0; i < count(); ++i)
        out.append(destination(i));
    return out;
}

QVariantList Navigation::barEntries()
{
    QVariantList out;
    for (int i = 0; i < kBarDestinations; ++i)
        out.append(destination(i));
    out.append(entry(-1, QStringLiteral("المزيد"), QStringLiteral("more_horiz")));
    return out;
}

QVariantList Navigation::moreDestinations()
{
    QVariantList out;
    // Starts where barEntries() stops, so each page is reachable from exactly one of the two
    // lists.
    for (int i = kBarDestinations; i < count(); ++i)
        out.append(destination(i));
    return out;
}

QList<AppTour::Step> Navigation::tourSteps(bool wide)
{
    struct Text {
        int page;
        const char16_t *title;
        const char16_t *body;
    };
    // Listed in the order of the tour. The scan step has page -1 and stands between pages 1 and 2,
    // so a step's place in the array is not its page.
    static constexpr Text kSteps[] = {
        {0, u"الرئيسية", u"ملخص يومك: طلبات اليوم والمبيعات والديون وأرصدة الاشتراكات والتنبيهات المهمة."},
        {1, u"طلب جديد", u"ابدأ من هنا: اختر الخدمة والأصناف والعميل، ثم أنشئ الطلب لتُطبع الفاتورة وتُرسل للعميل على واتساب."},
        {-1, u"مسح الفاتورة", u"امسح رمز الفاتورة: المسحة الأولى تحوّل الطلب إلى «جاهز» وترسل رسالة للعميل، والثانية تفتح الدفع والتسليم."},
        {2, u"الطلبات", u"كل الطلبات حسب الحالة (قيد التنفيذ، جاهز، مُسلَّم). افتح أي طلب لترى فاتورته أو تسلّمه."},
        {3, u"العملاء", u"قائمة عملائك وأرقام جوالاتهم، ومنها تتابع أرصدتهم وديونهم."},
        {4, u"الاشتراكات", u"باقات الرصيد المسبق للعملاء (مثل: ادفع 100 واحصل على 120) وأرصدتهم وتواريخ انتهائها."},
        {5, u"الديون", u"المبالغ غير المسدّدة على العملاء، ومنها تسجّل السداد."},
        {6, u"الصندوق", u"افتح الصندوق في بداية اليوم بالمبلغ الموجود فيه، وتابع المقبوضات في تقرير X، وأغلقه في نهاية اليوم بعد عدّ النقود ليُطبع تقرير Z."},
        {7, u"التقارير", u"أرقام أي فترة في لوحة واحدة: المبيعات والمقبوضات والديون والعملاء الجدد والعائدون، ورسوم تقارن بالفترة السابقة، وملفات Excel وPDF للمحاسب."},
        {8, u"الإعدادات", u"اسم المغسلة والفاتورة والأصناف والأسعار وطرق الدفع والفاتورة الضريبية ورسائل واتساب. ابدأ بضبط بيانات مغسلتك هنا."},
    };
    QList<AppTour::Step> out;
    for (const Text &t : kSteps) {
        // The scan step must be tested first, since -1 is also below kBarDestinations. Page 6
        // points at its own entry when wide and at "المزيد" otherwise; page 2 has its own entry in
        // both cases.
        const AppTour::Anchor anchor = t.page < 0                               ? AppTour::Scan
                                     : wide || t.page < kBarDestinations ? AppTour::Destination
                                                                            : AppTour::More;
        out.append({anchor, QString::fromUtf16(t.title), QString::fromUtf16(t.body), t.page});
    }
    return out;
}

void Navigation::runTour(AppTour *tour, bool wide)
{
    if (tour)
        tour->run(tourSteps(wide));
}
