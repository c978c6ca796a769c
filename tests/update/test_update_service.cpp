// The release check and the download: version order, reading the manifest, the
// request to the service, the streamed download with its checksum, and where the
// release file may land.
#include "vocabulary/settings.h"
#include "support/relay_fixture.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

namespace {

// The bytes come from a fixed formula, so two calls give the same archive; tests rely on this when
// one call supplies the body and another the checksum. The entries start 0, 7919, 15838; number
// 127 is 1005713 % 1000003 = 5710. The largest product is 39999 * 7919 = 316752081, which still
// fits an int. The result is roughly 275,000 bytes, large enough to arrive in many pieces.
QByteArray archiveBytes()
{
    QByteArray data;
    for (int i = 0; i < 40000; ++i)
        data += QByteArray::number(i * 7919 % 1000003) + ',';
    return data;
}

// Gives 64 hex digits in lower case, since toHex writes no capitals. The upper-case row of the
// failed downloads depends on that.
QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A missing, unreadable or empty file all read as an empty array. A test that must know whether
// the file is there asks QFileInfo::exists instead.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Dereferences the optional without looking, so the JSON must be a manifest that fromJson accepts.
// Tests of refused manifests call fromJson themselves.
ReleaseInfo manifest(const QByteArray &json)
{
    return *ReleaseInfo::fromJson(QJsonDocument::fromJson(json).object());
}

// Turns the outcome of a future into text that QCOMPARE can print: the exception's message, or an
// empty string for success. Serves both futures with a value and plain QFuture<void>, which has no
// result to fetch and so needs its own branch.
template <typename T>
QString failureOf(QFuture<T> &f)
{
    // Called on finished futures only: waiting here would stop the event loop.
    if (!f.isFinished())
        return QStringLiteral("<not finished>");
    // Only failures derived from std::exception become text; anything else thrown would pass
    // through to the test.
    try {
        if constexpr (std::is_void_v<T>)
            f.waitForFinished(); // rethrows the failure of a finished future
        else
            f.result();
    } catch (const std::exception &e) {
        // Read as UTF-8 because some failures carry Arabic text, as the one about the missing
        // checksum does.
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// Runs the update code against a scripted relay. A test queues answers by path, starts a call,
// lets the fixture drive the event loop until the future is finished, and then looks at the
// result, the recorded requests and the files in the fixture's home folder. Answers must be queued
// before the call that needs them. Qt Test pairs a slot with the one of the same name ending in
// _data and runs it once for each row of that table; QFETCH names and types must match the columns
// exactly.
class TestUpdateService : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayFixture> fx;

    // Fetched anew at each use, because the service belongs to the fixture's state and the fixture
    // is replaced between runs. Don't keep the reference beyond one test.
    UpdateService &service() { return fx->app.state.updateService(); }

private Q_SLOTS:
    // Runs before every row as well as before every plain test, so queued answers, settings,
    // recorded requests and downloaded files don't carry over.
    void init()
    {
        fx = std::make_unique<RelayFixture>();
        // When this fails, Qt Test skips the test function, so no test runs against a relay that
        // can't be reached.
        QVERIFY(fx->listening);
    }

    // Qt Test calls this after a failed test too, so the fixture is gone before the next one is
    // made.
    void cleanup() { fx.reset(); }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Compared as text, 1.4.10 would come before 1.4.2. As numbers, 2 is below 10, hence -1.
        QTest::newRow("numeric parts") << "1.4.2" << "1.4.10" << -1;
        QTest::newRow("major wins") << "10.0.0" << "9.9.9" << 1;
        QTest::newRow("missing parts are zero") << "1.4" << "1.4.0" << 0;
        QTest::newRow("fourth part ignored") << "1.4.2.9" << "1.4.2" << 0;
        // The part "2+7" is no number as a whole and counts as 0, so the version reads as 1.4.0,
        // not as 1.4.2.
        QTest::newRow("build suffix spoils the part") << "1.4.2+7" << "1.4.0" << 0;
        QTest::newRow("letters count as zero") << "1.x.3" << "1.0.3" << 0;
        QTest::newRow("empty is 0.0.0") << "" << "0.0.0" << 0;
        QTest::newRow("minor decides") << "2.1.0" << "2.0.99" << 1;
        QTest::newRow("patch decides") << "2.0.1" << "2.0.2" << -1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The result must be exactly -1, 0 or 1, not just any number with the right sign.
        QCOMPARE(UpdateService::compare(a, b), order);
        // Swapping the sides must flip the sign, so each row also covers the opposite order, and
        // equal versions must be equal both ways.
        QCOMPARE(UpdateService::compare(b, a), -order);
    }

    // Absent fields take defaults, while a field of the wrong type makes the whole manifest
    // unusable. In the unusable rows the columns after "usable" are only fillers, since the test
    // returns before it reads them.
    void readingTheManifest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("minSupported");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<bool>("windows");
        QTest::newRow("empty object") << QByteArray("{}") << true << "0.0.0" << "0.0.0" << QStringList() << false;
        QTest::newRow("complete")
            << QByteArray(R"({"latest":"1.5.0","min_supported":"1.2.0","notes":["أ","ب"],"build":57,)"
                          R"("windows":{"file":"x.zip","sha256":"ab"},"android":{"file":"x.apk"}})")
            << true << "1.5.0" << "1.2.0" << QStringList{QStringLiteral("أ"), QStringLiteral("ب")} << true;
        // Notes that aren't text are kept and written out as text: whole numbers without a decimal
        // point, objects and lists as compact JSON.
        QTest::newRow("notes of any kind")
            << QByteArray(R"({"notes":["a",2,2.5,true,null,{"k":1},[1]]})") << true << "0.0.0" << "0.0.0"
            << QStringList{"a", "2", "2.5", "true", "null", R"({"k":1})", "[1]"} << false;
        // Numbers past the 64-bit range are no whole numbers to cast.
        QTest::newRow("notes with huge numbers")
            << QByteArray(R"({"notes":[1e300,-9223372036854775808,9223372036854775808]})") << true << "0.0.0" << "0.0.0"
            << QStringList{"1.0000000000000001e+300", "-9223372036854775808", "9.2233720368547758e+18"} << false;
        // An explicit null counts as no Windows file and doesn't spoil the manifest, unlike a text
        // in the same place.
        QTest::newRow("windows null") << QByteArray(R"({"latest":"2.0.0","windows":null})") << true << "2.0.0"
                                      << "0.0.0" << QStringList() << false;
        QTest::newRow("latest not text") << QByteArray(R"({"latest":2})") << false << "" << "" << QStringList() << false;
        QTest::newRow("minimum not text") << QByteArray(R"({"min_supported":["1"]})") << false << "" << ""
                                          << QStringList() << false;
        QTest::newRow("notes not a list") << QByteArray(R"({"notes":"x"})") << false << "" << "" << QStringList() << false;
        QTest::newRow("windows not an object") << QByteArray(R"({"windows":"x.zip"})") << false << "" << ""
                                               << QStringList() << false;
        QTest::newRow("build not a number") << QByteArray(R"({"build":"57"})") << false << "" << "" << QStringList()
                                            << false;
        QTest::newRow("android not an object") << QByteArray(R"({"android":[]})") << false << "" << "" << QStringList()
                                               << false;
    }

    void readingTheManifest()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QFETCH(QString, latest);
        QFETCH(QString, minSupported);
        QFETCH(QStringList, notes);
        QFETCH(bool, windows);
        const auto release = ReleaseInfo::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(release.has_value(), usable);
        // An unusable manifest gives an empty optional, and the comparisons below would
        // dereference it.
        if (!usable)
            return;
        QCOMPARE(release->latest, latest);
        QCOMPARE(release->minSupported, minSupported);
        QCOMPARE(release->notes, notes);
        QCOMPARE(release->windowsFile.has_value(), windows);
    }

    // Both questions depend on the Windows entry, not on the versions alone: 2.0.0 is above 1.0.0
    // in both manifests, but only the one with a "windows" object says yes.
    void withoutAWindowsFileNothingIsAnnounced()
    {
        const ReleaseInfo bare = manifest(R"({"latest":"2.0.0","min_supported":"2.0.0"})");
        QVERIFY(!UpdateService::isNewer(bare, "1.0.0"));
        QVERIFY(!UpdateService::isRequired(bare, "1.0.0"));
        // An empty object is enough here; the file name and the checksum play no part in these two
        // answers.
        const ReleaseInfo full = manifest(R"({"latest":"2.0.0","min_supported":"2.0.0","windows":{}})");
        QVERIFY(UpdateService::isNewer(full, "1.0.0"));
        QVERIFY(UpdateService::isRequired(full, "1.0.0"));
        // "2.0" is filled up to 2.0.0 and equals the latest version, so nothing is newer.
        QVERIFY(!UpdateService::isNewer(full, "2.0"));
    }

    void fetchAsksTheServiceWithTheInstallationHeaders()
    {
        // Set before the fetch, because the x-app-version header checked below takes its value
        // from this setting.
        fx->app.engine().setSetting(SettingKey::appVersion, "1.4.2");
        fx->relay.enqueue("/v1/app", 200, R"({"latest":"1.5.0","windows":{"file":"a.zip","sha256":"ff"}})");
        auto f = service().fetch();
        QVERIFY(fx->finish(f));
        // Guards the dereferences that follow: a failed fetch gives an empty optional.
        QVERIFY(f.result());
        QCOMPARE(f.result()->latest, QStringLiteral("1.5.0"));
        QCOMPARE(f.result()->fileName(), QStringLiteral("a.zip"));
        // The checksum is handed on as the manifest gives it, even at two digits. It is runUpdate
        // that refuses one of the wrong length.
        QCOMPARE(f.result()->sha256(), QStringLiteral("ff"));
        // Must come before requests[0], which would be out of range had nothing been sent. It also
        // shows that one fetch costs one request.
        QCOMPARE(fx->requestCount(), 1);
        const RecordedRequest &r = fx->relay.requests[0];
        QCOMPARE(r.method + ' ' + r.target, QByteArray("GET /v1/app"));
        QCOMPARE(r.header(kAccessKeyHeader), QByteArray("shop-key-1"));
        // Only its presence is checked, as the test doesn't fix the value.
        QVERIFY(r.hasHeader(kDeviceIdHeader));
        QCOMPARE(r.header("x-app-version"), QByteArray("1.4.2"));
        QCOMPARE(r.header("x-app-platform"), QByteArray("windows"));
        QCOMPARE(r.header("x-tax-ready"), QByteArray("0"));
    }

    void fetchGivesNothingOnFailure_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asked");
        // A key of nothing but spaces counts as no key, so the request isn't sent at all, although
        // the relay would have answered 200.
        QTest::newRow("no access key") << "  " << 200 << QByteArray("{}") << false;
        QTest::newRow("not found") << "k" << 404 << QByteArray("{}") << true;
        QTest::newRow("not json") << "k" << 200 << QByteArray("<html/>") << true;
        // The byte 0xff can't occur in UTF-8, so the body is refused although its brackets and
        // quotes are in order.
        QTest::newRow("not utf-8") << "k" << 200 << QByteArray("{\"latest\":\"\xff\"}") << true;
        QTest::newRow("not an object") << "k" << 200 << QByteArray("[]") << true;
        // The status -1 is never sent; it tells the test to queue an answer that stays silent.
        QTest::newRow("silent") << "k" << -1 << QByteArray() << true;
    }

    void fetchGivesNothingOnFailure()
    {
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, asked);
        fx->app.engine().setSetting(SettingKey::relayAccessKey, key);
        if (status < 0)
            fx->relay.enqueue("/v1/app", ScriptedResponse{200, "{}", 0, true});
        else
            fx->relay.enqueue("/v1/app", status, body);
        auto f = service().fetch();
        QVERIFY(fx->finish(f));
        // Reading the result would rethrow an exception stored in the future, so this also shows
        // that a failed fetch ends normally with an empty optional.
        QVERIFY(!f.result());
        // Tells a fetch that gave up before sending from one that was answered badly, and a count
        // of 1 rules out a second try.
        QCOMPARE(fx->requestCount(), asked ? 1 : 0);
    }

    void downloadStreamsAndVerifies()
    {
        const QByteArray data = archiveBytes();
        // The fourth field keeps the relay silent, the fifth announces the length, and the sixth
        // sends the body in pieces of that many bytes. At 16384 bytes the archive takes about 17
        // pieces, so progress can be reported along the way.
        fx->relay.enqueue("/v1/app/download/windows", ScriptedResponse{200, data, 0, false, true, 16384});
        const QString file = fx->app.home.filePath("a.zip");
        QList<double> progress;
        auto f = service().download(file, sha256Hex(data), [&](double p) { progress << p; });
        QVERIFY(fx->finish(f));
        // Checked before the file, so that a failure shows its own message and not just differing
        // bytes.
        QCOMPARE(failureOf(f), QString());
        QCOMPARE(readFile(file), data);
        QCOMPARE(fx->relay.requests[0].target, QByteArray("/v1/app/download/windows"));
        QCOMPARE(fx->relay.requests[0].header(kAccessKeyHeader), QByteArray("shop-key-1"));
        QCOMPARE(service().downloadUrl(), fx->relay.baseUrl() + "/v1/app/download/windows");
        // Streamed: several reports, rising, ending at 1.
        QVERIFY2(progress.size() > 2, qPrintable(QString::number(progress.size())));
        // Equal neighbours pass, so two reports may carry the same value, but none may fall back.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QVERIFY(progress.first() > 0);
        QCOMPARE(progress.last(), 1.0);
    }

    void withoutALengthThereIsNoProgressValue()
    {
        const QByteArray data = archiveBytes();
        // The fifth field is false here: the body comes without an announced length.
        fx->relay.enqueue("/v1/app/download", ScriptedResponse{200, data, 0, false, false, 16384});
        const QString file = fx->app.home.filePath("a.zip");
        int reports = 0;
        // No checksum is passed, and the download still succeeds: at this level it is optional,
        // while runUpdate insists on one.
        auto f = service().download(file, QString(), [&](double) { ++reports; });
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), QString());
        QCOMPARE(readFile(file), data);
        // Without a total there is no fraction to work out, so the callback isn't called at all,
        // not even with 0.
        QCOMPARE(reports, 0);
    }

    void aFailedDownloadLeavesNoUsableFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("checksum"); // "good", "upper" or a literal
        QTest::addColumn<QString>("failure");
        // The digits are right and only their case differs: the comparison is exact, so a caller
        // must pass lower case.
        QTest::newRow("checksum in upper case") << 200 << "upper" << "checksum mismatch";
        QTest::newRow("other checksum") << 200 << QString(64, QLatin1Char('0')) << "checksum mismatch";
        // The body is the true archive and the checksum fits it, so only the status can cause the
        // failure. The same holds for the 500 row.
        QTest::newRow("not found") << 404 << "good" << "download failed (404)";
        QTest::newRow("server error") << 500 << "good" << "download failed (500)";
    }

    void aFailedDownloadLeavesNoUsableFile()
    {
        QFETCH(int, status);
        QFETCH(QString, checksum);
        QFETCH(QString, failure);
        const QByteArray data = archiveBytes();
        const QString good = sha256Hex(data);
        const QString sum = checksum == "good" ? good : checksum == "upper" ? good.toUpper() : checksum;
        fx->relay.enqueue("/v1/app/download/windows", status, data);
        const QString file = fx->app.home.filePath("a.zip");
        auto f = service().download(file, sum, {});
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), failure);
        QVERIFY(!QFileInfo::exists(file));
    }

    // The seventh field of the answer cuts the line after that many bytes. No checksum is passed,
    // so the failure can't come from a mismatch.
    void aBrokenTransferRemovesThePartialFile()
    {
        // The answer announces the whole archive, then the line drops half way.
        const QByteArray data = archiveBytes();
        fx->relay.enqueue("/v1/app/download/windows",
                          ScriptedResponse{200, data, 0, false, true, 0, int(data.size() / 2)});
        const QString file = fx->app.home.filePath("a.zip");
        QList<double> progress;
        auto f = service().download(file, QString(), [&](double p) { progress << p; });
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), QStringLiteral("download failed (offline)"));
        QVERIFY(!progress.isEmpty()); // part of it had arrived
        QVERIFY(!QFileInfo::exists(file));
    }

    // A try that fails (a wrong checksum, a refusal, a line cut half way) leaves an
    // archive downloaded before exactly as it was, and no temporary file beside it.
    void aFailedRetryKeepsTheEarlierArchive_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<bool>("goodSum");
        // A cutAfter of -1 lets the whole body through. Each row has just one thing wrong, so the
        // failure can't have another cause.
        QTest::newRow("checksum mismatch") << 200 << -1 << false;
        QTest::newRow("server error") << 500 << -1 << true;
        QTest::newRow("broken transfer") << 200 << 20000 << true;
    }
    void aFailedRetryKeepsTheEarlierArchive()
    {
        QFETCH(int, status);
        QFETCH(int, cutAfter);
        QFETCH(bool, goodSum);
        const QByteArray earlier = "PK earlier verified archive";
        const QString file = fx->app.home.filePath("a.zip");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        // Closing writes out what QFile still buffers; without it the earlier archive might not be
        // on disk when the download starts.
        old.close();
        const QByteArray data = archiveBytes();
        fx->relay.enqueue("/v1/app/download/windows", ScriptedResponse{status, data, 0, false, true, 0, cutAfter});
        auto f = service().download(file, goodSum ? sha256Hex(data) : QString(64, QLatin1Char('0')), {});
        QVERIFY(fx->finish(f));
        // The message differs from row to row, and its wording is checked by the tests above; here
        // it only matters that the try failed.
        QVERIFY(!failureOf(f).isEmpty());
        QCOMPARE(readFile(file), earlier);
        // The pattern matches the archive and any name that adds to it, so a leftover temporary
        // file of that kind would show up as a second entry.
        QCOMPARE(QDir(fx->app.home.path()).entryList({QStringLiteral("a.zip*")}, QDir::Files), QStringList{"a.zip"});
    }

    // Never more than the release's size: an answer announcing more is refused at
    // once, one that sends more without saying so is cut off, and nothing is kept.
    void aDownloadPastItsSizeIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length") << false;
    }
    void aDownloadPastItsSizeIsRefused()
    {
        QFETCH(bool, announced);
        const QByteArray data = archiveBytes();
        fx->relay.enqueue("/v1/app/download/windows", ScriptedResponse{200, data, 0, false, announced, 4096});
        const QString file = fx->app.home.filePath("a.zip");
        // The limit is one byte below the archive, so without an announced length only the very
        // last byte goes over it. The checksum is right, which leaves the size as the only reason
        // to refuse.
        auto f = service().download(file, sha256Hex(data), {}, data.size() - 1);
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), QStringLiteral("download failed (too_large)"));
        QVERIFY(QDir(fx->app.home.path()).entryList({QStringLiteral("a.zip*")}, QDir::Files).isEmpty());
        // The exact size is fine.
        fx->relay.enqueue("/v1/app/download/windows", ScriptedResponse{200, data, 0, false, announced, 4096});
        // The limit is inclusive: as many bytes as allowed still pass. This also shows that the
        // refused try doesn't hinder a later one to the same path.
        auto exact = service().download(file, sha256Hex(data), {}, data.size());
        QVERIFY(fx->finish(exact));
        QCOMPARE(failureOf(exact), QString());
        QCOMPARE(readFile(file), data);
    }

    void releaseSizeFromTheManifest_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<qint64>("size"); // -1: none
        QTest::newRow("given") << R"({"file":"a.zip","size":123456})" << qint64(123456);
        QTest::newRow("absent") << R"({"file":"a.zip"})" << qint64(-1);
        // Text isn't converted, even when it holds a number.
        QTest::newRow("text") << R"({"size":"123"})" << qint64(-1);
        QTest::newRow("fraction") << R"({"size":12.5})" << qint64(-1);
        QTest::newRow("zero") << R"({"size":0})" << qint64(-1);
        QTest::newRow("negative") << R"({"size":-5})" << qint64(-1);
        // A valid JSON number, but far beyond what a qint64 can hold, so it counts as no size.
        QTest::newRow("past exact numbers") << R"({"size":1e300})" << qint64(-1);
    }
    void releaseSizeFromTheManifest()
    {
        QFETCH(QString, windows);
        QFETCH(qint64, size);
        const auto release = ReleaseInfo::fromJson(
            QJsonDocument::fromJson(QStringLiteral(R"({"latest":"2.0.0","windows":%1})").arg(windows).toUtf8()).object());
        // An unusable size only drops the size; the release itself stays usable, unlike with a
        // wrong type for "latest" or "notes".
        QVERIFY(release);
        QCOMPARE(release->size(), size < 0 ? std::nullopt : std::optional<qint64>(size));
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "laundry-1.5.0.zip" << "laundry-1.5.0.zip";
        // Only what follows the last separator is kept. Slash, backslash and colon all separate,
        // whatever system the test runs on.
        QTest::newRow("up and out") << "../../evil.zip" << "evil.zip";
        QTest::newRow("Windows folders") << "..\\..\\Windows\\System32\\evil.dll" << "evil.dll";
        QTest::newRow("absolute") << "/etc/cron.d/job" << "job";
        QTest::newRow("drive relative") << "C:evil.zip" << "evil.zip";
        QTest::newRow("UNC") << "\\\\server\\share\\x.zip" << "x.zip";
        // Refused characters are dropped, not replaced: a, b and c remain and close up to abc.zip.
        QTest::newRow("refused characters") << "a<b>|c?*\".zip" << "abc.zip";
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc.zip") << "abc.zip";
        // Windows itself drops dots and spaces at the end of a name, so keeping them would make
        // the file land under another name than the one reported.
        QTest::newRow("trailing dots and spaces") << "x.zip. . " << "x.zip";
        // Nothing is left of this name once its dots are trimmed, so the fixed fallback steps in.
        QTest::newRow("dot dot") << ".." << "laundry-update.zip";
        QTest::newRow("folder only") << "updates/" << "laundry-update.zip";
        QTest::newRow("empty") << "" << "laundry-update.zip";
        // Windows reserves device names with an extension too, and in either case, so the whole
        // name gives way to the fallback.
        QTest::newRow("device name") << "NUL.zip" << "laundry-update.zip";
        QTest::newRow("device name, lower case") << "com1" << "laundry-update.zip";
        QTest::newRow("Arabic name") << QStringLiteral("تحديث.zip") << QStringLiteral("تحديث.zip");
    }

    void safeFileNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, name);
        QCOMPARE(UpdateService::safeFileName(given), name);
    }

    void releaseFileNames_data()
    {
        QTest::addColumn<QByteArray>("windows");
        QTest::addColumn<QString>("name");
        QTest::newRow("no file") << QByteArray("{}") << "laundry-update.zip";
        QTest::newRow("file not text") << QByteArray(R"({"file":7})") << "laundry-update.zip";
        QTest::newRow("hostile file") << QByteArray(R"({"file":"../../../x.exe"})") << "x.exe";
    }

    void releaseFileNames()
    {
        QFETCH(QByteArray, windows);
        QFETCH(QString, name);
        const ReleaseInfo r = manifest(R"({"latest":"9.0.0","windows":)" + windows + "}");
        QCOMPARE(r.fileName(), name);
        // None of the rows has a checksum, and that reads as an empty string, not as a failure.
        QCOMPARE(r.sha256(), QString());
        // The path is built from the cleaned name, so the hostile row ends up directly in the
        // downloads folder as x.exe.
        QCOMPARE(service().releaseFilePath(r), QDir(fx->app.downloadsFolder()).filePath(name));
    }

    // Takes the whole way from the check to the file manager with a file name that tries to climb
    // out. The manifest carries the archive's true checksum, without which runUpdate would refuse
    // to start.
    void theReleaseLandsInsideDownloadsAndIsShown()
    {
        const QByteArray data = archiveBytes();
        fx->relay.enqueue("/v1/app", 200,
                          R"({"latest":"9.0.0","windows":{"file":"../../outside.zip","sha256":")"
                              + sha256Hex(data).toLatin1() + R"("}})");
        fx->relay.enqueue("/v1/app/download/windows", 200, data);
        QVERIFY(fx->checkReleaseNow());
        QVERIFY(fx->app.state.updateAvailable());
        QVERIFY(!QFileInfo::exists(fx->app.downloadsFolder())); // made on demand, with its parents

        auto f = fx->app.state.runUpdate({});
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), QString());
        const QString expected = QDir(fx->app.downloadsFolder()).filePath("outside.zip");
        // The future's value is the path the file was stored under, so a caller needn't work it
        // out again.
        QCOMPARE(f.result(), expected);
        QCOMPARE(readFile(expected), data);
        QVERIFY(!QFileInfo::exists(fx->app.home.filePath("outside.zip")));
        QCOMPARE(fx->app.shownFiles->size(), 1);
        // The shown path may use the system's own separators, backslashes on Windows, so it is
        // brought back to slashes before the comparison.
        QCOMPARE(QDir::fromNativeSeparators(fx->app.shownFiles->first()), expected);
    }

    void aReleaseWithoutAUsableChecksumHasNothingToDownload_data()
    {
        QTest::addColumn<QByteArray>("sha256"); // the JSON value, or empty for none
        // The true checksum of the archive queued below. The last three rows each spoil it in one
        // way: 65 digits, 64 characters ending in g, and a space at either end, which isn't
        // trimmed.
        const QByteArray good = sha256Hex(archiveBytes()).toLatin1();
        QTest::newRow("no checksum") << QByteArray();
        QTest::newRow("checksum not text") << QByteArray("7");
        QTest::newRow("empty text") << QByteArray(R"("")");
        QTest::newRow("too short") << QByteArray(R"("ff")");
        QTest::newRow("one digit too many") << '"' + good + "0\"";
        QTest::newRow("not hexadecimal") << '"' + good.left(63) + "g\"";
        QTest::newRow("spaces around") << "\" " + good + " \"";
    }

    void aReleaseWithoutAUsableChecksumHasNothingToDownload()
    {
        QFETCH(QByteArray, sha256);
        // The value is spliced in as raw JSON, so the row "7" gives {"file":"a.zip","sha256":7},
        // and an empty one leaves the member out altogether.
        const QByteArray windows = R"({"file":"a.zip")" + (sha256.isEmpty() ? QByteArray() : ",\"sha256\":" + sha256) + "}";
        fx->relay.enqueue("/v1/app", 200, R"({"latest":"9.0.0","windows":)" + windows + "}");
        // Were it asked for, this archive would arrive whole.
        fx->relay.enqueue("/v1/app/download/windows", 200, archiveBytes());
        QVERIFY(fx->checkReleaseNow());
        QVERIFY(fx->app.state.updateAvailable()); // still announced

        auto f = fx->app.state.runUpdate({});
        QVERIFY(fx->finish(f));
        QCOMPARE(failureOf(f), QStringLiteral("تعذّر تنزيل التحديث (لا يحمل الإصدار بصمة SHA-256 صالحة للتحقق من الملف)"));
        // The refusal comes before any request. Together with the next two checks it shows that
        // nothing was fetched, no folder was made and nothing was shown.
        QCOMPARE(fx->requestCount("/v1/app/download"), 0);
        QVERIFY(!QFileInfo::exists(fx->app.downloadsFolder()));
        QVERIFY(fx->app.shownFiles->isEmpty());
    }

    void runUpdateNeedsAWindowsRelease()
    {
        auto none = fx->app.state.runUpdate({});
        // There is no wait here: the future must already be finished when runUpdate returns, or
        // failureOf would answer "<not finished>".
        QCOMPARE(failureOf(none), QStringLiteral("no windows release"));
        fx->relay.enqueue("/v1/app", 200, R"({"latest":"9.0.0"})");
        QVERIFY(fx->checkReleaseNow());
        // The release is kept although it has no Windows file, so the second call fails for want
        // of that file and not for want of a release.
        QVERIFY(fx->app.state.release());
        auto bare = fx->app.state.runUpdate({});
        QCOMPARE(failureOf(bare), QStringLiteral("no windows release"));
        QVERIFY(fx->app.shownFiles->isEmpty());
        QCOMPARE(fx->requestCount("/v1/app/download"), 0);
    }
};

// Starts a QCoreApplication, which gives the futures and the network their event loop without
// needing a display. The .moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "test_update_service.moc"
