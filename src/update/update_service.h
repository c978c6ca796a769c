#pragma once
// The release check and the download of a release archive. The service answers
// GET /v1/app with the release manifest; the archive comes from
// /v1/app/download/windows and is checked against the manifest's SHA-256.

#include "net/relay.h"

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class Engine;
namespace platform {
class Desktop;
}

struct ReleaseInfo {
    QString latest = QStringLiteral("0.0.0");
    QString minSupported = QStringLiteral("0.0.0");
    QStringList notes;
    std::optional<QJsonObject> windowsFile; // the manifest's "windows" object

    // Nothing when a known key holds a value of the wrong kind.
    static std::optional<ReleaseInfo> fromJson(const QJsonObject &manifest);

    // The Windows file's name reduced to a safe base name, or "laundry-update.zip".
    QString fileName() const;
    // The Windows file's checksum, or "" when the manifest gives none.
    QString sha256() const;
    // The Windows file's size in bytes ("size", a whole number above 0), when given.
    std::optional<qint64> size() const;
    // The checksum is 64 hexadecimal digits. Without one the archive could not be
    // checked, so such a release has nothing to download.
    bool checkable() const;

    bool operator==(const ReleaseInfo &) const = default;
};

class UpdateService : public QObject {
    Q_OBJECT

public:
    static const QString kUncheckedRelease;
    static constexpr TimeLimits kFetchLimits{8000, 12000, 15000};
    // Archives can be large and lines slow: only the connection is limited.
    static constexpr TimeLimits kDownloadLimits{10000, 0, 0};

    UpdateService(Engine &engine, const platform::Desktop &desktop, QObject *parent = nullptr);

    // -1, 0 or 1 over the first three dotted parts; a part that is not a decimal
    // integer counts as 0, missing parts too.
    static int compare(const QString &a, const QString &b);
    // A newer (or required) version that has a Windows file.
    static bool isNewer(const ReleaseInfo &release, const QString &version);
    static bool isRequired(const ReleaseInfo &release, const QString &version);
    // A manifest's file name as a plain name inside the Downloads folder: no
    // folders, drives or characters Windows refuses; "laundry-update.zip" when
    // nothing usable remains.
    static QString safeFileName(const QString &name);

    // The manifest, or nothing without an access key, on any failure, or when the
    // answer is not a usable manifest.
    QFuture<std::optional<ReleaseInfo>> fetch();

    // ---- the release known from the last usable check (none before one)
    static constexpr qint64 kSnoozeMs = 604800000; // seven days

    const std::optional<ReleaseInfo> &release() const { return release_; }
    // Whether the last check that ended gave a usable manifest; nothing before one ended.
    std::optional<bool> lastCheckSucceeded() const { return lastCheckSucceeded_; }
    // Fetches the manifest and keeps it when usable, recording a newer version
    // than `runningVersion` in update_notified; gives whether one was kept.
    QFuture<bool> check(const QString &runningVersion);
    bool available(const QString &runningVersion) const;
    bool required(const QString &runningVersion) const;
    // The known release's banner is hidden until the stored time.
    bool snoozed(qint64 now);
    // Hides the known release's banner for seven days from `now`.
    void snooze(qint64 now);
    // downloadRelease of the known release; fails when no Windows release is known.
    QFuture<QString> downloadKnownRelease(const std::function<void(double)> &onProgress);

    QString downloadUrl();

    // The most a release download may write when the manifest gives no size.
    static constexpr qint64 kMaxDownloadBytes = qint64(512) * 1024 * 1024;

    // Streams the archive into a temporary file beside `file` and puts it in
    // place (replacing an old one) only once whole and checked, reporting progress
    // from 0 to 1 when the size is announced. Fails with "download failed
    // (<status>)", "download failed (too_large)" past `size` (or
    // kMaxDownloadBytes), or "checksum mismatch" when `sha256` is given and
    // differs from the lower-case hexadecimal digest; a failed download leaves the
    // folder as it was.
    QFuture<void> download(const QString &file, const QString &sha256,
                           const std::function<void(double)> &onProgress, std::optional<qint64> size = {});

    // The release's archive into the Downloads folder (created when missing),
    // then shown in the file manager. Gives the file's full path. A release that
    // is not checkable() fails at once with kUncheckedRelease: nothing is asked
    // for, written or shown.
    QFuture<QString> downloadRelease(const ReleaseInfo &release, const std::function<void(double)> &onProgress);

    // Where downloadRelease puts the release's file; creates the folder.
    QString releaseFilePath(const ReleaseInfo &release);

    void setTimeLimits(const TimeLimits &fetch, const TimeLimits &download)
    {
        fetchLimits_ = fetch;
        downloadLimits_ = download;
    }

private:
    Engine &engine_;
    const platform::Desktop &desktop_;
    TimeLimits fetchLimits_ = kFetchLimits;
    TimeLimits downloadLimits_ = kDownloadLimits;
    std::optional<ReleaseInfo> release_;
    std::optional<bool> lastCheckSucceeded_;
};
