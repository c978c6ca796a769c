// Start-up on a damaged shop file: cut short at random points, pages overwritten
// with random bytes, or opened with another key. The chain must refuse with a
// clear text (which the start-up error page shows) and leave every file of the
// data folder exactly as it was.
#include "app/startup.h"
#include "domain/engine.h"
#include "storage/db_security.h"
#include "support/shop.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace testsupport;

namespace {

constexpr qint64 kNow = 1765000000000;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestDamagedDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir shopDir;
    QByteArray database; // a shop with some hundred orders, closed cleanly
    QByteArray keyFile;
    std::unique_ptr<platform::KeyProtector> protector = machineProtector();
    int pageSize = 4096;

    // The start-up chain over a data folder holding `db` and `key`: the text it
    // refuses with, and every file of the folder unchanged.
    QString startOn(const QByteArray &db, const QByteArray &key)
    {
        QTemporaryDir dir;
        const DataFiles files(dir.path());
        writeFile(files.database, db);
        writeFile(files.keyFile, key);
        const auto before = folderSnapshot(dir.path());
        QString refusal;
        try {
            Db opened = openShopDatabase(files, *protector, [] { return kNow; });
            refusal = QStringLiteral("<opened>");
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        const auto after = folderSnapshot(dir.path());
        if (after != before) {
            qWarning() << "folder changed:" << before.keys() << "->" << after.keys();
            return QStringLiteral("<folder changed>");
        }
        return refusal;
    }

    static bool clear(const QString &refusal)
    {
        return refusal.startsWith(QLatin1String("the shop's database file is damaged"))
            || refusal.startsWith(QLatin1String("file is not a database"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(shopDir.isValid());
        const DataFiles files(shopDir.path());
        {
            qint64 now = kNow;
            Engine engine(openShopDatabase(files, *protector, [&] { return now; }), [&] { return now; });
            const qint64 customer = testshop::addCustomer(engine, QStringLiteral("محمد"), QStringLiteral("501234567"), true);
            for (int i = 0; i < 300; ++i)
                testshop::thobeOrder(engine, i % 2 ? std::optional<qint64>(customer) : std::nullopt, 1 + i % 4);
            pageSize = int(engine.db().scalar(QStringLiteral("pragma page_size")).toLongLong());
            engine.db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        }
        QFile db(files.database), key(files.keyFile);
        QVERIFY(db.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        database = db.readAll();
        keyFile = key.readAll();
        QVERIFY2(database.size() >= 20 * pageSize, "the shop spans enough pages to damage some in the middle");
        // The untouched copy starts.
        QCOMPARE(startOn(database, keyFile), QStringLiteral("<opened>"));
    }

    void cutShort()
    {
        QRandomGenerator random(20261217);
        // (An empty file is a shop not made yet: it is made, not refused.)
        QList<qsizetype> cuts = {10, 100, pageSize - 1, pageSize, 2 * pageSize + 7, database.size() - pageSize,
                                 database.size() - 1};
        for (int i = 0; i < 8; ++i)
            cuts << 1 + qsizetype(random.bounded(qint64(database.size() - 1)));
        for (const qsizetype cut : cuts) {
            const QString refusal = startOn(database.left(cut), keyFile);
            QVERIFY2(clear(refusal), qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(refusal)));
        }
    }

    void pagesOverwritten()
    {
        QRandomGenerator random(17122026);
        const int pages = int(database.size() / pageSize);
        QList<int> damaged = {0, 1, pages / 2, pages - 1};
        for (int i = 0; i < 8; ++i)
            damaged << int(random.bounded(pages));
        for (const int page : damaged) {
            QByteArray bytes = database;
            // Either the whole page or a few bytes inside it.
            const int from = page * pageSize + (random.bounded(2) ? 0 : int(random.bounded(pageSize - 16)));
            const int length = from % pageSize == 0 ? pageSize : 16;
            for (int i = 0; i < length; ++i)
                bytes[from + i] = char(random.bounded(256));
            const QString refusal = startOn(bytes, keyFile);
            QVERIFY2(clear(refusal), qPrintable(QStringLiteral("page %1 from %2: %3").arg(page).arg(from).arg(refusal)));
        }
    }

    void anotherKey()
    {
        // A key file that opens for this user but holds another database's key.
        const QByteArray otherKey = QByteArray::fromStdString(
            protector->protect(std::string(64, 'a')));
        QVERIFY(clear(startOn(database, otherKey)));
        // A key file sealed for another user or PC.
        const QString refusal = startOn(database, QByteArray::fromStdString(machineProtector("another-pc")->protect(
                                                      DbSecurity::generateKey().toStdString())));
        QVERIFY2(!refusal.startsWith(QLatin1Char('<')) && !refusal.isEmpty(), qPrintable(refusal));
    }
};

QTEST_GUILESS_MAIN(TestDamagedDatabase)
#include "test_damaged_database.moc"
