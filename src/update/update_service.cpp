/*
 * Reads the release manifest, keeps the last usable one and downloads its Windows archive. check()
 * runs fetch(), stores the result in release_, and the availability and snooze queries answer from
 * it. downloadKnownRelease() hands that release to downloadRelease(), which refuses one without a
 * usable checksum, picks the path and calls download(). Bytes stream through a temporary file and
 * a running hash, and the target is replaced only after the checks pass. Failures of a download
 * travel as exceptions inside the returned future, while a failed check gives false.
 */
#include "update/update_service.h"

#include "domain/engine.h"
#include "platform/desktop.h"
#include "platform/file_names.h"
#include "vocabulary/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QRegularExpression>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

const QString kDefaultFileName = QString::fromStdU16String(std::u16string(platform::kDefaultDownloadName));

// A JSON value as release-note text: texts as they are, anything else in its JSON form.
QString noteText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return jsonNumberText(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

// The whole part must be a number: "12" gives 12, but "3-beta" gives 0, not 3. Digits too large
// for 64 bits give 0 as well.
qint64 versionPart(const QString &part)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(part).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? value : 0;
}

// Goes through UTF-16, so folder names outside the local code page survive.
std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// A future that has already failed, so early refusals reach callers the same way as later network
// failures. The message is stored as UTF-8 and must be read back with fromUtf8.
template <typename T>
QFuture<T> failedFuture(const QString &message)
{
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error(message.toStdString())));
}

} // namespace

std::optional<ReleaseInfo> ReleaseInfo::fromJson(const QJsonObject &manifest)
{
    auto absent = [](const QJsonValue &v) { return v.isUndefined() || v.isNull(); };
    ReleaseInfo r;
    const QJsonValue latest = manifest.value(QLatin1String("latest"));
    const QJsonValue minSupported = manifest.value(QLatin1String("min_supported"));
    const QJsonValue notes = manifest.value(QLatin1String("notes"));
    const QJsonValue windows = manifest.value(QLatin1String("windows"));
    const QJsonValue build = manifest.value(QLatin1String("build"));
    const QJsonValue android = manifest.value(QLatin1String("android"));
    // One wrong kind rejects the whole manifest: "latest": 3 gives nothing, while a missing or
    // null "latest" keeps the default "0.0.0". The build and android values are checked for kind
    // but not kept.
    if ((!absent(latest) && !latest.isString()) || (!absent(minSupported) && !minSupported.isString())
        || (!absent(notes) && !notes.isArray()) || (!absent(windows) && !windows.isObject())
        || (!absent(build) && !build.isDouble()) || (!absent(android) && !android.isObject()))
        return std::nullopt;
    if (latest.isString())
        r.latest = latest.toString();
    if (minSupported.isString())
        r.minSupported = minSupported.toString();
    // Absent or null notes convert to an empty array, so the loop adds nothing.
    for (const QJsonValue &note : notes.toArray())
        r.notes << noteText(note);
    if (windows.isObject())
        r.windowsFile = windows.toObject();
    return r;
}

QString ReleaseInfo::fileName() const
{
    const QJsonValue file = windowsFile ? windowsFile->value(QLatin1String("file")) : QJsonValue();
    return file.isString() ? UpdateService::safeFileName(file.toString()) : kDefaultFileName;
}

QString ReleaseInfo::sha256() const
{
    const QJsonValue sum = windowsFile ? windowsFile->value(QLatin1String("sha256")) : QJsonValue();
    return sum.isString() ? sum.toString() : QString();
}

std::optional<qint64> ReleaseInfo::size() const
{
    const QJsonValue size = windowsFile ? windowsFile->value(QLatin1String("size")) : QJsonValue();
    // The fallback of -1 fails the range test below. 1048576 passes, while 0 and 1.5 do not.
    const double bytes = size.toDouble(-1);
    // A whole number of bytes within what a double holds exactly; anything else is no size.
    if (!size.isDouble() || bytes < 1 || bytes > 9007199254740992.0 || bytes != std::floor(bytes))
        return std::nullopt;
    return qint64(bytes);
}

bool ReleaseInfo::checkable() const
{
    // Either case is accepted here; the download compares with the lower-case
    // digest exactly, so an upper-case sum still fails there, visibly.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return digest.match(sha256()).hasMatch();
}

// Both the text shown and the mark by which the shell's UpdateFlow recognises this failure: it
// compares the exception's text with this constant, so the message must arrive unaltered.
const QString UpdateService::kUncheckedRelease =
    QStringLiteral("تعذّر تنزيل التحديث (لا يحمل الإصدار بصمة SHA-256 صالحة للتحقق من الملف)");

UpdateService::UpdateService(Engine &engine, const platform::Desktop &desktop, QObject *parent)
    : QObject(parent), engine_(engine), desktop_(desktop)
{
}

// Parts compare as numbers, not text: "1.10.0" against "1.9.5" gives 1 because 10 exceeds 9. "1.2"
// equals "1.2.0", and a fourth part is not looked at.
int UpdateService::compare(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const qint64 x = i < pa.size() ? versionPart(pa[i]) : 0;
        const qint64 y = i < pb.size() ? versionPart(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A release without a Windows file is never newer, whatever its version, as there would be nothing
// to download.
bool UpdateService::isNewer(const ReleaseInfo &release, const QString &version)
{
    return compare(release.latest, version) > 0 && release.windowsFile.has_value();
}

bool UpdateService::isRequired(const ReleaseInfo &release, const QString &version)
{
    return compare(release.minSupported, version) > 0 && release.windowsFile.has_value();
}

QString UpdateService::safeFileName(const QString &name)
{
    // Whatever the manifest says, the file lands directly in the Downloads folder.
    return QString::fromStdU16String(platform::safeDownloadName(name.toStdU16String()));
}

QFuture<std::optional<ReleaseInfo>> UpdateService::fetch()
{
    const QString base = relayUrl(engine_);
    // Strict mode makes a malformed address invalid instead of repairing it, so the test below can
    // catch it.
    const QUrl url(base + kAppPath, QUrl::StrictMode);
    // Gives an empty result at once, without a request, so check() treats it like any other failed
    // fetch.
    if (relayAccessKey(engine_).isEmpty() || !isSafeRelayAddress(base) || !url.isValid())
        return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>());

    return fetchJson(this, url, relayHeaders(engine_), fetchLimits_)
        .then([](const std::optional<FetchedJson> &fetched) {
            return fetched ? ReleaseInfo::fromJson(fetched->object) : std::optional<ReleaseInfo>();
        });
}

QString UpdateService::downloadUrl()
{
    return relayUrl(engine_) + kAppDownloadPath + QStringLiteral("windows");
}

// The cap is the smaller of the given size and kMaxDownloadBytes: a size of 1000 allows 1000
// bytes, a size of 600 MiB only 512 MiB.
QFuture<void> UpdateService::download(const QString &file, const QString &sha256,
                                      const std::function<void(double)> &onProgress, std::optional<qint64> size)
{
    const QUrl url(downloadUrl(), QUrl::StrictMode);
    if (!isSafeRelayAddress(relayUrl(engine_)) || !url.isValid())
        return failedFuture<void>(QStringLiteral("download failed (not_configured)"));
    // The archive lands on the disk that holds the shop's books: never more than
    // the release says it is, nor past a cap when it says nothing.
    const qint64 limit = size && *size > 0 ? std::min(*size, kMaxDownloadBytes) : kMaxDownloadBytes;

    // Everything one download needs between network signals. The reply's handlers share it, so it
    // lives until they are gone; a promise destroyed unfinished cancels its future.
    struct Job {
        QPromise<void> promise;
        // Written under a temporary name beside the file and put in its place only
        // once whole and checked: a failed try leaves an earlier archive as it was.
        QSaveFile out;
        // Hashed as written, so checking a large archive never holds the event loop.
        QCryptographicHash hash{QCryptographicHash::Sha256};
        // Counts bytes written, the basis for both the cap and the progress.
        qint64 received = 0;
        // This flag and the next record why the reply was aborted, which the network status alone
        // would not tell.
        bool writeFailed = false;
        bool tooLarge = false;
    };
    auto job = std::make_shared<Job>();
    job->out.setFileName(file);
    job->promise.start();

    // One manager for each download. It owns the reply, so deleting it in the finished handler
    // frees both; as a child of the service it cannot outlive it.
    auto *nam = new QNetworkAccessManager(this);
    QNetworkReply *reply = nam->get(serviceRequest(url, relayHeaders(engine_)));
    watchTimeLimits(reply, downloadLimits_);

    // Appends what has arrived; the temporary file is opened with the first chunk.
    auto takeChunk = [job, reply, onProgress, limit] {
        if (job->writeFailed || job->tooLarge)
            return;
        // Without an announced length this is 0: the first size test passes and no progress is
        // reported.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const QByteArray chunk = reply->readAll();
        // An announced length over the cap stops the download before anything is written. The
        // running sum catches a missing or wrong one: with a cap of 1000 and 900 received, a chunk
        // of 200 is refused whole.
        if (length > limit || job->received + chunk.size() > limit) {
            // Set before abort(), because aborting brings on the finished handler, which reads it.
            job->tooLarge = true;
            reply->abort();
            return;
        }
        if (!job->out.isOpen()) {
            if (!job->out.open(QIODevice::WriteOnly)) {
                job->writeFailed = true;
                reply->abort();
                return;
            }
        }
        if (chunk.isEmpty())
            return;
        // A short write counts as a failure, since the file would have a gap.
        if (job->out.write(chunk) != chunk.size()) {
            job->writeFailed = true;
            reply->abort();
            return;
        }
        // Hashed only after a full write, so the digest covers the same bytes as the file.
        job->hash.addData(chunk);
        job->received += chunk.size();
        // 250 bytes of 1000 reports 0.25. The minimum keeps the value at 1 if more arrives than
        // was announced.
        if (length > 0 && onProgress)
            onProgress(std::min(1.0, double(job->received) / double(length)));
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, takeChunk] {
        // The body of any other answer is an error text and must not end up in the archive.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            takeChunk();
    });
    connect(reply, &QNetworkReply::finished, this, [nam, reply, job, takeChunk, sha256] {
        // Deferred, because the reply it owns is still emitting this signal.
        nam->deleteLater();
        auto fail = [&](const QString &message) {
            // The temporary file goes; the file of the name is not touched.
            job->out.cancelWriting();
            // After cancelWriting(), commit() discards the temporary file instead of putting it in
            // place. It may only be called on an open file.
            if (job->out.isOpen())
                job->out.commit();
            job->promise.setException(std::make_exception_ptr(std::runtime_error(message.toStdString())));
            job->promise.finish();
        };
        const auto status = answerStatus(reply);
        // Takes bytes still waiting in the reply before the digest is read. This can itself set
        // either flag, so they are tested afterwards.
        if (!job->writeFailed && !job->tooLarge && status == 200)
            takeChunk();
        // The two own causes come before the status, since an aborted reply would otherwise be
        // reported as a network failure.
        if (job->tooLarge)
            return fail(QStringLiteral("download failed (too_large)"));
        if (job->writeFailed)
            return fail(QStringLiteral("download failed (cannot write ") + job->out.fileName() + QStringLiteral(")"));
        if (!status)
            return fail(QStringLiteral("download failed (offline)"));
        if (*status != 200)
            return fail(QStringLiteral("download failed (%1)").arg(*status));
        // The digest of every byte written, that is of the whole file.
        if (!sha256.isEmpty() && QString::fromLatin1(job->hash.result().toHex()) != sha256)
            return fail(QStringLiteral("checksum mismatch"));
        if (!job->out.isOpen() && !job->out.open(QIODevice::WriteOnly)) // an empty archive
            return fail(QStringLiteral("download failed (cannot write ") + job->out.fileName() + QStringLiteral(")"));
        // Only here does the file of that name change. Buffered data is flushed too, so a full
        // disk may first show at this point.
        if (!job->out.commit())
            return fail(QStringLiteral("download failed (cannot write ") + job->out.fileName() + QStringLiteral(")"));
        // Finished after the commit, so whoever waits on the future finds the file in place.
        job->promise.finish();
    });
    return job->promise.future();
}

QString UpdateService::releaseFilePath(const ReleaseInfo &release)
{
    const QString folder = QString::fromStdU16String(desktop_.downloadsFolder().u16string());
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("cannot create " + folder).toStdString());
    return QDir(folder).filePath(release.fileName());
}

QFuture<QString> UpdateService::downloadRelease(const ReleaseInfo &release,
                                                const std::function<void(double)> &onProgress)
{
    if (!release.windowsFile)
        return failedFuture<QString>(QStringLiteral("no windows release"));
    // An archive that cannot be checked is never fetched, let alone shown as ready to unpack.
    if (!release.checkable())
        return failedFuture<QString>(kUncheckedRelease);
    QString path;
    // Finding or creating the folder can throw; the error is turned into a failed future so
    // callers have one way to handle failure.
    try {
        path = releaseFilePath(release);
    } catch (const std::exception &e) {
        return failedFuture<QString>(QString::fromUtf8(e.what()));
    }
    // This step is skipped when the download fails, and the exception passes on to the returned
    // future. The file manager therefore opens only after the checksum matched.
    return download(path, release.sha256(), onProgress, release.size()).then(this, [this, path] {
        desktop_.showInFileManager(nativePath(path));
        return path;
    });
}

QFuture<bool> UpdateService::check(const QString &runningVersion)
{
    return fetch().then(this, [this, runningVersion](const std::optional<ReleaseInfo> &release) {
        // Recorded for failed checks too, while release_ keeps the last usable manifest.
        lastCheckSucceeded_ = release.has_value();
        if (!release)
            return false;
        // Must be stored first, as available() reads it.
        release_ = release;
        // Writes the setting only when the version differs, so repeated checks of one release
        // write it once.
        if (available(runningVersion) && engine_.setting(SettingKey::updateNotified) != release_->latest)
            engine_.setSetting(SettingKey::updateNotified, release_->latest);
        return true;
    });
}

bool UpdateService::available(const QString &runningVersion) const
{
    return release_ && isNewer(*release_, runningVersion);
}

bool UpdateService::required(const QString &runningVersion) const
{
    return release_ && isRequired(*release_, runningVersion);
}

bool UpdateService::snoozed(qint64 now)
{
    if (!release_)
        return false;
    // The setting holds version and end time, such as "2.1.0|1700604800000". A missing setting
    // gives one part and so no snooze.
    const QStringList parts = engine_.setting(SettingKey::updateSnooze).value_or(QString()).split(QLatin1Char('|'));
    // A snooze belongs to one version: once 2.2.0 is known, a stored 2.1.0 no longer hides the
    // banner.
    if (parts.size() != 2 || parts[0] != release_->latest)
        return false;
    return now < parts[1].toLongLong(); // unreadable reads as 0: not snoozed
}

// Both times are in milliseconds: a snooze at 1700000000000 ends at 1700604800000. Without a known
// release nothing is stored.
void UpdateService::snooze(qint64 now)
{
    if (release_)
        engine_.setSetting(SettingKey::updateSnooze, release_->latest + QLatin1Char('|') + QString::number(now + kSnoozeMs));
}

// Uses the release kept by the last usable check and does not ask the service for a newer
// manifest.
QFuture<QString> UpdateService::downloadKnownRelease(const std::function<void(double)> &onProgress)
{
    if (!release_)
        return failedFuture<QString>(QStringLiteral("no windows release"));
    return downloadRelease(*release_, onProgress);
}
