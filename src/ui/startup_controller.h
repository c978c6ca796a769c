#pragma once
// The window's start-up phase, published to QML: the splash while the database
// opens, then either the root screen or the start-up error with its text.
// runCashier publishes the one instance as the singleton Startup (services.h);
// Main.qml compares `phase` with Startup.Splash, Startup.Ready and Startup.Failed.

#include <QObject>
#include <QString>

class StartupController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)

public:
    enum Phase { Splash, Ready, Failed };
    Q_ENUM(Phase)

    using QObject::QObject;
    Phase phase() const { return phase_; }
    QString errorText() const { return errorText_; }

    void setReady();
    void setFailed(const QString &text);

Q_SIGNALS:
    void phaseChanged();

private:
    Phase phase_ = Splash;
    QString errorText_;
};
