/*
 * Keeps the fixed table of screens, the selected one and the window width, and derives from them
 * the layout and the entries to show. The bottom bar takes the first kBarDestinations rows and the
 * "المزيد" list the rest, so moving a row in the table can move a screen off the bar.
 */
#include "navigation.h"

#include <QVariantMap>

namespace {

struct Dest {
    const char16_t *label;
    const char *icon;
};

constexpr Dest kDests[] = {
    {u"الرئيسية", "dashboard"},
    {u"طلب جديد", "add_shopping_cart"},
    {u"الطلبات", "receipt_long"},
    {u"العملاء", "group"},
    {u"الاشتراكات", "card_membership"},
    {u"الديون", "account_balance_wallet"},
    {u"الإعدادات", "settings"},
};

QVariantMap entry(int index, const QString &label, const QString &icon)
{
    // "position" is the entry's place on the bottom bar; "المزيد" stands at 4.
    return {{QStringLiteral("index"), index},
            {QStringLiteral("position"), index < 0 ? Navigation::kBarDestinations : index},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon}};
}

// i must lie within the table; the loops below keep to that and no check is made here.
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
    // The old layout is taken before the width is stored, so resizing signals only when it crosses
    // into another layout.
    const Layout before = layout();
    width_ = width;
    if (layout() != before)
        Q_EMIT layoutChanged();
}

void Navigation::setCurrentIndex(int index)
{
    // An index outside the table is ignored, including the -1 that the "المزيد" entry carries.
    if (index < 0 || index >= count() || index == index_)
        return;
    index_ = index;
    Q_EMIT currentIndexChanged();
}

int Navigation::barIndex() const
{
    // With four places on the bar, screen 2 lights place 2, while screen 5 lights place 4,
    // "المزيد".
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
    for (int i = kBarDestinations; i < count(); ++i)
        out.append(destination(i));
    return out;
}
