/*
 * Runs a private database server through its command-line tools. start prepares the folder, picks
 * a port, runs initdb and then pg_ctl, and sets started_ last; that flag is what makes the
 * destructor stop the server. The tools go through run, which puts their output into error_ when
 * they fail. conninfo and createDatabase rely on port_, so they need a successful start first.
 */
#include "pg_cluster.h"

#include "pg.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral(RELAY_PG_BINDIR);

bool asRoot()
{
    return geteuid() == 0;
}

} // namespace

PgCluster::~PgCluster()
{
    // The server has to be down before dir_, destroyed after this body, removes the data folder;
    // -w waits for that. An immediate stop skips the clean shutdown, which is fine for data about
    // to be deleted.
    if (started_)
        run(kBin + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                                               QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                                               QStringLiteral("stop")});
}

bool PgCluster::run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Under root the tool runs as nobody, who may have no access to the caller's current folder
    // but owns this one by then.
    p.setWorkingDirectory(dir_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot())
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    // One condition covers a program that did not start, one still running after 60 seconds, a
    // crash and a non-zero exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

bool PgCluster::start(bool durable)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    if (asRoot()) {
        const passwd *nobody = getpwnam("nobody");
        // The temporary folder is private to its creator, so without the change of owner initdb,
        // run as nobody, could not write in it.
        if (!nobody || chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
            error_ = QStringLiteral("cannot hand the temporary folder to nobody");
            return false;
        }
    }
    {
        // A free port: the system picks one, and it is released for the server.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    // The superuser is named relay and needs no password, which is why conninfo carries a user and
    // nothing more.
    if (!run(kBin + QStringLiteral("/initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("relay"),
                                                QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                                QStringLiteral("--locale=C"), QStringLiteral("-N")}))
        return false;
    // Durability settings off: the tests kill relay processes, never the server.
    QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c max_connections=200")
                          .arg(port_)
                          .arg(dir_.path());
    if (!durable)
        options += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
    // With -w pg_ctl returns once the server is ready, so a connection may follow at once. The -k
    // option keeps the Unix socket in the temporary folder, where nobody can write.
    if (!run(kBin + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"),
                                                dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                                                QStringLiteral("-w"), QStringLiteral("start")}))
        return false;
    started_ = true;
    return true;
}

QByteArray PgCluster::conninfo(const QString &database) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 user=relay dbname=%2").arg(port_).arg(database).toUtf8();
}

QByteArray PgCluster::createDatabase(const QString &name)
{
    // A new database is created from a connection to an existing one, here the postgres database
    // that initdb makes. The name goes in unquoted and is folded to lower case: E2E would create
    // e2e while conninfo asks for E2E, so pass plain lower-case names.
    PgConnection admin(conninfo(QStringLiteral("postgres")));
    admin.exec((QStringLiteral("create database ") + name).toUtf8().constData());
    return conninfo(name);
}
