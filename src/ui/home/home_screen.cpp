/*
 * Turns the shop's counts, shift, backups and audit state into the texts and rows of a dashboard.
 * Free functions pick and word the warnings from values passed to them, with the time as a
 * parameter. refresh() does the reads, takes the clock once so that the alerts and the expiry rows
 * are measured from the same moment, and replaces the rows of three models. readAhead() makes the
 * same book reads earlier and drops the results, so the two lists of reads have to be changed
 * together.
 */
#include "home/home_screen.h"

#include "domain/repository.h"
#include "messaging/message_sender.h"
#include "vocabulary/vocabulary.h"

QList<AlertLine> alertLines(const AlertCounts &counts, const std::optional<QString> &lastFlushError)
{
    static const QString offline = QStringLiteral("offline");
    QList<AlertLine> lines;
    // An unset error fails both this test and the next, since an empty optional never equals a
    // string. Offline with nothing queued is silent too; with 3 queued it is a warning, while any
    // other code is an error even with an empty queue.
    if (lastFlushError && *lastFlushError != offline)
        lines.append({problemText(*lastFlushError) + QStringLiteral(" — رسائل العملاء لا تُرسل"),
                      QStringLiteral("cloud_off"), QStringLiteral("error")});
    if (lastFlushError == offline && counts.queued > 0)
        lines.append({QString::number(counts.queued) + QStringLiteral(" رسالة بانتظار الإنترنت وستُرسل تلقائياً عند عودته"),
                      QStringLiteral("wifi_off"), QStringLiteral("warning")});
    if (counts.failed > 0)
        lines.append({QString::number(counts.failed) +
                          QStringLiteral(" رسالة فشل إرسالها (الإعدادات ← الرسائل ← إعادة المحاولة)"),
                      QStringLiteral("error"), QStringLiteral("error")});
    if (counts.staleReady > 0)
        lines.append({QString::number(counts.staleReady) + QStringLiteral(" طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"),
                      QStringLiteral("inventory_2"), QStringLiteral("warning")});
    return lines;
}

// Applied leaves the detail out; Kept and Dropped quote it between U+2066 and U+2069, a pair of
// isolate marks that stops left-to-right text from reordering the Arabic around it.
std::optional<AlertLine> restoreAlert(const RestoreOutcome &outcome)
{
    // The system's words, kept left to right inside the Arabic line.
    const QString detail = QStringLiteral(" (\u2066") + outcome.detail + QStringLiteral("\u2069)");
    switch (outcome.kind) {
    case RestoreOutcome::Kind::Applied:
        return AlertLine{QStringLiteral("استُعيدت البيانات من النسخة الاحتياطية، وحُفظت البيانات السابقة جانباً "
                                        "(للتراجع: الإعدادات ← المغسلة والفاتورة ← تراجع عن الاستعادة)"),
                         QStringLiteral("restore"), QStringLiteral("warning")};
    case RestoreOutcome::Kind::Kept:
        return AlertLine{QStringLiteral("لم تُستعد النسخة الاحتياطية بعد: تعذّر وضعها مكان البيانات الحالية") + detail +
                             QStringLiteral(". البيانات الحالية كما هي. أغلق أي نسخة أخرى من البرنامج ثم أعد تشغيله لتُعاد "
                                            "المحاولة تلقائياً."),
                         QStringLiteral("restore"), QStringLiteral("error")};
    case RestoreOutcome::Kind::Dropped:
        return AlertLine{QStringLiteral("لم تُستعد النسخة الاحتياطية: الملف المجهّز للاستعادة لا يُقرأ") + detail +
                             QStringLiteral(" فحُفظ جانباً، والبيانات الحالية كما هي. استعد النسخة مرة أخرى من الإعدادات."),
                         QStringLiteral("restore"), QStringLiteral("error")};
    // With no default branch, a kind added later without its own case would also reach the empty
    // return and show nothing.
    case RestoreOutcome::Kind::None:
        break;
    }
    return std::nullopt;
}

std::optional<AlertLine> shiftAlert(const std::optional<ShiftSummary> &open, qint64 now)
{
    // Strictly longer than kLongShiftMs: a shift open for exactly that long gives no line yet, one
    // millisecond more does. The test for an unset shift comes first because the second half
    // dereferences it.
    if (!open || now - open->openedAt <= kLongShiftMs)
        return std::nullopt;
    return AlertLine{QStringLiteral("الصندوق مفتوح منذ ") + dateTime(open->openedAt) +
                         QStringLiteral(" — أغلقه بعد عدّ النقود (الصندوق ← إغلاق الصندوق)"),
                     QStringLiteral("point_of_sale"), QStringLiteral("warning")};
}

// This and backupAlert() test nothing themselves; refresh() calls them only after finding
// auditBreak() or alertSince set.
AlertLine auditAlert(const AuditBreak &found)
{
    return {auditBreakText(found) + QStringLiteral(" — راجع سجل العمليات واحتفظ بنسخة احتياطية سابقة"),
            QStringLiteral("gpp_bad"), QStringLiteral("error")};
}

AlertLine backupAlert(qint64 failingSince)
{
    return {QStringLiteral("تعذّر النسخ الاحتياطي التلقائي منذ ") + dateOnly(failingSince) +
                QStringLiteral(" — تحقق من مجلد النسخ (الإعدادات ← المغسلة والفاتورة)"),
            QStringLiteral("sync_problem"), QStringLiteral("error")};
}

std::optional<AlertLine> staleBackupAlert(const BackupService::Status &backup)
{
    switch (backup.staleness) {
    case BackupService::Staleness::Old:
        // value_or(0) lets the line be built without a recorded time, which would then print as
        // the day of the epoch.
        return AlertLine{QStringLiteral("آخر نسخة احتياطية ناجحة بتاريخ ") + dateOnly(backup.lastAt.value_or(0)) +
                             QStringLiteral("، وبعدها طلبات ليست في أي نسخة — احفظ نسخة الآن (الإعدادات ← المغسلة "
                                            "والفاتورة ← نسخ الآن)"),
                         QStringLiteral("history"), QStringLiteral("error")};
    case BackupService::Staleness::FileGone:
        return AlertLine{QStringLiteral("ملف آخر نسخة احتياطية غير موجود في مجلد النسخ — أعد توصيل وحدة التخزين أو "
                                        "اختر مجلداً آخر (الإعدادات ← المغسلة والفاتورة)"),
                         QStringLiteral("history"), QStringLiteral("error")};
    case BackupService::Staleness::Fresh:
        break;
    }
    return std::nullopt;
}

QList<CustomerView> expiringSubscriptions(const QList<CustomerView> &withCredit, qint64 now)
{
    // Keeps the order it was given. With the strict comparison an expiry exactly 604800000 ms
    // ahead is kept and one 604800001 ms ahead is not. An expiry already past gives a negative
    // difference and is kept too.
    QList<CustomerView> out;
    for (const CustomerView &c : withCredit)
        if (c.credit > 0 && c.nextExpiry && *c.nextExpiry - now < kExpiringWithinMs)
            out.append(c);
    return out;
}

void HomeScreen::readAhead(AppState &app)
{
    // As refresh() reads them (the backup status reads files, not the books).
    try {
        // One try covers the whole sequence, so the first read that throws skips the ones after
        // it.
        Repository &repo = app.repo();
        const qint64 now = app.engine().clock();
        app.laundryName();
        app.engine().tax().incomplete();
        repo.alertCounts(now);
        repo.openShift();
        repo.today();
        repo.customersWithCreditEndingBefore(now + kExpiringWithinMs);
    } catch (const std::exception &) {
    }
}

void HomeScreen::refresh()
{
    AppState &app = *state();
    Repository &repo = app.repo();
    const qint64 now = app.engine().clock();

    const QString name = guard([&] { return app.laundryName(); });
    title_ = name.isEmpty() ? QStringLiteral("الرئيسية") : name;
    taxIncomplete_ = guard([&] { return app.engine().tax().incomplete(); }, false);

    // Read apart: a failed read of one leaves the other lines shown.
    if (!backupsHeard_) {
        // A look at the backup folder (each tick) changes no data, and notifies nobody.
        backupsHeard_ = true;
        // Without the flag each refresh would add another connection, and one recorded signal
        // would then start several rereads. Passing this as the context ends the connection with
        // the screen.
        connect(&app.backups(), &BackupService::recorded, this, [this] { reread(); });
    }
    // Has its own guard, outside the one for the alert rows, so a failure here does not empty the
    // alert list.
    const BackupService::Status backup = guard([&] { return app.backups().status(); });
    alerts_.replace(guard([&] {
        QList<RecordListModel::Row> rows;
        QList<AlertLine> lines = alertLines(repo.alertCounts(now), app.lastFlushError());
        // The order comes from the calls: the audit line is prepended after the restore line, so
        // it ends up on top, followed by the restore, the counts, the shift and at most one backup
        // line, where failing backups win over stale ones.
        if (const auto restored = restoreAlert(app.restoreOutcome()))
            lines.prepend(*restored);
        if (app.auditBreak())
            lines.prepend(auditAlert(*app.auditBreak()));
        if (const auto shift = shiftAlert(repo.openShift(), now))
            lines.append(*shift);
        if (backup.alertSince)
            lines.append(backupAlert(*backup.alertSince));
        else if (const auto stale = staleBackupAlert(backup))
            lines.append(*stale);
        // Row values go by position and must follow the roles of alerts_ (icon, text, severity),
        // which is not the order of AlertLine's members.
        for (const AlertLine &line : lines)
            rows.append({line.icon, keepWrittenOrder(line.text), line.severity});
        return rows;
    }));

    tiles_.replace(guard([&] {
        const DaySummary s = repo.today();
        // The four values must stay in the order of the roles of tiles_.
        auto tile = [](const QString &label, const QString &value, const char *icon, const char *tone) {
            return RecordListModel::Row{label, keepWrittenOrder(value), QString::fromLatin1(icon),
                                        QString::fromLatin1(tone)};
        };
        return QList<RecordListModel::Row>{
            tile(QStringLiteral("طلبات اليوم"), QString::number(s.ordersToday), "receipt_long", "teal"),
            tile(QStringLiteral("إجمالي مبيعات اليوم"), money(s.salesToday), "payments", "indigo"),
            tile(QStringLiteral("قيد التنفيذ"), QString::number(s.inProgress), "local_laundry_service", "orange"),
            tile(QStringLiteral("جاهزة للتسليم"), QString::number(s.readyCount), "check_circle", "green"),
            tile(QStringLiteral("إجمالي الديون"), money(s.debt), "account_balance_wallet", "red"),
            tile(QStringLiteral("أرصدة الاشتراكات"), money(s.credit), "card_membership", "purple"),
        };
    }));

    expiring_.replace(guard([&] {
        QList<RecordListModel::Row> rows;
        // Only the customers with a lot ending inside the window are read: on a large
        // shop every customer with credit took most of the first home page's time.
        const auto customers = repo.customersWithCreditEndingBefore(now + kExpiringWithinMs);
        // nextExpiry is dereferenced below without a test because expiringSubscriptions() has
        // already dropped the customers without one.
        for (const CustomerView &c : expiringSubscriptions(customers, now))
            rows.append({c.id, c.name,
                         keepWrittenOrder(QStringLiteral("الرصيد ") + money(c.credit) + QStringLiteral(" • ينتهي ") +
                                          dateOnly(*c.nextExpiry))});
        return rows;
    }));
}
