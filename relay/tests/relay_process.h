#pragma once
// The real relay program, run by the tests: `lumara-relay serve` against a test
// database and the fake Cloud API, and its admin commands.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The environment of a relay on `database` sending to `cloudBase`, with short
// time limits; `extra` overrides.
QProcessEnvironment relayEnvironment(const QByteArray &database, const QString &cloudBase,
                                     const QProcessEnvironment &extra = {});

inline const QByteArray kTestAppSecret = QByteArrayLiteral("test-app-secret");
inline const QByteArray kTestVerifyToken = QByteArrayLiteral("test-verify-token");

struct AdminResult {
    int exitCode = -1;
    QString out;
    QString err;
};
AdminResult relayAdmin(const QProcessEnvironment &env, const QStringList &args);

class RelayProcess {
public:
    explicit RelayProcess(const QProcessEnvironment &env) : env_(env) {}
    ~RelayProcess();
    // Starts `serve` and waits for its "listening on" line.
    bool start();
    QString baseUrl() const { return base_; }
    void killHard();   // SIGKILL, as a crash would
    void terminate();  // SIGTERM, then waited for (15 s at most, then SIGKILL)
    QByteArray log();  // what it wrote on standard error so far
    qint64 pid() const { return process_.processId(); }
    // The exit code of a process that ended by itself, else -1.
    int exitCode() const
    {
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcessEnvironment env_;
    QProcess process_;
    QString base_;
    QTemporaryDir logDir_; // standard error goes to a file, so a busy relay never waits on a full pipe
};
