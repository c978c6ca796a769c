/*
 * Wraps libpq so that connections and results are freed by their destructors and failures turn
 * into PgError. exec() sends one statement with bound parameters and hands the result to a
 * PgResult, whose readers parse the text form the server returns. transaction() builds on exec(),
 * so a PgError thrown in the work unwinds into its rollback.
 */
#include "pg.h"

#include <libpq-fe.h>

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    // Without this check a self-move would clear the result and then lose the pointer.
    if (this != &other) {
        if (result_)
            PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

PgResult::~PgResult()
{
    if (result_)
        PQclear(result_);
}

int PgResult::rows() const
{
    return result_ ? PQntuples(result_) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) == 1;
}

QByteArray PgResult::raw(int row, int column) const
{
    // Copied by length, so the value outlives the result. SQL null reads as empty here, hence 0
    // from integer() and false from boolean(); ask isNull() where the difference matters.
    return QByteArray(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    return raw(row, column).toLongLong();
}

bool PgResult::boolean(int row, int column) const
{
    return raw(row, column) == "t";
}

std::optional<QString> PgResult::optText(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return text(row, column);
}

QByteArray PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const QByteArray value = raw(row, column);
    // The hex output form: \x4869 becomes the two bytes of "Hi". The escape output form lacks this
    // prefix and would decode to wrong bytes.
    if (!value.startsWith("\\x"))
        throw PgError(QStringLiteral("bytea column in an unexpected form"));
    return QByteArray::fromHex(value.mid(2));
}

qint64 PgResult::affected() const
{
    // PQcmdTuples gives an empty string for commands that count no rows, which reads as 0.
    return QByteArray(PQcmdTuples(result_)).toLongLong();
}

PgConnection::PgConnection(const QByteArray &conninfo) : conninfo_(conninfo)
{
    conn_ = PQconnectdb(conninfo.constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        // Copied before PQfinish frees the text. A destructor does not run when its constructor
        // throws, so the connection has to be closed here.
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError(QStringLiteral("cannot connect to the database: ") + message);
    }
    PQsetClientEncoding(conn_, "UTF8");
}

PgConnection::~PgConnection()
{
    if (conn_)
        PQfinish(conn_);
}

PgResult PgConnection::exec(const char *sql, std::initializer_list<PgParam> params)
{
    return exec(sql, std::vector<PgParam>(params));
}

PgResult PgConnection::exec(const char *sql, const std::vector<PgParam> &params)
{
    // A connection the server dropped is opened again once, between statements
    // only: inside a transaction the failure reaches the caller, which rolls back.
    if (PQstatus(conn_) != CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_INTRANS)
        PQreset(conn_);
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    values.reserve(params.size());
    for (const PgParam &p : params) {
        // Only the null flag makes SQL null; an empty QString is bound as empty text.
        values.push_back(p.null ? nullptr : p.value.constData());
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    // No parameter types are given, so the server infers them from the statement. The last 0 asks
    // for text results, which integer(), boolean() and bytes() depend on.
    PGresult *result = PQexecParams(conn_, sql, int(params.size()), nullptr, values.data(), lengths.data(),
                                    formats.data(), 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_)).trimmed();
        const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
        PQclear(result);
        throw PgError(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : message, sqlState);
    }
    return PgResult(result);
}

void PgConnection::script(const char *sql)
{
    PGresult *result = PQexec(conn_, sql);
    if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
        const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
        PQclear(result);
        throw PgError(message, sqlState);
    }
    PQclear(result);
}

// Not to be nested: an inner begin only draws a warning, and the inner commit would end the outer
// transaction. The work must also let a PgError out, because after a failed statement PostgreSQL
// answers commit with a rollback and no error.
void PgConnection::transaction(const std::function<void()> &work)
{
    exec("begin");
    try {
        work();
        exec("commit");
    } catch (...) {
        // Sent past exec(), so a failing rollback cannot throw and replace the first exception.
        if (PQstatus(conn_) == CONNECTION_OK)
            PQclear(PQexec(conn_, "rollback"));
        throw;
    }
}

int PgConnection::socket() const
{
    return PQsocket(conn_);
}

std::optional<std::vector<QByteArray>> PgConnection::takeNotifications()
{
    std::vector<QByteArray> names;
    // Reads without blocking. PQnotifies only hands out what has been read here, and an empty list
    // means that no notification was waiting.
    if (PQconsumeInput(conn_) == 0)
        return std::nullopt;
    while (PGnotify *n = PQnotifies(conn_)) {
        names.emplace_back(n->relname);
        PQfreemem(n);
    }
    return names;
}
