/*
 * Runs encrypted backups of the shop's database and prepares restores. Requests to back up meet in
 * one path: settings are read on the service's own thread, a pool thread writes the file and then
 * rotates old ones, and the outcome comes back to be stored as settings. Those stored times drive
 * everything else: whether a backup is due, whether the last one is stale and whether failures
 * deserve an alert. A running flag and an attempt number, touched only on the service's thread,
 * let one write run at a time and tell a late ending from a current one.
 */
#include "app/backup_service.h"

#include "app/off_thread.h"
#include "app/startup.h"
#include "domain/engine.h"
#include "platform/log.h"
#include "vocabulary/settings.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// An absent setting and an empty one both fail the number parse and read as nothing, which is why
// record() can clear a time by storing an empty string.
std::optional<qint64> msSetting(Engine &engine, const QString &key)
{
    bool ok = false;
    const qint64 v = engine.setting(key).value_or(QString()).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QDate localDay(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

// Backup writes and looks at the folder run here, apart from the shared pool: a
// write stalled on a network share holds one of these threads, not the
// counter's other work. Never deleted: a stalled thread must not hold up exit.
QThreadPool *backupPool()
{
    // Built once on first use. A given-up write still holds its thread, so the spare threads let
    // later attempts and folder looks go on.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}

// Lets early refusals arrive through the future like later failures, so callers handle errors in
// one place.
template <typename T>
QFuture<T> failedWith(const std::string &text)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error(text)));
}

} // namespace

// Looks at the folder share this pool, so one still running also makes the answer false.
bool waitForBackupWrites(int ms)
{
    return backupPool()->waitForDone(ms);
}

BackupService::BackupService(Engine &engine, std::function<qint64()> now, QString dbPath, QString dbKey, QObject *parent)
    : QObject(parent), engine_(engine), now_(std::move(now)), dbPath_(std::move(dbPath)), dbKey_(std::move(dbKey))
{
}

BackupService::Status BackupService::status()
{
    Status s;
    s.available = !dbPath_.isEmpty();
    s.folder = engine_.setting(SettingKey::backupFolder).value_or(QString());
    // The key is kept as hex text, so 64 characters are 32 bytes; a stored key of another length
    // counts as not configured.
    s.configured = !s.folder.isEmpty() && engine_.setting(SettingKey::backupKey).value_or(QString()).size() == 64;
    s.keep = int(msSetting(engine_, SettingKey::backupKeep).value_or(kDefaultKeep));
    s.lastAt = msSetting(engine_, SettingKey::backupLastAt);
    s.lastFile = engine_.setting(SettingKey::backupLastFile).value_or(QString());
    s.lastAttempt = msSetting(engine_, SettingKey::backupLastAttempt);
    // The first failure of a run sets this and a success empties it, while the last attempt moves
    // on each time. A failure on Monday at 23:50 and another on Tuesday at 00:50 raise the alert;
    // two failures on the same Monday do not.
    s.failingSince = msSetting(engine_, SettingKey::backupFailingSince);
    s.lastError = engine_.setting(SettingKey::backupLastError).value_or(QString());
    // Failures on two different local days in a row: the first of them.
    if (s.failingSince && s.lastAttempt && localDay(*s.lastAttempt) > localDay(*s.failingSince))
        s.alertSince = s.failingSince;
    s.staleness = stalenessOf(s.lastAt, s.folder);
    return s;
}

// Takes the later of the newest order and the newest payment, so a day with payments alone still
// counts as activity. A table without rows gives null, which the outer max skips; the result is
// empty only when both have none.
std::optional<qint64> BackupService::lastSaleAt()
{
    // Up to the clock's now: sales stamped by a clock that ran ahead once are
    // not newer than everything that follows.
    const qint64 t = now_();
    const QVariant v = engine_.db().scalar(
        QStringLiteral("select max(m) from (select max(created_at) as m from orders where created_at <= ? "
                       "union all select max(created_at) from payments where created_at <= ?)"),
        {t, t});
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

// A missing file outranks age, because a recent time is worth nothing without its file. With no
// backup yet or no folder there is nothing to judge, so the answer is Fresh.
BackupService::Staleness BackupService::stalenessOf(std::optional<qint64> lastAt, const QString &folder)
{
    if (!lastAt || folder.isEmpty())
        return Staleness::Fresh;
    if (lastFileMissing_)
        return Staleness::FileGone;
    const qint64 t = now_();
    // Old only while something sold since is in no backup.
    if (*lastAt <= t && t - *lastAt > kStaleMs) {
        // The sales query runs only once the age limit is passed, so the usual status call skips
        // it. A shop closed for a week after its last backup stays Fresh.
        const std::optional<qint64> sale = lastSaleAt();
        if (sale && *sale > *lastAt)
            return Staleness::Old;
    }
    return Staleness::Fresh;
}

std::optional<QString> BackupService::passphraseProblem(const QString &passphrase)
{
    // Length and content are judged on the normalized form, not on the raw typing.
    const QString p = normalizedPassphrase(passphrase);
    if (p.size() < kMinPassphrase)
        return QStringLiteral("كلمة مرور النسخ %1 أحرف على الأقل").arg(kMinPassphrase);
    // Spaces do not rescue a number: "12345 67890" is long enough but still refused.
    if (std::all_of(p.cbegin(), p.cend(), [](QChar c) { return c.isDigit() || c.isSpace(); }))
        return QStringLiteral("كلمة مرور النسخ لا تكون أرقاماً فقط: أضف كلمات أو حروفاً");
    return std::nullopt;
}

QString BackupService::passphraseStrength(const QString &passphrase)
{
    if (passphrase.isEmpty())
        return {};
    const QString p = normalizedPassphrase(passphrase);
    if (p.size() < kMinPassphrase)
        return QStringLiteral("ضعيفة: %1 أحرف على الأقل").arg(kMinPassphrase);
    // Length has already passed here, so the one problem left to find is digits only.
    if (passphraseProblem(passphrase))
        return QStringLiteral("ضعيفة: أرقام فقط، أضف كلمات أو حروفاً");
    const bool letters = std::any_of(p.cbegin(), p.cend(), [](QChar c) { return c.isLetter(); });
    const bool digits = std::any_of(p.cbegin(), p.cend(), [](QChar c) { return c.isDigit(); });
    const bool others = std::any_of(p.cbegin(), p.cend(), [](QChar c) { return !c.isLetterOrNumber(); });
    // A space counts among the others. Twelve letters alone give one kind and rate acceptable;
    // eleven letters and a digit give two kinds and rate strong; sixteen characters are strong
    // whatever the mix.
    const int kinds = int(letters) + int(digits) + int(others);
    if (p.size() >= 16 || (p.size() >= 12 && kinds >= 2))
        return QStringLiteral("قوية");
    return QStringLiteral("مقبولة، والأطول أقوى: جملة من عدة كلمات أفضل");
}

// start() reads both values, so a change applies from the next backup. An empty writer brings back
// the normal one.
void BackupService::setWriter(Writer writer, qint64 limitMs)
{
    writer_ = std::move(writer);
    writeLimitMs_ = limitMs;
}

// The refusals come before the key derivation, so a bad folder or passphrase changes no setting.
// The returned future follows the first backup, not just the storing of settings.
QFuture<QString> BackupService::configure(const QString &folder, const QString &passphrase, int keep)
{
    if (dbPath_.isEmpty())
        return failedWith<QString>("النسخ الاحتياطي غير متاح");
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return failedWith<QString>("اختر مجلداً موجوداً للنسخ");
    if (const std::optional<QString> problem = passphraseProblem(passphrase))
        return failedWith<QString>(problem->toStdString());
    // Zero or a negative count becomes 1, so rotation is never asked to keep nothing; 1000 becomes
    // 365.
    const int kept = std::clamp(keep, 1, 365);
    // Derivation is slow on purpose, so it runs on the shared pool; the continuation returns to
    // this object's thread before touching the engine.
    return offThread([passphrase] { return newBackupKey(passphrase); })
        .then(this, [this, folder, kept](const BackupKey &key) {
            // One transaction, because key, salt and iterations belong together: a new key beside
            // an old salt would describe no passphrase. The settings stay stored even when the
            // first backup then fails.
            engine_.tx([&] {
                engine_.setSetting(SettingKey::backupFolder, QDir::cleanPath(folder));
                engine_.setSetting(SettingKey::backupKey, QString::fromLatin1(key.key.toHex()));
                engine_.setSetting(SettingKey::backupSalt, QString::fromLatin1(key.salt.toHex()));
                engine_.setSetting(SettingKey::backupIterations, QString::number(key.iterations));
                engine_.setSetting(SettingKey::backupKeep, QString::number(kept));
            });
            return start(key, QDir::cleanPath(folder), kept, true);
        })
        .unwrap();
}

QFuture<QString> BackupService::backupNow(bool deliberate)
{
    const Status s = status();
    if (!s.available || !s.configured)
        return failedWith<QString>("النسخ الاحتياطي غير مُعدّ");
    // Rebuilt from the settings, so no passphrase is needed; salt and iterations travel with the
    // key to the writer.
    BackupKey key;
    key.key = QByteArray::fromHex(engine_.setting(SettingKey::backupKey).value_or(QString()).toLatin1());
    key.salt = QByteArray::fromHex(engine_.setting(SettingKey::backupSalt).value_or(QString()).toLatin1());
    key.iterations = quint32(msSetting(engine_, SettingKey::backupIterations).value_or(kBackupIterations));
    return start(key, s.folder, s.keep, deliberate);
}

// Call it on the service's thread: the flag and counter have no lock. Two things race to settle
// the promise, the write's end and the time limit, and whichever comes first records the outcome
// while the other finds the attempt closed.
QFuture<QString> BackupService::start(const BackupKey &key, const QString &folder, int keep, bool deliberate)
{
    if (running_)
        return failedWith<QString>("نسخة احتياطية قيد الكتابة");
    const QString shop = engine_.setting(SettingKey::laundryName).value_or(QString());
    const qint64 t = now_();
    const QString target = QDir(folder).filePath(backupFileName(shop, QDateTime::fromMSecsSinceEpoch(t)));
    // After a restore, the backups newer than the restored one stay for a while,
    // unless this backup is made on purpose.
    std::optional<quint64> protect;
    const std::optional<qint64> until = msSetting(engine_, SettingKey::backupProtectUntil);
    bool above = false;
    // Holds the restored backup's sequence number, put there by prepareRestoreOf(). Empty text
    // fails the parse, so no protection applies.
    const quint64 protectAbove = engine_.setting(SettingKey::backupProtectAbove).value_or(QString()).toULongLong(&above);
    if (!deliberate && until && above && t < *until)
        protect = protectAbove;

    running_ = true;
    // Captured by both endings. If attempt 5 is given up, the counter goes to 6 and the next start
    // takes 7, so the late end of 5 matches neither.
    const int attempt = ++attempt_;
    // Local copies keep the worker off the service's members, which matters because a stalled
    // write can outlast the service.
    const QString livePath = dbPath_, liveKey = dbKey_;
    const Writer writer = writer_ ? writer_ : Writer([](const QString &p, const QString &k, const BackupKey &b,
                                                        const QString &to) { writeBackup(p, k, b, to); });
    // Shared, since the continuation and the timer each need it and either may be the one to
    // finish it.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    offThread(backupPool(), [=] {
        // A writer that throws skips the rotation, so a failed write removes no older backup.
        writer(livePath, liveKey, key, target);
        rotateBackups(folder, shop, keep, target, protect);
        return target;
    }).then(this, [this, attempt, promise, deliberate](QFuture<QString> done) {
        if (attempt != attempt_ || !running_) {
            // Given up already and counted as a failure; only the log hears of it.
            qCWarning(lcStorage).noquote() << "backup: a write given up for its time ended after all";
            return;
        }
        // Cleared before record(), whose signal may lead a listener to ask running() or start
        // another backup.
        running_ = false;
        try {
            const QString file = done.result();
            // Recorded before the promise is settled, so whoever waits on the future finds the
            // settings already updated.
            record(true, file, deliberate);
            promise->addResult(file);
        } catch (const std::exception &e) {
            record(false, QString::fromUtf8(e.what()), deliberate);
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    // Not cancelled when the write ends in time; it then fires, finds the attempt over and does
    // nothing.
    QTimer::singleShot(writeLimitMs_, this, [this, attempt, promise, deliberate] {
        if (attempt != attempt_ || !running_)
            return;
        running_ = false;
        // The pool thread cannot be stopped, so the attempt is disowned instead; a new backup may
        // start at once.
        ++attempt_;
        const QString error = QStringLiteral("the backup was given up after %1 seconds without finishing")
                                  .arg(writeLimitMs_ / 1000);
        record(false, error, deliberate);
        promise->setException(std::make_exception_ptr(BackupError(error.toStdString())));
        promise->finish();
    });
    return promise->future();
}

// Stores the outcome in one transaction, so the times, file and error agree. A failure leaves the
// last good backup's time and file as they were.
void BackupService::record(bool ok, const QString &fileOrError, bool deliberate)
{
    const qint64 t = now_();
    try {
        engine_.tx([&] {
            // Written for both outcomes; due() measures its retry wait from here.
            engine_.setSetting(SettingKey::backupLastAttempt, QString::number(t));
            if (ok) {
                engine_.setSetting(SettingKey::backupLastAt, QString::number(t));
                engine_.setSetting(SettingKey::backupLastFile, fileOrError);
                engine_.setSetting(SettingKey::backupFailingSince, QString());
                engine_.setSetting(SettingKey::backupLastError, QString());
                if (deliberate) {
                    engine_.setSetting(SettingKey::backupProtectAbove, QString());
                    engine_.setSetting(SettingKey::backupProtectUntil, QString());
                }
            } else {
                // Only the first failure of a run is kept, as the alert in status() needs its
                // start.
                if (!msSetting(engine_, SettingKey::backupFailingSince))
                    engine_.setSetting(SettingKey::backupFailingSince, QString::number(t));
                engine_.setSetting(SettingKey::backupLastError, fileOrError);
            }
        });
    } catch (const std::exception &e) {
        // Swallowed so that the caller still goes on to settle the promise.
        qCWarning(lcStorage).noquote() << "backup failed: could not record the outcome: " + QString::fromUtf8(e.what());
    }
    if (ok)
        lastFileMissing_ = false;
    else
        qCWarning(lcStorage).noquote() << "backup failed: " + fileOrError;
    Q_EMIT recorded();
}

// Two independent reasons make a backup due: none yet today, with an order today or evening
// reached, or sales since the last one followed by a quiet spell. The retry wait comes before
// both.
bool BackupService::due()
{
    if (running_ || dbPath_.isEmpty())
        return false;
    const Status s = status();
    if (!s.configured)
        return false;
    const qint64 t = now_();
    // Times ahead of the clock (it was set ahead once, or fell back since) are not
    // of today and never hold backups back.
    if (s.lastAttempt && *s.lastAttempt <= t && t - *s.lastAttempt < kRetryMs)
        return false;
    // A last backup stamped ahead of the clock is treated as no backup, so the first rule applies
    // and the idle rule does not.
    const bool known = s.lastAt && *s.lastAt <= t;
    const qint64 last = known ? *s.lastAt : 0;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t);
    const qint64 midnight = local.date().startOfDay().toMSecsSinceEpoch();
    if (!known || last < midnight) {
        if (local.time().hour() >= kEveningHour)
            return true;
        if (engine_.db().first(QStringLiteral("select 1 from orders where created_at >= ? and created_at <= ? limit 1"),
                               {midnight, t}))
            return true;
    }
    // The day's last order: sales since the last backup, then a quiet counter.
    if (known && t - last >= kIdleGapMs) {
        // With a backup at 09:05 and the last sale at 13:00, this turns true at 13:30. With the
        // last sale at 10:00 it waits for the three-hour gap, until 12:05.
        const std::optional<qint64> sale = lastSaleAt();
        if (sale && *sale > last && t - *sale >= kIdleMs)
            return true;
    }
    return false;
}

void BackupService::tick()
{
    if (due())
        backupNow(false); // the outcome is recorded; nobody waits for it
    checkLastFile();
}

// While a look is under way, or with nothing to look for, it answers with the last known result.
// One look at a time keeps a stalled share from taking a thread on each tick.
QFuture<bool> BackupService::checkLastFile()
{
    const QString file = engine_.setting(SettingKey::backupLastFile).value_or(QString());
    if (checking_ || file.isEmpty() || engine_.setting(SettingKey::backupFolder).value_or(QString()).isEmpty())
        return QtFuture::makeReadyFuture(!lastFileMissing_);
    checking_ = true;
    return offThread(backupPool(), [file] { return QFileInfo::exists(file); }).then(this, [this, file](bool there) {
        checking_ = false;
        // A backup written meanwhile is the last one now.
        if (file != engine_.setting(SettingKey::backupLastFile).value_or(QString()))
            return !lastFileMissing_;
        // Equal means nothing changed, so the warning and the signal come once per change rather
        // than on each tick.
        if (lastFileMissing_ == !there)
            return there;
        lastFileMissing_ = !there;
        if (!there)
            qCWarning(lcStorage).noquote() << "backup: the last backup's file is gone from its folder";
        Q_EMIT recorded();
        return there;
    });
}

// Blocks its caller but keeps events running. A last backup stamped ahead of the clock does not
// count as covering the sales.
bool BackupService::backUpBeforeClose()
{
    if (running_ || dbPath_.isEmpty() || !status().configured)
        return false;
    const qint64 t = now_();
    const std::optional<qint64> last = msSetting(engine_, SettingKey::backupLastAt);
    const std::optional<qint64> sale = lastSaleAt();
    if (!sale || (last && *last <= t && *sale <= *last))
        return false;
    QFuture<QString> written = backupNow(false);
    QFutureWatcher<QString> watcher;
    // A plain wait would hang: the continuation and the limit timer that settle this future both
    // need this thread's event loop.
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(written);
    // An early refusal is already finished, so the loop is not entered for it.
    if (!written.isFinished())
        loop.exec();
    try {
        // Rethrows the stored exception, which is how a failed write becomes false.
        written.waitForFinished();
        return true;
    } catch (const std::exception &) {
        return false; // recorded
    }
}

QFuture<BackupSummary> inspectBackupBeside(const QString &dbPath, const QString &path, const QString &passphrase)
{
    // Passed as the working folder, so the check works beside the database rather than beside the
    // backup, which may sit on a share.
    const QString work = QFileInfo(dbPath).absolutePath();
    return offThread([=] { return inspectBackup(path, passphrase, work); });
}

QFuture<BackupSummary> prepareRestoreOf(const QString &dbPath, const QString &key, const QString &path,
                                        const QString &passphrase, qint64 now)
{
    const QString target = pendingRestoreFile(dbPath);
    return offThread([=] {
        // The callback writes into the restored books, not the live ones, because the live
        // settings are replaced along with everything else.
        return ::prepareRestore(path, passphrase, key, target, now, [now](Db &restored, const BackupSummary &summary) {
            // An upsert, since the restored books may already hold these keys from an earlier
            // restore.
            const QString set = QStringLiteral("insert into settings (key, value) values (?, ?) "
                                               "on conflict(key) do update set value = excluded.value");
            restored.run(set, {SettingKey::backupProtectAbove, QString::number(summary.sequence)});
            restored.run(set, {SettingKey::backupProtectUntil, QString::number(now + BackupService::kProtectMs)});
        });
    });
}

QFuture<BackupSummary> BackupService::inspect(const QString &path, const QString &passphrase)
{
    return inspectBackupBeside(dbPath_, path, passphrase);
}

QString BackupService::pendingRestorePath() const
{
    return pendingRestoreFile(dbPath_);
}

bool BackupService::undoRestoreAvailable() const
{
    // A prepared restore hides the undo, so one pending replacement is not overwritten by another.
    return !dbPath_.isEmpty() && !QFileInfo::exists(pendingRestorePath()) && !restoreAsideFiles(dbPath_).isEmpty();
}

void BackupService::prepareUndoRestore()
{
    QString error;
    // The path check comes first, so an in-memory shop never reaches the file work and fails with
    // an empty reason.
    if (dbPath_.isEmpty() || !::prepareUndoRestore(dbPath_, &error))
        throw std::runtime_error(("undo restore failed: " + error).toStdString());
}

QFuture<BackupSummary> BackupService::prepareRestore(const QString &path, const QString &passphrase)
{
    if (dbPath_.isEmpty())
        return failedWith<BackupSummary>("الاستعادة غير متاحة");
    return prepareRestoreOf(dbPath_, dbKey_, path, passphrase, now_());
}

BackupService::Books BackupService::booksBeside(std::optional<qint64> than)
{
    Books b;
    b.shopName = engine_.setting(SettingKey::laundryName).value_or(QString());
    // Not capped at the clock, unlike lastSaleAt(): the owner sees the newest order as stamped.
    const QVariant last = engine_.db().scalar(QStringLiteral("select max(created_at) from orders"));
    if (!last.isNull())
        b.lastOrderAt = last.toLongLong();
    // Without a time to compare, the smallest possible value stands in and every dated order
    // counts. The comparison is strict, so an order at exactly `than` is not newer.
    b.newerOrders = engine_.db()
                        .scalar(QStringLiteral("select count(*) from orders where created_at > ?"),
                                {than.value_or(std::numeric_limits<qint64>::min())})
                        .toLongLong();
    return b;
}

QString BackupService::refusalText(const QString &code)
{
    if (code == QLatin1String(BackupRefused::kWrongPassphrase))
        return QStringLiteral("كلمة مرور النسخة غير صحيحة");
    if (code == QLatin1String(BackupRefused::kDamaged))
        return QStringLiteral("ملف النسخة تالف أو ناقص ولا يمكن استعادته");
    if (code == QLatin1String(BackupRefused::kNewer))
        return QStringLiteral("هذه النسخة من إصدار أحدث من التطبيق؛ حدّث التطبيق أولاً");
    // Also the answer for a code that matches none of the above.
    return QStringLiteral("هذا الملف ليس نسخة احتياطية من التطبيق");
}
