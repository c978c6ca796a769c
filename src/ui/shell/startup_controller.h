#pragma once
// The window's start-up phase, published to QML: the splash while the database
// opens, then either the root screen or the start-up error with its text.
// runCashier publishes the one instance as the singleton Startup (services.h);
// Main.qml compares `phase` with Startup.Splash, Startup.Ready and Startup.Failed.

#include "storage/backup.h"

#include <QFuture>
#include <QObject>
#include <QString>

class StartupController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
    // The shop's file would not open though its key was had: a backup can take
    // its place (the file itself is kept aside, never deleted).
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY phaseChanged)

public:
    enum Phase { Splash, Ready, Failed };
    Q_ENUM(Phase)

    using QObject::QObject;
    Phase phase() const { return phase_; }
    QString errorText() const { return errorText_; }

    bool canRestore() const { return !dbPath_.isEmpty(); }

    void setReady();
    void setFailed(const QString &text);
    // After setFailed: the database at `dbPath` with this machine's `key` can be
    // replaced by a backup.
    void setRestorable(const QString &dbPath, const QString &key);

    // The restore offered on the error page, without an open shop: what a backup
    // holds (checked in the data folder), and the backup written as the prepared
    // restore, keyed for this machine. Off the counter's thread.
    QFuture<BackupSummary> inspect(const QString &path, const QString &passphrase);
    QFuture<BackupSummary> prepareRestore(const QString &path, const QString &passphrase);
    // Back to the splash, and the start-up chain again (which puts the prepared
    // restore in place).
    void startAgain();

Q_SIGNALS:
    void phaseChanged();
    // The chain is to run again (after a restore was prepared on the error page).
    void startRequested();

private:
    Phase phase_ = Splash;
    QString errorText_;
    QString dbPath_, key_;
};
