// The release tool (tools/make_release.py) run as a process on a built folder of
// its own: what it makes is served through the fake relay and taken by the real
// update service, the archive holds the folder's files, the same folder gives the
// same bytes, and refused arguments leave nothing behind.
#include "support/relay_fixture.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests' fixtures folder is tests/fixtures of the source tree.
const QString kScript = QDir::cleanPath(QStringLiteral(LAUNDRY_FIXTURE_DIR "/../../tools/make_release.py"));
// Used both as a key of the built files and as the text the refusals for a missing executable must
// contain, so the two cannot drift apart.
const QString kExe = QStringLiteral("lumara-laundry.exe");

// The exit code starts at -1 and stays so for a process that did not start, ran out of time or
// crashed. That matches neither the 0 of a success nor the 2 of a refusal, so such a run fails
// every check made on it.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// python3 over `args`, in `workDir`.
Run run(const QStringList &args, const QString &workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral("python3"), args);
    // waitForFinished is false both when python3 cannot be started and when a minute has passed.
    // In the second case the process still runs, and the QProcess destructor kills it on return.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString(), p.errorString() + QString::fromUtf8(p.readAllStandardError())};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

Run makeRelease(const QString &folder, const QStringList &options, const QString &workDir)
{
    return run(QStringList{kScript, folder} + options, workDir);
}

// A file that cannot be opened gives the same empty array as an empty file. A test comparing two
// files must therefore make sure that one of them is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first, so a name such as "qml/Main.qml" needs no preparation. A short
// write counts as a failure.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A built folder's files by their names inside it.
QMap<QString, QByteArray> builtFiles()
{
    // The length is given because the literal holds zero bytes: without it the array would end
    // after the third byte.
    QByteArray exe("MZ\x90\0\x03\0\0\0", 8);
    // The values run 0, 37, 74 and so on, wrapping below 251 (i = 7 gives 259 % 251 = 8). They
    // include zero and bytes above 127, and repeat after 251 steps, so the data is binary and
    // still compresses.
    for (int i = 0; i < 3000; ++i)
        exe += char(i * 37 % 251);
    // Besides the executable there is a file in a subfolder and one with an Arabic name and
    // content, so paths and non-ASCII names are tried in every test that packs this folder.
    return {
        {kExe, exe},
        {QStringLiteral("Qt6Core.dll"), QByteArray("MZ dll ") + QByteArray(5000, '\x11')},
        {QStringLiteral("qml/Main.qml"), QByteArray("import QtQuick\nItem {}\n")},
        {QStringLiteral("ملاحظات.txt"), QStringLiteral("اقرأني أولاً\n").toUtf8()},
    };
}

bool makeFolder(const QString &folder, const QMap<QString, QByteArray> &files)
{
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!writeFile(QDir(folder).filePath(it.key()), it.value()))
            return false;
    return true;
}

// Each entry of the zip in its order: name, deflated or not, bytes.
struct Entry {
    QString name;
    bool deflated = false;
    QByteArray bytes;
};

// Python's zipfile lists the entries and prints them as JSON. The bytes travel as base64 because
// JSON cannot hold raw binary, and json.dumps escapes Arabic names to ASCII, so the console
// encoding cannot change them. If the script fails its output is not JSON, and the list comes back
// empty.
QList<Entry> zipEntries(const QString &zip)
{
    const Run r = run({QStringLiteral("-c"),
                       QStringLiteral("import sys,json,zipfile,base64\n"
                                      "z=zipfile.ZipFile(sys.argv[1])\n"
                                      "print(json.dumps([[i.filename,i.compress_type==zipfile.ZIP_DEFLATED,"
                                      "base64.b64encode(z.read(i)).decode()] for i in z.infolist()]))"),
                       zip},
                      QDir::tempPath());
    QList<Entry> entries;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
        const QJsonArray e = v.toArray();
        entries.append({e[0].toString(), e[1].toBool(), QByteArray::fromBase64(e[2].toString().toLatin1())});
    }
    return entries;
}

// Hashes the file as a stream and returns 64 lowercase hex digits, or an empty string when the
// file cannot be read.
QString sha256Hex(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Everything under `root`, folders too, files with their sizes.
QStringList tree(const QString &root)
{
    QStringList all;
    // Hidden and system entries are included so that a leftover dot file or temporary shows up as
    // well.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        all << QDir(root).relativeFilePath(info.filePath()) + QLatin1Char(' ')
                   + (info.isDir() ? QStringLiteral("folder") : QString::number(info.size()));
    }
    // QDirIterator promises no order, so two listings of the same folder can be compared only once
    // sorted.
    all.sort();
    return all;
}

} // namespace

// Every test works in a temporary folder of its own, removed when the test ends, so the tests
// share no files and can run in any order.
class TestReleaseArchive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theServiceTakesTheRelease()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("build"), out = dir.filePath("out");
        QVERIFY(makeFolder(folder, builtFiles()));
        const QStringList notes{QStringLiteral("إصلاح طباعة الفاتورة"), QStringLiteral("Faster start")};
        // The blank line, the line of spaces and the Windows line ending are there to be dropped:
        // the two notes must come out of the service exactly as they stand in the list above.
        QVERIFY(writeFile(dir.filePath("notes.txt"),
                          "\n" + notes[0].toUtf8() + "\n\n   \n" + notes[1].toUtf8() + "\r\n\n"));

        const Run r = makeRelease(folder,
                                  {"--version", "9.1.0", "--min-supported", "1.2.0", "--notes-file",
                                   dir.filePath("notes.txt"), "--build", "57", "--out", out},
                                  dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString zipName = QStringLiteral("lumara-laundry-9.1.0-windows.zip");
        const QString zip = QDir(out).filePath(zipName), sumFile = zip + ".sha256",
                      manifestFile = QDir(out).filePath("release-9.1.0.json");
        // Standard output holds the three paths and nothing else, in this order, so a script can
        // read them line by line.
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts), (QStringList{zip, sumFile, manifestFile}));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary left

        const QByteArray manifestBytes = readFile(manifestFile);
        const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes).object();
        QVERIFY(manifestBytes.contains(notes[0].toUtf8())); // Arabic as it is, not escaped
        QCOMPARE(manifest.value("build").toInt(), 57);
        const QString digest = sha256Hex(zip);
        // An unreadable zip would give an empty digest, which would equal the empty string read
        // from a manifest without the field. Checking the length first keeps the next comparison
        // meaningful.
        QCOMPARE(digest.size(), 64);
        QCOMPARE(manifest.value("windows").toObject().value("sha256").toString(), digest);
        QCOMPARE(manifest.value("windows").toObject().value("size").toInteger(), QFileInfo(zip).size());
        // The line has the form sha256sum reads: digest, two spaces, then the bare file name
        // without its folder.
        QCOMPARE(readFile(sumFile), (digest + "  " + zipName + "\n").toUtf8());

        RelayFixture fx;
        QVERIFY(fx.listening);
        UpdateService &service = fx.app.state.updateService();
        // The relay gets the tool's own bytes, unedited, and both answers are queued before the
        // service asks for anything.
        fx.relay.enqueue("/v1/app", 200, manifestBytes);
        fx.relay.enqueue("/v1/app/download/windows", 200, readFile(zip));
        auto fetched = service.fetch();
        QVERIFY(fx.finish(fetched));
        const std::optional<ReleaseInfo> release = fetched.result();
        QVERIFY(release);
        QCOMPARE(release->latest, QStringLiteral("9.1.0"));
        QCOMPARE(release->minSupported, QStringLiteral("1.2.0"));
        QCOMPARE(release->notes, notes);
        // The edges of both comparisons: the release is not newer than itself, and a client
        // exactly at the minimum 1.2.0 is not forced to update while 1.1.9 is.
        QVERIFY(UpdateService::isNewer(*release, "1.0.0"));
        QVERIFY(!UpdateService::isNewer(*release, "9.1.0"));
        QVERIFY(UpdateService::isRequired(*release, "1.1.9"));
        QVERIFY(!UpdateService::isRequired(*release, "1.2.0"));
        QVERIFY(release->checkable());
        QCOMPARE(release->fileName(), zipName);

        const QString downloaded = fx.app.home.filePath(release->fileName());
        QCOMPARE(release->size(), std::optional<qint64>(QFileInfo(zip).size()));
        // The digest and size handed over come from the fetched manifest, not from the zip on
        // disk, so the download depends on what the tool wrote there.
        auto download = service.download(downloaded, release->sha256(), {}, release->size());
        QVERIFY(fx.finish(download));
        try {
            download.waitForFinished(); // rethrows a failure
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(readFile(downloaded), readFile(zip));
    }

    void theArchiveHoldsTheFolderAtItsRoot()
    {
        QTemporaryDir dir;
        const QMap<QString, QByteArray> files = builtFiles();
        QVERIFY(makeFolder(dir.filePath("build"), files));
        const Run r = makeRelease(dir.filePath("build"), {"--version", "2.0.0", "--out", dir.filePath("out")}, dir.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        const QList<Entry> entries = zipEntries(dir.filePath("out/lumara-laundry-2.0.0-windows.zip"));
        QStringList names;
        for (const Entry &e : entries) {
            names << e.name;
            QVERIFY2(e.deflated, qPrintable(e.name));
            // A name the folder does not have gives an empty array here; the comparison of names
            // after the loop catches it even if the entry is empty too.
            QCOMPARE(e.bytes, files.value(e.name));
        }
        QStringList expected = files.keys();
        std::sort(expected.begin(), expected.end()); // by code point, as the tool orders them
        // Comparing whole lists catches a missing, extra, repeated or misplaced entry. The order
        // is Qt6Core.dll, lumara-laundry.exe, qml/Main.qml, then the Arabic name, since capitals
        // sort before small letters and both before Arabic.
        QCOMPARE(names, expected);
    }

    void theSameFolderGivesTheSameBytes()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("build");
        QVERIFY(makeFolder(folder, builtFiles()));
        const Run first = makeRelease(folder, {"--version", "3.0.0", "--out", dir.filePath("first")}, dir.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));

        // Built again: other times and permissions, the same names and bytes.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // setFileTime works only on an open file. Nothing is written, so the content stays the
            // same.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime(QDate(2031, 7, 9), QTime(13, 14, 15)), QFileDevice::FileModificationTime));
            f.close();
            QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup));
        }
        // Without --out the outputs land in the current folder.
        QVERIFY(QDir().mkpath(dir.filePath("second")));
        const Run second = makeRelease(folder, {"--version", "3.0.0"}, dir.filePath("second"));
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));

        for (const QString name : {"lumara-laundry-3.0.0-windows.zip", "lumara-laundry-3.0.0-windows.zip.sha256",
                                   "release-3.0.0.json"}) {
            const QByteArray a = readFile(QDir(dir.filePath("first")).filePath(name));
            // Two missing files would both read as empty and compare equal, so the first must have
            // content.
            QVERIFY2(!a.isEmpty(), qPrintable(name));
            QVERIFY2(a == readFile(QDir(dir.filePath("second")).filePath(name)), qPrintable(name));
        }
        // Without options the release supports only itself and has no notes or build.
        const QJsonObject manifest = QJsonDocument::fromJson(readFile(dir.filePath("first/release-3.0.0.json"))).object();
        QCOMPARE(manifest.value("min_supported").toString(), QStringLiteral("3.0.0"));
        // toArray() gives an empty array for a missing field too, so the type is checked first:
        // the field must be there even without notes.
        QVERIFY(manifest.value("notes").isArray());
        QVERIFY(manifest.value("notes").toArray().isEmpty());
        QVERIFY(!manifest.contains("build"));
    }

    // Each row names the kind of folder to build, the options to pass and a text the error output
    // must contain, so that the user learns which argument was refused.
    void refusals_data()
    {
        QTest::addColumn<QString>("folderKind"); // good, missing, empty, noExe, nestedExe
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("mentions"); // "<folder>" for the folder's path
        const QString folder = QStringLiteral("<folder>");
        QTest::newRow("two parts") << "good" << QStringList{"--version", "1.5"} << "1.5";
        QTest::newRow("pre-release") << "good" << QStringList{"--version", "1.5.0-rc1"} << "1.5.0-rc1";
        QTest::newRow("build suffix") << "good" << QStringList{"--version", "1.5.0+7"} << "1.5.0+7";
        QTest::newRow("four parts") << "good" << QStringList{"--version", "1.5.0.1"} << "1.5.0.1";
        QTest::newRow("leading v") << "good" << QStringList{"--version", "v1.5.0"} << "v1.5.0";
        QTest::newRow("empty part") << "good" << QStringList{"--version", "1..0"} << "1..0";
        QTest::newRow("leading zero") << "good" << QStringList{"--version", "1.05.0"} << "1.05.0";
        // In a Python pattern "$" also matches just before a final newline, so a check written
        // that way would let this version through.
        QTest::newRow("trailing newline") << "good" << QStringList{"--version", "1.5.0\n"} << "1.5.0";
        // Python's \d and int() accept these digits too, so only a check limited to ASCII digits
        // refuses them.
        QTest::newRow("Arabic-Indic digits")
            << "good" << QStringList{"--version", QStringLiteral("١.٥.٠")} << QStringLiteral("١.٥.٠");
        QTest::newRow("no version") << "good" << QStringList() << "--version";
        QTest::newRow("bad minimum") << "good" << QStringList{"--version", "1.5.0", "--min-supported", "1.4"} << "1.4";
        QTest::newRow("minimum above") << "good" << QStringList{"--version", "1.5.0", "--min-supported", "1.5.1"}
                                       << "1.5.1";
        // As text "1.10.0" sorts before "1.9.0" because 1 comes before 9, and the minimum would
        // seem fine. As numbers 10 is above 9, so it must be refused.
        QTest::newRow("minimum above, by numbers not text")
            << "good" << QStringList{"--version", "1.9.0", "--min-supported", "1.10.0"} << "1.10.0";
        // The relative name is looked up in the working directory, the test's temporary folder,
        // which has no such file.
        QTest::newRow("missing notes file")
            << "good" << QStringList{"--version", "1.5.0", "--notes-file", "absent.txt"} << "absent.txt";
        QTest::newRow("missing folder") << "missing" << QStringList{"--version", "1.5.0"} << folder;
        QTest::newRow("empty folder") << "empty" << QStringList{"--version", "1.5.0"} << folder;
        QTest::newRow("no exe") << "noExe" << QStringList{"--version", "1.5.0"} << kExe;
        QTest::newRow("exe only below the top") << "nestedExe" << QStringList{"--version", "1.5.0"} << kExe;
    }

    void refusals()
    {
        QFETCH(QString, folderKind);
        QFETCH(QStringList, options);
        QFETCH(QString, mentions);
        QTemporaryDir dir;
        const QString folder = dir.filePath("build");
        QMap<QString, QByteArray> files = builtFiles();
        if (folderKind == "noExe" || folderKind == "nestedExe")
            files.remove(kExe);
        if (folderKind == "nestedExe")
            files.insert("bin/" + kExe, "MZ");
        if (folderKind == "empty")
            QVERIFY(QDir().mkpath(folder));
        else if (folderKind != "missing")
            QVERIFY(makeFolder(folder, files));
        // Taken after the folder is built and before the tool runs, so any difference later comes
        // from the tool.
        const QStringList before = tree(dir.path());

        // Outputs would go to a new folder and to the current one.
        const Run r = makeRelease(folder, options + QStringList{"--out", dir.filePath("out")}, dir.path());
        const Run here = makeRelease(folder, options, dir.path());
        for (const Run &refused : {r, here}) {
            // An uncaught Python exception exits with 1, so a crash with a traceback does not pass
            // for a refusal.
            QCOMPARE(refused.exitCode, 2);
            QVERIFY2(refused.err.contains(mentions == "<folder>" ? folder : mentions), qPrintable(refused.err));
            QCOMPARE(refused.out, QString());
        }
        // One comparison covers both runs. Since folders are listed as well, even an empty "out"
        // left behind would fail it.
        QCOMPARE(tree(dir.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestReleaseArchive)
#include "test_release_archive.moc"
