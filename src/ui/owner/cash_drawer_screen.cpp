/*
 * Fills the drawer page from two reads: the open shift gives the flag, headline and detail, and
 * the closed shifts become the list below. Without an open shift the detail explains when to open
 * and close the drawer instead of giving a shift number and opening amount.
 */
#include "owner/cash_drawer_screen.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

void CashDrawerScreen::refresh()
{
    Repository &repo = state()->repo();
    const std::optional<ShiftSummary> open = guard([&] { return repo.openShift(); });
    open_ = open.has_value();
    headline_ = open ? keepWrittenOrder(QStringLiteral("الصندوق مفتوح منذ ") + dateTime(open->openedAt))
                     : QStringLiteral("الصندوق مغلق");
    detail_ = open ? keepWrittenOrder(QStringLiteral("الصندوق رقم ") + QString::number(open->shiftNo)
                                      + QStringLiteral(" · مبلغ الافتتاح ") + money(open->openingFloat))
                   : QStringLiteral("افتح الصندوق في بداية اليوم بالمبلغ الموجود فيه، وأغلقه في نهايته بعد عدّ النقود.");
    // Guarded apart from the open shift, so trouble with the closed shifts leaves the headline and
    // detail as just set.
    closings_.replace(guard([&] {
        QList<RecordListModel::Row> rows;
        // The last column is the alert: a difference in either direction raises it, and only
        // exactly 0 reads as matching.
        for (const ShiftSummary &s : repo.closedShifts())
            rows.append({s.shiftNo, keepWrittenOrder(QStringLiteral("الصندوق رقم ") + QString::number(s.shiftNo)),
                         keepWrittenOrder(dateTime(s.openedAt) + QStringLiteral(" ← ") + dateTime(s.closedAt.value_or(0))
                                          + QStringLiteral(" · المقبوضات ") + money(s.takings)),
                         keepWrittenOrder(s.difference == 0 ? QStringLiteral("مطابق")
                                                            : QStringLiteral("فرق ") + money(s.difference)),
                         s.difference != 0});
        return rows;
    }));
}
