#pragma once
// The update screens' backend: what the banner and dialogs show of the known
// release, the banner's snooze, and the download with its progress. The download
// goes through the state's runUpdate (Downloads folder, checksum, file manager);
// the outcome comes back as the Arabic message the screen shows. Destroying the
// screen drops it.

#include "common/screen_backend.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class UpdateFlow : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The banner's condition: a newer release is known and not snoozed.
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(QString latest READ latest NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    // The first notes only, as the home banner shows them.
    Q_PROPERTY(QStringList bannerNotes READ bannerNotes NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // 0 .. 1, or -1 until the first report.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // "45%" once a value is known, else "".
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)

public:
    static const QString kDownloaded;
    static const QString kDownloadFailed;

    using ScreenBackend::ScreenBackend;

    bool bannerShown() const { return bannerShown_; }
    QString latest() const { return latest_; }
    QStringList notes() const { return notes_; }
    QStringList bannerNotes() const { return notes_.mid(0, 3); }
    bool downloading() const { return downloading_; }
    double progress() const { return progress_; }
    QString percentText() const;

    // Starts the download when a Windows release is known; the end is `finished`.
    Q_INVOKABLE void start();
    // Hides the banner of this release for seven days.
    Q_INVOKABLE void snooze();

Q_SIGNALS:
    void downloadingChanged();
    void progressChanged();
    void finished(const QString &message, bool error);

protected:
    void refresh() override;

private:
    void setDownloading(bool on);
    void setProgress(double progress);

    bool bannerShown_ = false;
    QString latest_;
    QStringList notes_;
    bool downloading_ = false;
    double progress_ = -1;
};
