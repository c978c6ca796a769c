/*
 * Runs the relay executable as a one-off admin command or as a serving child, and collects what it
 * prints. relayEnvironment builds the settings for both. RelayProcess::start reads the address
 * from the child's standard output, so baseUrl is empty until it succeeds, while standard error
 * goes to a file that log reads back. A child still running at destruction is killed.
 */
#include "relay_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

QProcessEnvironment relayEnvironment(const QByteArray &database, const QString &cloudBase,
                                     const QProcessEnvironment &extra)
{
    // Starts empty instead of from the system's environment, so variables set on the developer's
    // machine cannot reach the relay.
    QProcessEnvironment env;
    env.insert(QStringLiteral("RELAY_DATABASE"), QString::fromUtf8(database));
    // Port 0 lets the system choose, so relays can run side by side; start learns the real port
    // from the output.
    env.insert(QStringLiteral("RELAY_LISTEN"), QStringLiteral("127.0.0.1:0"));
    env.insert(QStringLiteral("WA_API_BASE"), cloudBase);
    env.insert(QStringLiteral("WA_TOKEN"), QStringLiteral("test-cloud-token"));
    env.insert(QStringLiteral("WA_PHONE_NUMBER_ID"), QStringLiteral("100200300"));
    env.insert(QStringLiteral("WA_APP_SECRET"), QString::fromUtf8(kTestAppSecret));
    env.insert(QStringLiteral("WA_VERIFY_TOKEN"), QString::fromUtf8(kTestVerifyToken));
    env.insert(QStringLiteral("RELAY_CLOUD_TIMEOUT_MS"), QStringLiteral("1000"));
    env.insert(QStringLiteral("RELAY_LEASE_SECONDS"), QStringLiteral("3"));
    env.insert(QStringLiteral("RELAY_RETRY_SECONDS"), QStringLiteral("0"));
    // Comes last because insert replaces an existing value, which is how extra wins.
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    return env;
}

AdminResult relayAdmin(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RELAY_EXE), QStringList{QStringLiteral("admin")} + args);
    AdminResult r;
    // A command that does not start or outlasts 30 seconds gives the default result, exit code -1
    // with empty texts.
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Trimmed so that a printed id or key can be used directly, without its line end.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

RelayProcess::~RelayProcess()
{
    // logDir_ is destroyed before process_, so the child is ended here, while its log folder still
    // exists.
    if (process_.state() != QProcess::NotRunning)
        killHard();
}

bool RelayProcess::start()
{
    process_.setProcessEnvironment(env_);
    // Appending keeps the earlier lines when the same object is started again.
    process_.setStandardErrorFile(logDir_.filePath(QStringLiteral("relay.log")), QIODevice::Append);
    process_.start(QStringLiteral(RELAY_EXE), {QStringLiteral("serve")});
    if (!process_.waitForStarted(10000))
        return false;
    static const QRegularExpression line(QStringLiteral("listening on ([0-9.]+):([0-9]+)"));
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        // A wait that times out with the child alive just goes round again; a child that has
        // exited ends the loop without using up the 20 seconds.
        if (!process_.waitForReadyRead(200) && process_.state() == QProcess::NotRunning)
            break;
        // Output can arrive in pieces, so the search runs over all that has been read so far.
        out += process_.readAllStandardOutput();
        const auto m = line.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            base_ = QStringLiteral("http://%1:%2").arg(m.captured(1), m.captured(2));
            return true;
        }
    }
    return false;
}

void RelayProcess::killHard()
{
    ::kill(pid_t(process_.processId()), SIGKILL);
    // Waiting collects the exit, after which state() is NotRunning. A killed child did not exit
    // normally, so exitCode() gives -1.
    process_.waitForFinished(10000);
}

void RelayProcess::terminate()
{
    process_.terminate();
    // The event loop keeps turning meanwhile: the fake Cloud API in this process
    // answers the calls the relay is finishing.
    if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 15000))
        killHard();
}

QByteArray RelayProcess::log()
{
    QFile f(logDir_.filePath(QStringLiteral("relay.log")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
