/*
 * Turns a CustomerView into the map that QML reads, and builds the short Arabic texts shown beside
 * a customer. chosenSubtitle goes the other way, reading the map by the key names customerRecord
 * wrote, so a key renamed in one must be renamed in the other.
 */
#include "customer_records.h"

#include "vocabulary/vocabulary.h"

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
    // Goes through customerRecord so that a walk-in has the same keys as a stored customer.
    return customerRecord(CustomerView{});
}

QString customerSubtitle(const CustomerView &customer)
{
    return QStringLiteral("0") + customer.phone + QStringLiteral("  •  #") + QString::number(customer.id);
}

// Restores only the id and phone, the two fields customerSubtitle reads. A missing key reads as 0
// or empty text, so a record without a debt gets no debt part.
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
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Most names start with a plain letter followed by another: that letter alone.
    // Marks, joiners and surrogate pairs take the boundary finder.
    const auto plain = [](QChar c) {
        // The second character is tested too: "e" followed by a combining accent must go to the
        // finder, or the accent would be cut off.
        return !c.isSurrogate() && !c.isMark() && c.unicode() != 0x200D && c.category() != QChar::Other_Format;
    };
    if (plain(trimmed.at(0)) && (trimmed.size() == 1 || plain(trimmed.at(1))))
        return trimmed.left(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    // toNextBoundary gives -1 when it finds no boundary; one code unit is then taken.
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}
