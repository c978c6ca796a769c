#include "app/backup_service.h"

#include "app/off_thread.h"
#include "app/startup.h"
#include "domain/engine.h"
#include "platform/log.h"
#include "vocabulary/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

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

} // namespace

BackupService::BackupService(Engine &engine, std::function<qint64()> now, QString dbPath, QString dbKey, QObject *parent)
    : QObject(parent), engine_(engine), now_(std::move(now)), dbPath_(std::move(dbPath)), dbKey_(std::move(dbKey))
{
}

BackupService::Status BackupService::status()
{
    Status s;
    s.available = !dbPath_.isEmpty();
    s.folder = engine_.setting(SettingKey::backupFolder).value_or(QString());
    s.configured = !s.folder.isEmpty() && engine_.setting(SettingKey::backupKey).value_or(QString()).size() == 64;
    s.keep = int(msSetting(engine_, SettingKey::backupKeep).value_or(kDefaultKeep));
    s.lastAt = msSetting(engine_, SettingKey::backupLastAt);
    s.lastFile = engine_.setting(SettingKey::backupLastFile).value_or(QString());
    s.lastAttempt = msSetting(engine_, SettingKey::backupLastAttempt);
    s.failingSince = msSetting(engine_, SettingKey::backupFailingSince);
    s.lastError = engine_.setting(SettingKey::backupLastError).value_or(QString());
    return s;
}

bool BackupService::alertDue()
{
    return alertSince().has_value();
}

std::optional<qint64> BackupService::alertSince()
{
    const std::optional<qint64> since = msSetting(engine_, SettingKey::backupFailingSince);
    const std::optional<qint64> attempt = msSetting(engine_, SettingKey::backupLastAttempt);
    return since && attempt && localDay(*attempt) > localDay(*since) ? since : std::nullopt;
}

QFuture<QString> BackupService::configure(const QString &folder, const QString &passphrase, int keep)
{
    if (dbPath_.isEmpty())
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("النسخ الاحتياطي غير متاح")));
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("اختر مجلداً موجوداً للنسخ")));
    if (passphrase.size() < kMinPassphrase)
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("كلمة مرور النسخ 8 أحرف على الأقل")));
    const int kept = std::clamp(keep, 1, 365);
    return offThread([passphrase] { return newBackupKey(passphrase); })
        .then(this, [this, folder, kept](const BackupKey &key) {
            engine_.tx([&] {
                engine_.setSetting(SettingKey::backupFolder, QDir::cleanPath(folder));
                engine_.setSetting(SettingKey::backupKey, QString::fromLatin1(key.key.toHex()));
                engine_.setSetting(SettingKey::backupSalt, QString::fromLatin1(key.salt.toHex()));
                engine_.setSetting(SettingKey::backupIterations, QString::number(key.iterations));
                engine_.setSetting(SettingKey::backupKeep, QString::number(kept));
            });
            return start(key, QDir::cleanPath(folder), kept);
        })
        .unwrap();
}

QFuture<QString> BackupService::backupNow()
{
    const Status s = status();
    if (!s.available || !s.configured)
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("النسخ الاحتياطي غير مُعدّ")));
    BackupKey key;
    key.key = QByteArray::fromHex(engine_.setting(SettingKey::backupKey).value_or(QString()).toLatin1());
    key.salt = QByteArray::fromHex(engine_.setting(SettingKey::backupSalt).value_or(QString()).toLatin1());
    key.iterations = quint32(msSetting(engine_, SettingKey::backupIterations).value_or(kBackupIterations));
    return start(key, s.folder, s.keep);
}

QFuture<QString> BackupService::start(const BackupKey &key, const QString &folder, int keep)
{
    if (running_)
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("نسخة احتياطية قيد الكتابة")));
    running_ = true;
    const QString shop = engine_.setting(SettingKey::laundryName).value_or(QString());
    const QString target = QDir(folder).filePath(backupFileName(shop, QDateTime::fromMSecsSinceEpoch(now_())));
    const QString livePath = dbPath_, liveKey = dbKey_;
    return offThread([=] {
               writeBackup(livePath, liveKey, key, target);
               rotateBackups(folder, shop, keep);
               return target;
           })
        .then(this, [this](QFuture<QString> done) {
            running_ = false;
            try {
                const QString file = done.result();
                record(true, file);
                return file;
            } catch (const std::exception &e) {
                record(false, QString::fromUtf8(e.what()));
                throw;
            }
        });
}

void BackupService::record(bool ok, const QString &fileOrError)
{
    const qint64 t = now_();
    try {
        engine_.tx([&] {
            engine_.setSetting(SettingKey::backupLastAttempt, QString::number(t));
            if (ok) {
                engine_.setSetting(SettingKey::backupLastAt, QString::number(t));
                engine_.setSetting(SettingKey::backupLastFile, fileOrError);
                engine_.setSetting(SettingKey::backupFailingSince, QString());
                engine_.setSetting(SettingKey::backupLastError, QString());
            } else {
                if (!msSetting(engine_, SettingKey::backupFailingSince))
                    engine_.setSetting(SettingKey::backupFailingSince, QString::number(t));
                engine_.setSetting(SettingKey::backupLastError, fileOrError);
            }
        });
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "backup failed: could not record the outcome: " + QString::fromUtf8(e.what());
    }
    if (!ok)
        qCWarning(lcStorage).noquote() << "backup failed: " + fileOrError;
    Q_EMIT recorded();
}

bool BackupService::due()
{
    if (running_ || dbPath_.isEmpty())
        return false;
    const Status s = status();
    if (!s.configured)
        return false;
    const qint64 t = now_();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t);
    const qint64 midnight = local.date().startOfDay().toMSecsSinceEpoch();
    if (s.lastAt && *s.lastAt >= midnight)
        return false;
    if (s.lastAttempt && t - *s.lastAttempt < kRetryMs)
        return false;
    if (local.time().hour() >= kEveningHour)
        return true;
    return engine_.db().first(QStringLiteral("select 1 from orders where created_at >= ? limit 1"), {midnight}).has_value();
}

void BackupService::tick()
{
    if (due())
        backupNow(); // the outcome is recorded; nobody waits for it
}

QFuture<BackupSummary> inspectBackupBeside(const QString &dbPath, const QString &path, const QString &passphrase)
{
    const QString work = QFileInfo(dbPath).absolutePath();
    return offThread([=] { return inspectBackup(path, passphrase, work); });
}

QFuture<BackupSummary> prepareRestoreOf(const QString &dbPath, const QString &key, const QString &path,
                                        const QString &passphrase)
{
    const QString target = pendingRestoreFile(dbPath);
    return offThread([=] { return ::prepareRestore(path, passphrase, key, target); });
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
    return !dbPath_.isEmpty() && !QFileInfo::exists(pendingRestorePath()) && !restoreAsideFiles(dbPath_).isEmpty();
}

void BackupService::prepareUndoRestore()
{
    QString error;
    if (dbPath_.isEmpty() || !::prepareUndoRestore(dbPath_, &error))
        throw std::runtime_error(("undo restore failed: " + error).toStdString());
}

QFuture<BackupSummary> BackupService::prepareRestore(const QString &path, const QString &passphrase)
{
    if (dbPath_.isEmpty())
        return QtFuture::makeExceptionalFuture<BackupSummary>(
            std::make_exception_ptr(std::runtime_error("الاستعادة غير متاحة")));
    return prepareRestoreOf(dbPath_, dbKey_, path, passphrase);
}

QString BackupService::refusalText(const QString &code)
{
    if (code == QLatin1String(BackupRefused::kWrongPassphrase))
        return QStringLiteral("كلمة مرور النسخة غير صحيحة");
    if (code == QLatin1String(BackupRefused::kDamaged))
        return QStringLiteral("ملف النسخة تالف أو ناقص ولا يمكن استعادته");
    if (code == QLatin1String(BackupRefused::kNewer))
        return QStringLiteral("هذه النسخة من إصدار أحدث من التطبيق؛ حدّث التطبيق أولاً");
    return QStringLiteral("هذا الملف ليس نسخة احتياطية من التطبيق");
}
