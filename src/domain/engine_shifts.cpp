// The cash drawer: a shift opened with a float and closed with a count.

#include "domain/engine.h"

#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

namespace {

QStringList codesOf(const LabelTable &table)
{
    QStringList codes;
    for (const CodeLabel &c : table)
        codes << c.code;
    return codes;
}

} // namespace

QStringList Engine::enabledMethodCodes()
{
    const SettingReader read = [this](const QString &key) { return setting(key); };
    return codesOf(enabledMethods(read));
}

PeriodFigures Engine::figures(qint64 from, qint64 to)
{
    return periodFigures(db_, from, to, enabledMethodCodes(), taxInvoicing());
}

qint64 Engine::openShift(qint64 openingFloat)
{
    if (openingFloat < 0)
        throw DomainError(ErrorCode::invalidAmount);
    return tx([&] {
        if (db_.first(QStringLiteral("select 1 from shifts where closed_at is null")))
            throw DomainError(ErrorCode::shiftOpen);
        const qint64 now = clock();
        db_.run(QStringLiteral("insert into shifts (opened_at, opening_float) values (?, ?)"), {now, openingFloat});
        const qint64 shiftNo = db_.lastInsertId();
        audit({AuditAction::shiftOpened, AuditSubject::shift, shiftNo, QStringLiteral("الصندوق %1").arg(shiftNo), QString(),
               QStringLiteral("مبلغ الافتتاح ") + money(openingFloat)});
        return shiftNo;
    });
}

std::optional<ShiftReport> Engine::openShiftReport()
{
    const auto open = db_.first(QStringLiteral("select id, opened_at, opening_float from shifts where closed_at is null"));
    if (!open)
        return std::nullopt;
    const qint64 now = clock();
    // Up to and including this millisecond, as a closing now would count it.
    return makeShiftReport(open->integer(u"id"), open->integer(u"opened_at"), std::nullopt,
                           open->integer(u"opening_float"), settingOrDefault(SettingKey::laundryName),
                           figures(open->integer(u"opened_at"), now + 1));
}

ShiftReport Engine::closeShift(const QMap<QString, qint64> &counted)
{
    return tx([&] {
        std::optional<ShiftReport> report = openShiftReport();
        if (!report)
            throw DomainError(ErrorCode::noOpenShift);
        for (DrawerLine &line : report->drawer) {
            const auto found = counted.constFind(line.method);
            if (found == counted.constEnd())
                throw DomainError(ErrorCode::countMissing);
            if (*found < 0)
                throw DomainError(ErrorCode::invalidAmount);
            line.counted = *found;
        }
        const qint64 now = clock();
        report->closedAt = now;
        db_.run(QStringLiteral("update shifts set closed_at = ?, report = ? where id = ?"),
                {now, QString::fromUtf8(shiftReportJson(*report)), report->shiftNo});
        for (const DrawerLine &line : std::as_const(report->drawer))
            db_.run(QStringLiteral("insert into shift_counts (shift_id, method, expected, counted) values (?, ?, ?, ?)"),
                    {report->shiftNo, line.method, line.expected, *line.counted});
        QString after = QStringLiteral("المعدود نقداً ");
        for (const DrawerLine &line : std::as_const(report->drawer))
            if (line.method == PayMethod::cash)
                after += money(*line.counted);
        after += QStringLiteral(" · الفرق ") + money(report->difference());
        audit({AuditAction::shiftClosed, AuditSubject::shift, report->shiftNo,
               QStringLiteral("الصندوق %1").arg(report->shiftNo),
               QStringLiteral("المتوقع نقداً ") + money(report->expectedCash()), after});
        return *report;
    });
}
