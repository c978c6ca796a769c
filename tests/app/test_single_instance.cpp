// One running copy per data folder, between real processes: a second start is
// told to step aside and the first is asked to show its window; a first copy
// that is closing tells it to wait; a copy killed with the lock held leaves the
// folder free; another folder is another shop.
//
// The program is also its own second start: with INSTANCE_FOLDER set it tries
// the folder and exits with what it found (or, with INSTANCE_HOLD, holds it
// until killed).

#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

namespace {

// The child's exit codes.
enum : int { kClaimed = 10, kShown = 11, kClosing = 12, kNoAnswer = 13 };

int secondStart()
{
    SingleInstance instance(qEnvironmentVariable("INSTANCE_FOLDER"));
    if (instance.claim()) {
        if (qEnvironmentVariableIsSet("INSTANCE_HOLD")) {
            QTextStream(stdout) << "held" << Qt::endl;
            QThread::sleep(60);
        }
        return kClaimed;
    }
    switch (instance.askRunningToShow()) {
    case SingleInstance::Answer::Shown:
        return kShown;
    case SingleInstance::Answer::Closing:
        return kClosing;
    case SingleInstance::Answer::None:
        break;
    }
    return kNoAnswer;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Starts the second copy on `folder`; the caller runs the event loop.
    std::unique_ptr<QProcess> start(const QString &folder, bool hold = false)
    {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("INSTANCE_FOLDER"), folder);
        if (hold)
            env.insert(QStringLiteral("INSTANCE_HOLD"), QStringLiteral("1"));
        child->setProcessEnvironment(env);
        child->start(QCoreApplication::applicationFilePath(), {});
        return child;
    }
    int exitOf(QProcess &child)
    {
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000))
            return -1;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    }

private Q_SLOTS:
    void secondStartShowsTheFirst()
    {
        const QString shop = dir.filePath(QStringLiteral("shop"));
        QVERIFY(QDir().mkpath(shop));
        SingleInstance first(shop);
        QVERIFY(first.claim());
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        auto second = start(shop);
        QCOMPARE(exitOf(*second), int(kShown));
        QCOMPARE(shown.count(), 1);

        // Another shop's folder is free.
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(other));
        auto elsewhere = start(other);
        QCOMPARE(exitOf(*elsewhere), int(kClaimed));

        // The window is gone and a last backup is being written: wait, not shown.
        first.setClosing();
        auto late = start(shop);
        QCOMPARE(exitOf(*late), int(kClosing));
        QCOMPARE(shown.count(), 1);
    }

    // A copy killed while holding the folder (power cut, task manager): the next
    // start takes the folder over.
    void killedHolderFreesTheFolder()
    {
        const QString shop = dir.filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(shop));
        auto holder = start(shop, true);
        QVERIFY(holder->waitForReadyRead(20000));
        QCOMPARE(holder->readLine().trimmed(), QByteArray("held"));
        SingleInstance blocked(shop);
        QVERIFY(!blocked.claim());
        holder->kill();
        QVERIFY(holder->waitForFinished(20000));
        SingleInstance next(shop);
        QVERIFY(next.claim());
        // ...and answers the starts after it, though the killed copy's socket was left behind.
        QSignalSpy shown(&next, &SingleInstance::showRequested);
        auto after = start(shop);
        QCOMPARE(exitOf(*after), int(kShown));
        QCOMPARE(shown.count(), 1);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("INSTANCE_FOLDER")) {
        QCoreApplication app(argc, argv);
        return secondStart();
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_single_instance.moc"
