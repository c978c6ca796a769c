/*
 * Wraps one SQLite connection and lends out its prepared statements. Db owns a DbImpl, which holds
 * the handle and a cache of idle statements; prepare takes a statement from the cache or compiles
 * it, the Statement is bound and stepped, and its release resets it and puts it back. The helpers
 * run, query, first and scalar go through that whole cycle in one call. A Statement keeps a plain
 * pointer to the DbImpl, so it must be gone before the Db is closed or destroyed. Engine failures
 * surface as DbError.
 */
#include "storage/db.h"

#include <sqlite3.h>

#include <QHash>

DbError::DbError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), code_(code), message_(message) {}

bool DbError::isConstraintViolation() const
{
    // The low byte of an extended result code is its primary code: 2067, a unique violation, masks
    // to 19, SQLITE_CONSTRAINT. Plain codes pass through unchanged.
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

// ---------------------------------------------------------------- Row

int Row::indexOf(QStringView column) const
{
    if (!names_)
        return -1;
    // The comparison is exact, including case, and the first match wins when a join yields two
    // columns of the same name.
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i) == column)
            return i;
    return -1;
}

QVariant Row::value(QStringView column) const
{
    const int i = indexOf(column);
    // A wrong column name is a programming mistake, so it raises logic_error, which handlers for
    // DbError do not catch.
    if (i < 0)
        throw std::logic_error("no column " + column.toString().toStdString() + " in row");
    return values_.at(i);
}

// Only an SQL null becomes nullopt; a column that is not in the row still throws.
std::optional<QString> Row::optText(QStringView column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Row::optInteger(QStringView column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

const QStringList &Row::columns() const
{
    // The result is a reference, so a row without names needs a list that outlives the call.
    static const QStringList none;
    return names_ ? *names_ : none;
}

// ---------------------------------------------------------------- connection state

struct DbImpl {
    sqlite3 *db = nullptr;
    QString path;
    // Idle prepared statements by SQL text. A statement in use is taken out of
    // the cache, so the same text used twice at once gets a second statement.
    QHash<QString, sqlite3_stmt *> idle;

    // Reads the connection's latest error text, so it must be called before another call on the
    // same connection replaces that text.
    [[noreturn]] void fail(int rc) const
    {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw DbError(rc, msg);
    }

    void finalizeAll()
    {
        for (sqlite3_stmt *s : std::as_const(idle))
            sqlite3_finalize(s);
        idle.clear();
    }

    ~DbImpl()
    {
        // Cached statements go first: sqlite3_close_v2 keeps a connection alive for as long as
        // statements on it remain. The handle is also closed here after a failed open, since
        // SQLite usually returns one even then.
        finalizeAll();
        if (db)
            sqlite3_close_v2(db);
    }
};

// ---------------------------------------------------------------- Statement

Statement::Statement(DbImpl *db, sqlite3_stmt *stmt, QString sql)
    : db_(db), stmt_(stmt), sql_(std::move(sql)) {}

Statement::Statement(Statement &&o) noexcept
    : db_(o.db_), stmt_(o.stmt_), sql_(std::move(o.sql_)), names_(std::move(o.names_))
{
    // With stmt_ null, the destructor of the moved-from object has nothing to release, so the
    // statement is not handed back twice.
    o.db_ = nullptr;
    o.stmt_ = nullptr;
}

Statement &Statement::operator=(Statement &&o) noexcept
{
    // Assigning to itself must not reach release, which would give away the very statement being
    // kept.
    if (this != &o) {
        release();
        db_ = o.db_;
        stmt_ = o.stmt_;
        sql_ = std::move(o.sql_);
        names_ = std::move(o.names_);
        o.db_ = nullptr;
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() { release(); }

// Resetting ends any read still in progress, and clearing the bindings keeps old values from
// reaching the next borrower. The cache holds one statement per SQL text, so when two with the
// same text were in use, the second to return is finalized.
void Statement::release()
{
    if (!stmt_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (db_ && db_->db && !db_->idle.contains(sql_))
        db_->idle.insert(sql_, stmt_);
    else
        sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

Statement &Statement::bind(int index, const QVariant &v)
{
    int rc;
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
            rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // SQLite integers are signed, so the bits are kept and the sign may change: 2^64-1 is
            // stored as -1 and becomes the same number again when cast back to unsigned.
            rc = sqlite3_bind_int64(stmt_, index, qint64(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, because the local array is
            // gone before the statement is stepped. The text case below relies on the same.
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        db_->fail(rc);
    return *this;
}

Statement &Statement::bindAll(const QVariantList &args)
{
    // SQLite gives the highest parameter number, so "?1" used twice needs one value. Without this
    // check a missing value would silently be taken as null.
    const int expected = sqlite3_bind_parameter_count(stmt_);
    if (args.size() != expected)
        throw DbError(SQLITE_RANGE, QStringLiteral("expected %1 parameters, got %2 for: %3")
                                        .arg(expected).arg(args.size()).arg(sql_));
    for (int i = 0; i < args.size(); ++i)
        bind(i + 1, args.at(i));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset so the statement can go back to the cache; keep the error text first.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db_->db));
    sqlite3_reset(stmt_);
    throw DbError(rc, msg);
}

// Bindings are cleared as well, which sqlite3_reset alone does not do, so bind again before the
// next step.
void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }
QString Statement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(stmt_, col)); }
bool Statement::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
qint64 Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

QString Statement::text(int col) const
{
    // The text is fetched before its length, since fetching may convert the value and the length
    // must be that of the UTF-8 form. Passing the length also keeps embedded zero characters. An
    // SQL null gives a null QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col)) : QString();
}

QByteArrayView Statement::utf8(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, col)) : QByteArrayView();
}

QByteArray Statement::blob(int col) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for null, so both come back
    // empty here; isNull tells them apart.
    const void *p = sqlite3_column_blob(stmt_, col);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt_, col)) : QByteArray();
}

QVariant Statement::value(int col) const
{
    // The stored type picks the accessor, so no value is converted on the way out: an integer
    // stays a qint64 and text stays text.
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, col));
    case SQLITE_TEXT:
        return QVariant(text(col));
    case SQLITE_BLOB:
        return QVariant(blob(col));
    default:
        return QVariant();
    }
}

Row Statement::row()
{
    const int n = columnCount();
    // The names are built at the first row and shared by all later rows of this Statement, so a
    // thousand rows hold one list between them.
    if (!names_) {
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i)
            names << columnName(i);
        names_ = std::make_shared<const QStringList>(std::move(names));
    }
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values << value(i);
    return Row(names_, std::move(values));
}

// ---------------------------------------------------------------- Db

Db::Db() = default;
// Defaulted here, where DbImpl is complete, because unique_ptr needs the full type to delete it.
// Moving a Db leaves its DbImpl at the same address, so borrowed statements remain valid.
Db::~Db() = default;
Db::Db(Db &&) noexcept = default;
Db &Db::operator=(Db &&) noexcept = default;

// Opens the file without applying a key; for an encrypted database the caller must supply it
// before the first read. SQLite reads the file lazily, so a wrong key or a file that is no
// database shows up only then.
Db Db::open(const QString &path, Mode mode)
{
    // NOMUTEX turns off SQLite's own locking of the connection, so a connection and its statements
    // must not be used by two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    Db db;
    db.d_ = std::make_unique<DbImpl>();
    db.d_->path = path;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db.d_->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db.d_->db ? QString::fromUtf8(sqlite3_errmsg(db.d_->db))
                                      : QString::fromUtf8(sqlite3_errstr(rc));
        throw DbError(rc, msg);
    }
    // With extended codes off, later calls report primary codes, so a DbError from a failed
    // constraint carries 19 whatever its kind.
    sqlite3_extended_result_codes(db.d_->db, 0);
    return db;
}

bool Db::isOpen() const { return d_ && d_->db; }

void Db::close() { d_.reset(); }

QString Db::path() const { return d_ ? d_->path : QString(); }

sqlite3 *Db::handle() const { return d_ ? d_->db : nullptr; }

void Db::addTextFunction(const char *name, TextFunction fn)
{
    if (!isOpen())
        throw DbError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    auto call = [](sqlite3_context *ctx, int, sqlite3_value **args) {
        if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
        const auto bytes = std::size_t(sqlite3_value_bytes(args[0]));
        // The buffer is reused between calls and not cleared, so the function must replace its
        // contents rather than append. SQLite takes its own copy of the result.
        thread_local std::string out;
        if ((*static_cast<TextFunction *>(sqlite3_user_data(ctx)))(std::string_view(text, bytes), out))
            sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
        else
            sqlite3_result_value(ctx, args[0]);
    };
    // The function pointer is stored on the heap and handed to SQLite, which deletes it when the
    // function is replaced, the connection closes or this registration fails. Being declared
    // deterministic, the function must depend on its text alone.
    const int rc = sqlite3_create_function_v2(handle(), name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              new TextFunction(fn), call, nullptr, nullptr,
                                              [](void *p) { delete static_cast<TextFunction *>(p); });
    if (rc != SQLITE_OK)
        throw DbError(rc, QString::fromUtf8(sqlite3_errmsg(handle())));
}

// Turns use of a closed or never opened Db into a DbError instead of a null dereference.
static DbImpl *checked(const std::unique_ptr<DbImpl> &d)
{
    if (!d || !d->db)
        throw DbError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    return d.get();
}

void Db::exec(const QString &sql)
{
    DbImpl *d = checked(d_);
    char *err = nullptr;
    // Execution stops at the first statement that fails; the earlier ones stay in effect unless
    // the caller has a transaction to roll back. The error text belongs to SQLite and is copied
    // before it is freed.
    const int rc = sqlite3_exec(d->db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(d->db));
        sqlite3_free(err);
        throw DbError(rc, msg);
    }
}

Statement Db::prepare(const QString &sql)
{
    DbImpl *d = checked(d_);
    // Taking the entry out of the cache marks it as in use; a missing entry gives null and leads
    // to compiling below.
    if (sqlite3_stmt *s = d->idle.take(sql))
        return Statement(d, s, sql);
    sqlite3_stmt *s = nullptr;
    const QByteArray u = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept for a long time. Only the
    // first statement of the text is compiled, so scripts belong in exec.
    const int rc = sqlite3_prepare_v3(d->db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK)
        d->fail(rc);
    // Blank text or a lone comment compiles without an error but yields no statement.
    if (!s)
        throw DbError(SQLITE_MISUSE, QStringLiteral("empty statement: ") + sql);
    return Statement(d, s, sql);
}

void Db::run(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    // Rows are discarded, but stepping goes on to the end so that a statement which returns rows
    // also completes its work.
    while (st.step()) {
    }
}

// The full result is in memory and the statement released before this returns, so callers may
// write to the same table while going through the rows, as renumberShopItems does.
QList<Row> Db::query(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    QList<Row> rows;
    while (st.step())
        rows << st.row();
    return rows;
}

std::optional<Row> Db::first(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    // The values are copied into the Row before the statement is released, and the release ends a
    // read that stopped after one row.
    if (st.step())
        return st.row();
    return std::nullopt;
}

// No row and a null in the first column look the same to the caller.
QVariant Db::scalar(const QString &sql, const QVariantList &args)
{
    Statement st = prepare(sql);
    st.bindAll(args);
    if (st.step())
        return st.value(0);
    return QVariant();
}

// Refers to the latest insert on this connection, so read it before inserting anything else.
qint64 Db::lastInsertId() const { return sqlite3_last_insert_rowid(checked(d_)->db); }
int Db::changes() const { return sqlite3_changes(checked(d_)->db); }
// SQLite switches autocommit off for as long as an explicit transaction is open.
bool Db::inTransaction() const { return sqlite3_get_autocommit(checked(d_)->db) == 0; }

QStringList Db::columnsOf(const QString &table)
{
    QStringList names;
    Statement st = prepare(QStringLiteral("select name from pragma_table_info(?)"));
    st.bindAll({table});
    while (st.step())
        names << st.text(0);
    return names;
}

bool Db::hasColumn(const QString &table, const QString &column)
{
    return columnsOf(table).contains(column);
}

// Identifiers cannot be bound as parameters, so a name placed into SQL text needs its inner quotes
// doubled to stay one identifier.
QString Db::quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
