/*
 * Builds the audit page on each refresh: the two rows of choices, the broken-chain alert, then the
 * entries for the chosen action and period. The entries depend on the owner's grant, which is
 * tested first to decide what the page says and demanded again right before the read.
 * chooseAction() and choosePeriod() accept only known codes and reread, while ownerDone() ends the
 * grant without rereading.
 */
#include "owner/audit_trail_screen.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>

namespace {

const LabelTable &periodLabels()
{
    static const LabelTable t = {
        {QStringLiteral("all"), QStringLiteral("الكل"), {}},
        {QStringLiteral("today"), QStringLiteral("اليوم"), {}},
        {QStringLiteral("week"), QStringLiteral("آخر 7 أيام"), {}},
        {QStringLiteral("month"), QStringLiteral("آخر 30 يوماً"), {}},
    };
    return t;
}

// The start of the period (local days), nothing for all of it.
std::optional<qint64> periodStart(const QString &period, qint64 now)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    // Days to go back from today, which itself counts: 6 covers seven local days and 29 covers
    // thirty. On 10 March "week" therefore starts with 4 March. -1 means no lower bound, for "all"
    // and for a code not listed here.
    const int back = period == QLatin1String("today") ? 0 : period == QLatin1String("week") ? 6
                   : period == QLatin1String("month")                                  ? 29
                                                                                       : -1;
    if (back < 0)
        return std::nullopt;
    return today.addDays(-back).startOfDay().toMSecsSinceEpoch();
}

QString changeText(const AuditEntry &e)
{
    // The arrow needs text on both sides; an entry with one side shows that value alone, and one
    // with neither gives an empty text.
    if (e.before.isEmpty())
        return e.after;
    if (e.after.isEmpty())
        return e.before;
    return e.before + QStringLiteral(" ← ") + e.after;
}

} // namespace

void AuditTrailScreen::chooseAction(const QString &code)
{
    if (code == action_ || (!code.isEmpty() && !hasCode(auditActionLabels(), code)))
        return;
    action_ = code;
    reread();
}

void AuditTrailScreen::choosePeriod(const QString &code)
{
    if (code == period_ || !hasCode(periodLabels(), code))
        return;
    period_ = code;
    reread();
}

void AuditTrailScreen::ownerDone()
{
    if (state())
        state()->owner().lock();
}

void AuditTrailScreen::refresh()
{
    AppState &app = *state();
    LabelTable actions{{QString(), QStringLiteral("كل العمليات"), {}}};
    actions << auditActionLabels();
    actions_.replace(choiceRows(actions, action_));
    periods_.replace(choiceRows(periodLabels(), period_));
    broken_ = app.auditBreak() ? auditBreakText(*app.auditBreak()) : QString();

    const qint64 now = app.engine().clock();
    // Shown only to the owner when a PIN is set: without the grant the page stays
    // empty (each read while it is open keeps the grant).
    const bool allowed = guard([&] { return app.owner().allows(OwnerGuard::AuditTrail); }, false);
    const QList<AuditRow> trail = allowed ? guard([&] {
        // Demanded inside the same guard as the read, so if the grant has ended since allows(),
        // the refusal is handled there and the trail is not read.
        app.owner().require(OwnerGuard::AuditTrail);
        return app.repo().auditTrail({.action = action_, .from = periodStart(period_, now)});
    })
                                          : QList<AuditRow>{};
    QList<RecordListModel::Row> rows;
    for (const AuditRow &r : trail) {
        const AuditEntry &e = r.entry;
        // A row can be opened only if it has a subject id and is about an order or a customer;
        // other rows carry an empty subjectKind.
        const bool opens = e.subjectId && (e.subjectKind == AuditSubject::order || e.subjectKind == AuditSubject::customer);
        rows.append({r.id, keepWrittenOrder(dateTime(r.at)), labelOf(auditActionLabels(), e.action),
                     keepWrittenOrder(e.subjectText), keepWrittenOrder(changeText(e)), opens ? e.subjectKind : QString(),
                     e.subjectId.value_or(0)});
    }
    entries_.replace(rows);
    // The grant is tested first because a refused page has no rows either, and would otherwise
    // claim that the period is empty.
    empty_ = !allowed          ? QStringLiteral("سجل العمليات يحتاج رمز المالك")
             : rows.isEmpty() ? QStringLiteral("لا عمليات مسجّلة في هذه الفترة")
                              : QString();
}
