// The support tool backup_check run as a process, as support runs it: the
// passphrase piped in, what a good backup holds printed field by field, refusals
// and usage errors told apart by the exit code, the passphrase never echoed.

#include "domain/engine.h"
#include "storage/backup.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/shop.h"
#include "vocabulary/settings.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Prepares a filled backup, an empty one and a plain text file once, then starts a new process for
// each data row and compares its output, error text and exit code. makeBackup goes through the
// real engine and writeBackup, so the expected figures follow from the orders and customers
// created here, not from a stored sample. runTool carries a row's bytes in and hands back a Run
// for the test slots to compare. The paths to the prepared files are shared by both tests, so
// initTestCase has to fill them first.
const QString kPassphrase = QStringLiteral("نخلة الواحة 77");

struct Run {
    // Stays -1 when the tool did not start, overran its time or crashed, so such a run matches
    // none of the expected codes 0, 1 and 2.
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool with `args`, `input` on its standard input, in Riyadh's time zone.
Run runTool(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process only. The expected last order reads 21:30 for 18:30 UTC; without
    // this it would depend on the zone of the machine running the tests.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Riyadh"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BACKUP_CHECK_PATH), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Qt closes the channel once the pending bytes are written. The rows with no final newline, or
    // with no bytes at all, have nothing but this end of input to mark where the passphrase stops.
    p.closeWriteChannel();
    // The wait is two minutes at most. The exit status is checked as well because an exit code
    // means nothing after a crash.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestBackupCheck : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString full, empty, notBackup;

    // A file shop under an engine whose clock stands at `at`, backed up to `target`.
    void makeBackup(const QString &name, const QString &shopName, int customers, int orders, qint64 lastOrderAt,
                    const QString &target)
    {
        const QString live = dir.filePath(name + QStringLiteral(".db"));
        const QString key = DbSecurity::generateKey();
        // The clock starts one hour before the first order, as the loop moves it on before each
        // one. Five orders ending at 18:30 start from 13:30 and fall at 14:30, 15:30 and so on up
        // to 18:30.
        qint64 now = lastOrderAt - orders * 3600000LL;
        {
            // The clock lambda holds now by reference, so moving now in the loop below moves the
            // engine's time. The inner block destroys the engine before the live file is handed to
            // writeBackup.
            Engine engine(openLaundryDatabase(live, {}, key, now), [&] { return now; });
            // An empty name leaves the setting unwritten, which is the new shop reported as "(not
            // set)".
            if (!shopName.isEmpty())
                engine.setSetting(SettingKey::laundryName, shopName);
            QList<qint64> ids;
            for (int i = 0; i < customers; ++i)
                ids << testshop::addCustomer(engine, QStringLiteral("عميل %1").arg(i), QStringLiteral("55500000%1").arg(i), true);
            // Orders an hour apart, the last one at `lastOrderAt`; one without a customer.
            for (int i = 0; i < orders; ++i) {
                now += 3600000;
                // With three customers, orders 1 to 4 go to customers 1, 2, 0 and 1. The isEmpty
                // test comes before the remainder, which would otherwise divide by zero in a shop
                // without customers.
                testshop::thobeOrder(engine, i == 0 || ids.isEmpty() ? std::nullopt : std::optional(ids.at(i % ids.size())), 2);
            }
        }
        // The live file's key and the backup's key are separate: the tool is given only the
        // passphrase the second one is made from.
        writeBackup(live, key, newBackupKey(kPassphrase), target);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A failed check in initTestCase keeps the test slots from running, so a tool that was not
        // built is reported once here and not as -1 in row after row.
        QVERIFY(QFile::exists(QStringLiteral(BACKUP_CHECK_PATH)));
        // 2026-12-16 21:30 in Riyadh (UTC+3), 18:30 UTC.
        const qint64 last = QDateTime(QDate(2026, 12, 16), QTime(18, 30), QTimeZone::utc()).toMSecsSinceEpoch();
        full = dir.filePath(QStringLiteral("full") + kBackupSuffix);
        makeBackup(QStringLiteral("full"), QStringLiteral("مغسلة الندى"), 3, 5, last, full);
        empty = dir.filePath(QStringLiteral("empty") + kBackupSuffix);
        // With no orders the time only sets the clock, and the tool must still answer "Last order:
        // none".
        makeBackup(QStringLiteral("empty"), QString(), 0, 0, last, empty);
        notBackup = dir.filePath(QStringLiteral("notes.txt"));
        // Closed by its destructor when the slot ends, which flushes the text before a test row
        // hands the file to the tool.
        QFile f(notBackup);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a backup at all, just some notes that are long enough\n");
    }

    void goodFile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("lines");
        const QStringList fullLines{"Shop name: مغسلة الندى", "Schema version: " + QString::number(kSchemaVersion),
                                    "Orders: 5", "Customers: 3", "Last order: 2026-12-16 21:30"};
        QTest::newRow("five orders") << "full" << (kPassphrase + "\n").toUtf8() << fullLines;
        // The carriage return counts as part of the line ending, not of the passphrase. A trailing
        // space does count, as a refused row further down shows.
        QTest::newRow("line ended on Windows") << "full" << (kPassphrase + "\r\n").toUtf8() << fullLines;
        QTest::newRow("no final newline") << "full" << kPassphrase.toUtf8() << fullLines;
        QTest::newRow("a new shop") << "empty" << (kPassphrase + "\n").toUtf8()
                                    << QStringList{"Shop name: (not set)", "Schema version: " + QString::number(kSchemaVersion),
                                                   "Orders: 0", "Customers: 0", "Last order: none"};
    }
    void goodFile()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, lines);
        const Run r = runTool({which == QLatin1String("full") ? full : empty}, input);
        // Compared first, so that an unexpected refusal shows the tool's own message in the test
        // log.
        QCOMPARE(r.err, QString());
        // SkipEmptyParts drops the empty piece after the last newline. The order of the five lines
        // matters, as whole lists are compared.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
        QCOMPARE(r.exitCode, 0);
    }

    // Code 2 goes with a file that was refused, its reason named in the message; code 1 goes with
    // a call that could not be carried out. The file column holds a key into the map in
    // refusedOrWrong, not a path, and an empty one means no file argument.
    void refusedOrWrong_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        QTest::newRow("wrong passphrase") << "full" << QStringList() << QByteArray("نخلة الواحة 78\n") << 2
                                          << "refused: wrong_passphrase: ";
        QTest::newRow("passphrase with a trailing space") << "full" << QStringList() << (kPassphrase + " \n").toUtf8() << 2
                                                          << "refused: wrong_passphrase: ";
        QTest::newRow("not a backup") << "notes" << QStringList() << (kPassphrase + "\n").toUtf8() << 2
                                      << "refused: not_backup: ";
        QTest::newRow("no argument") << "" << QStringList() << (kPassphrase + "\n").toUtf8() << 1 << "usage: backup_check";
        QTest::newRow("two arguments") << "full" << QStringList{"extra"} << (kPassphrase + "\n").toUtf8() << 1
                                       << "usage: backup_check";
        QTest::newRow("missing file") << "missing" << QStringList() << (kPassphrase + "\n").toUtf8() << 1
                                      << "backup_check: no such file: ";
        QTest::newRow("a folder") << "folder" << QStringList() << (kPassphrase + "\n").toUtf8() << 1
                                  << "backup_check: ";
        QTest::newRow("nothing on standard input") << "full" << QStringList() << QByteArray() << 1
                                                   << "backup_check: no passphrase on standard input";
    }
    // Nothing on standard output, one line on standard error, the passphrase nowhere.
    void refusedOrWrong()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, errStart);
        const QMap<QString, QString> files{{"full", full}, {"notes", notBackup}, {"missing", dir.filePath("gone.lumara-backup")},
                                           {"folder", dir.path()}};
        // The file goes in front of the row's own arguments, so "full" with "extra" makes two and
        // an empty name with none makes the call without arguments.
        if (!file.isEmpty())
            args.prepend(files.value(file));
        const Run r = runTool(args, input);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
        // One newline means one line of message. The messages that go with code 1 are not held to
        // this.
        if (exitCode == 2)
            QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        // The first word alone is searched for, so a partly echoed passphrase is caught too. The
        // wrong passphrase starts with the same word and is covered as well.
        QVERIFY(!r.err.contains(QStringLiteral("نخلة")));
        QCOMPARE(r.exitCode, exitCode);
    }
};

// Creates a core application without a GUI, enough for running processes and writing files.
QTEST_GUILESS_MAIN(TestBackupCheck)
#include "test_backup_check.moc"
