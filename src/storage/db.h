#pragma once
// Thin RAII layer over the SQLite (SQLCipher) C API: one connection, prepared
// statements with bound parameters only, and DbError carrying the engine's message.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

class DbError : public std::runtime_error {
public:
    DbError(int code, const QString &message);
    int code() const { return code_; }
    QString message() const { return message_; }
    // A uniqueness failure is recognised by the engine's own wording.
    bool isUniqueViolation() const { return message_.contains(QLatin1String("UNIQUE")); }
    // Any constraint (foreign key, check, unique, not null) refused the write.
    bool isConstraintViolation() const;

private:
    int code_;
    QString message_;
};

// One result row: values by position or by column name.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> names, QVariantList values)
        : names_(std::move(names)), values_(std::move(values)) {}

    int size() const { return int(values_.size()); }
    const QVariant &at(int i) const { return values_.at(i); }
    QVariant value(QStringView column) const;
    bool has(QStringView column) const { return indexOf(column) >= 0; }
    bool isNull(QStringView column) const { return value(column).isNull(); }
    qint64 integer(QStringView column) const { return value(column).toLongLong(); }
    QString text(QStringView column) const { return value(column).toString(); }
    std::optional<QString> optText(QStringView column) const;
    std::optional<qint64> optInteger(QStringView column) const;
    const QStringList &columns() const;
    const QVariantList &values() const { return values_; }

private:
    int indexOf(QStringView column) const;
    std::shared_ptr<const QStringList> names_;
    QVariantList values_;
};

class Db;
struct DbImpl;

// A prepared statement borrowed from the connection's statement cache; it is
// reset and handed back when it goes out of scope.
class Statement {
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Binds by position: the i-th value goes to parameter i+1, which serves both
    // "?" and numbered "?N" parameters.
    Statement &bindAll(const QVariantList &args);
    Statement &bind(int index, const QVariant &value);

    // Advances to the next row; false when done. Raises DbError on failure.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    qint64 int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    // The text's UTF-8 bytes without a copy: valid until the next step or reset.
    QByteArrayView utf8(int col) const;
    QByteArray blob(int col) const;
    QVariant value(int col) const;
    Row row();

private:
    friend class Db;
    Statement(DbImpl *db, sqlite3_stmt *stmt, QString sql);
    void release();
    DbImpl *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    QString sql_;
    std::shared_ptr<const QStringList> names_;
};

class Db {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

    Db();
    ~Db();
    Db(Db &&) noexcept;
    Db &operator=(Db &&) noexcept;
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    static Db open(const QString &path, Mode mode = Mode::ReadWriteCreate);

    bool isOpen() const;
    void close();
    QString path() const;

    // Runs a text of one or more statements without parameters.
    void exec(const QString &sql);
    Statement prepare(const QString &sql);

    // Runs one statement with bound arguments, for its effect.
    void run(const QString &sql, const QVariantList &args = {});
    QList<Row> query(const QString &sql, const QVariantList &args = {});
    std::optional<Row> first(const QString &sql, const QVariantList &args = {});
    // The first column of the first row; a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {});

    qint64 lastInsertId() const;
    int changes() const;
    bool inTransaction() const;
    sqlite3 *handle() const;

    // Makes `fn` callable from this connection's SQL as `name(text)`: a
    // deterministic function of one UTF-8 text that returns false when the text
    // stays as it is, else writes the result to `out` (null gives null).
    using TextFunction = bool (*)(std::string_view text, std::string &out);
    void addTextFunction(const char *name, TextFunction fn);

    // A table or column name as a quoted SQL identifier ("a""b" for a"b).
    static QString quoteIdentifier(const QString &name);

    // Column names of a table, from "pragma table_info".
    QStringList columnsOf(const QString &table);
    bool hasColumn(const QString &table, const QString &column);

private:
    std::unique_ptr<DbImpl> d_;
};
