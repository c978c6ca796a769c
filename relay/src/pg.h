#pragma once
// The one thin layer over libpq: a connection, results read by row and column,
// parameters always bound (never pasted into SQL text), and every failure raised
// as a PgError carrying the server's message and SQLSTATE.

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

class PgError : public std::runtime_error {
public:
    PgError(const QString &message, const QByteArray &sqlState = {})
        : std::runtime_error(message.toStdString()), sqlState(sqlState)
    {
    }
    QByteArray sqlState; // "23505" for a uniqueness failure, empty for a connection failure
};

// One bound parameter: text, a number, raw bytes (bytea) or null.
struct PgParam {
    PgParam(std::nullopt_t) : null(true) {}
    PgParam(const QString &text) : value(text.toUtf8()) {}
    PgParam(const char *text) : value(text) {}
    PgParam(qint64 n) : value(QByteArray::number(n)) {}
    PgParam(int n) : value(QByteArray::number(n)) {}
    PgParam(bool b) : value(b ? "t" : "f") {}
    static PgParam bytes(const QByteArray &data)
    {
        PgParam p(std::nullopt);
        p.null = data.isNull();
        p.value = data;
        p.binary = true;
        return p;
    }
    template <typename T>
    PgParam(const std::optional<T> &v) : PgParam(v ? PgParam(*v) : PgParam(std::nullopt))
    {
    }

    QByteArray value;
    bool null = false;
    bool binary = false;
};

class PgResult {
public:
    explicit PgResult(pg_result *result = nullptr) : result_(result) {}
    PgResult(PgResult &&other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult &operator=(PgResult &&other) noexcept;
    PgResult(const PgResult &) = delete;
    ~PgResult();

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray raw(int row, int column) const;
    qint64 integer(int row, int column) const;
    bool boolean(int row, int column) const;
    std::optional<QString> optText(int row, int column) const;
    // A bytea column (read in the text form "\x...").
    QByteArray bytes(int row, int column) const;
    // Rows changed by an insert, update or delete.
    qint64 affected() const;

private:
    pg_result *result_;
};

class PgConnection {
public:
    // Opens the connection (libpq connection string or URI); PgError when it fails.
    explicit PgConnection(const QByteArray &conninfo);
    PgConnection(const PgConnection &) = delete;
    ~PgConnection();

    PgResult exec(const char *sql, std::initializer_list<PgParam> params = {});
    PgResult exec(const char *sql, const std::vector<PgParam> &params);

    // Several statements without parameters (a migration).
    void script(const char *sql);

    // Runs `work` in one transaction; any exception rolls it back and passes on.
    void transaction(const std::function<void()> &work);

    // The socket for LISTEN wake-ups, and the notifications that came (names);
    // nothing when the connection is lost.
    int socket() const;
    std::optional<std::vector<QByteArray>> takeNotifications();

    pg_conn *handle() { return conn_; }

private:
    pg_conn *conn_ = nullptr;
    QByteArray conninfo_;
};
