#pragma once
// The update screens' backend: what the banner and dialogs show of the known
// release, and the download with its progress. The download goes through the
// state's runUpdate (Downloads folder, checksum, file manager); the outcome comes
// back as the Arabic message the screen shows. Destroying the screen drops it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppState;

class UpdateFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *state READ stateObject WRITE setStateObject NOTIFY stateChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // 0 .. 1, or -1 until the first report.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    using QObject::QObject;

    QObject *stateObject() const;
    void setStateObject(QObject *state);
    void setState(AppState *state);

    bool downloading() const { return downloading_; }
    double progress() const { return progress_; }

    // The banner's condition: a newer release is known and not snoozed.
    Q_INVOKABLE bool bannerShown() const;
    Q_INVOKABLE bool hasRelease() const;
    Q_INVOKABLE QString latest() const;
    Q_INVOKABLE QStringList notes() const;
    // The first notes only, as the home banner shows them.
    Q_INVOKABLE QStringList bannerNotes() const;
    // "45%" once a value is known, else "".
    Q_INVOKABLE QString percentText() const;

    // Starts the download when a Windows release is known; the end is `finished`.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void stateChanged();
    void downloadingChanged();
    void progressChanged();
    void finished(const QString &message, bool error);

private:
    void setDownloading(bool on);

    AppState *state_ = nullptr;
    bool downloading_ = false;
    double progress_ = -1;
};
