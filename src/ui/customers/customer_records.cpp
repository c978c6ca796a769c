#include "customers/customer_records.h"

#include "vocabulary/vocabulary.h"

#include <QStringBuilder>
#include <QTextBoundaryFinder>

QVariantMap customerRecord(const CustomerView &customer)
{
    return {
        {QStringLiteral("id"), customer.id},
        {QStringLiteral("name"), customer.name},
        {QStringLiteral("phone"), customer.phone},
        {QStringLiteral("whatsappOptIn"), customer.whatsappOptIn},
        {QStringLiteral("credit"), customer.credit},
        {QStringLiteral("debt"), customer.debt},
        // null, not 0, when nothing expires: QML tests it as such.
        {QStringLiteral("nextExpiry"), customer.nextExpiry ? QVariant(*customer.nextExpiry) : QVariant::fromValue(nullptr)},
    };
}

QVariantMap walkInRecord()
{
    return customerRecord(CustomerView{});
}

QString customerSubtitle(const CustomerView &customer)
{
    // Built in one allocation: the customers page makes 20 000 of these at once.
    return u'0' % customer.phone % QStringLiteral("  •  #") % QString::number(customer.id);
}

QString chosenSubtitle(const QVariantMap &record)
{
    CustomerView c;
    c.id = record.value(QStringLiteral("id")).toLongLong();
    c.phone = record.value(QStringLiteral("phone")).toString();
    const qint64 debt = record.value(QStringLiteral("debt")).toLongLong();
    QString text = customerSubtitle(c);
    if (debt >= 1)
        text += QStringLiteral("  •  دين ") + money(debt);
    return text;
}

QString creditText(qint64 credit)
{
    return credit > 0 ? QStringLiteral("رصيد ") + money(credit) : QString();
}

QString debtText(qint64 debt)
{
    return debt > 0 ? QStringLiteral("دين ") + money(debt) : QString();
}

QString firstGrapheme(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    if (start == text.size())
        return {};
    // Most names start with a plain letter followed by another: that letter alone.
    // Marks, joiners and surrogate pairs take the boundary finder.
    const auto plain = [](QChar c) {
        return !c.isSurrogate() && !c.isMark() && c.unicode() != 0x200D && c.category() != QChar::Other_Format;
    };
    if (plain(text.at(start)) && (start + 1 == text.size() || plain(text.at(start + 1))))
        return text.mid(start, 1);
    const QString rest = text.mid(start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    const qsizetype end = finder.toNextBoundary();
    return rest.left(end > 0 ? end : 1);
}
