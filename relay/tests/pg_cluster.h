#pragma once
// A PostgreSQL server of the tests' own: initialised in a temporary folder,
// listening on a free loopback port, stopped and removed at the end. PostgreSQL
// refuses to run as root, so under root (as in CI) every server command runs as
// the unprivileged user "nobody".

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PgCluster {
public:
    PgCluster() = default;
    PgCluster(const PgCluster &) = delete;
    ~PgCluster();

    // initdb and start; false (with `error()`) when either fails. Without
    // `durable` the server skips fsync (the tests kill relays, never the server);
    // the load run keeps PostgreSQL's defaults.
    bool start(bool durable = false);
    QString error() const { return error_; }
    quint16 port() const { return port_; }

    // A new empty database; gives its connection string.
    QByteArray createDatabase(const QString &name);
    QByteArray conninfo(const QString &database) const;

private:
    bool run(const QString &program, const QStringList &args);

    QTemporaryDir dir_;
    quint16 port_ = 0;
    bool started_ = false;
    QString error_;
};
