/*
 * Holds the phase the window shows and, after a failed opening, the database path and key that the
 * restore calls work on; a non-empty path is what makes canRestore true.
 */
#include "shell/startup_controller.h"

#include "app/backup_service.h"
#include "platform/clock.h"

#include <QTimer>

void StartupController::setReady()
{
    phase_ = Ready;
    dbPath_.clear();
    key_.clear();
    Q_EMIT phaseChanged();
}

void StartupController::setFailed(const QString &text)
{
    phase_ = Failed;
    errorText_ = text;
    // Clearing these withdraws any restore offered for an earlier failure, so setRestorable has to
    // come after this call, never before it.
    dbPath_.clear();
    key_.clear();
    Q_EMIT phaseChanged();
}

void StartupController::setRestorable(const QString &dbPath, const QString &key)
{
    dbPath_ = dbPath;
    key_ = key;
    Q_EMIT phaseChanged();
}

QFuture<BackupSummary> StartupController::inspect(const QString &path, const QString &passphrase)
{
    return inspectBackupBeside(dbPath_, path, passphrase);
}

QFuture<BackupSummary> StartupController::prepareRestore(const QString &path, const QString &passphrase)
{
    return prepareRestoreOf(dbPath_, key_, path, passphrase, wallClock()());
}

void StartupController::startAgain()
{
    phase_ = Splash;
    Q_EMIT phaseChanged();
    // After the page that asked is gone.
    QTimer::singleShot(0, this, [this] { Q_EMIT startRequested(); });
}
