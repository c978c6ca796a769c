#pragma once
// Reads for the owner's reports on a connection of their own, off the counter's
// thread: a year of a big shop takes a quarter of a second to sum, and the
// counter must never wait for a report. Each read sees one moment of the books
// (it runs in a read transaction) and reads run one at a time, in order. A state
// without a database file (an in-memory shop in a test) reads on the engine's
// own connection instead, at once.

#include "storage/db.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ReportReader {
public:
    // `fallback` is used when `path` is empty.
    ReportReader(QString path, QString key, Db &fallback);
    ~ReportReader();
    ReportReader(const ReportReader &) = delete;
    ReportReader &operator=(const ReportReader &) = delete;

    // The result of `read` over the books, or its exception, through the future;
    // continuations attached with a context object run on that object's thread.
    template <typename T>
    QFuture<T> read(std::function<T(Db &)> read);

    bool readsAside() const { return !path_.isEmpty(); }

private:
    // Runs `work` with the reader's connection in a read transaction.
    void withDb(const std::function<void(Db &)> &work);

    QString path_, key_;
    Db &fallback_;
    std::mutex mutex_;
    std::optional<Db> db_; // opened on the first read
    QThreadPool pool_;
};

#include "app/off_thread.h"

template <typename T>
QFuture<T> ReportReader::read(std::function<T(Db &)> read)
{
    auto work = [this, read] {
        std::optional<T> out;
        withDb([&](Db &db) { out = read(db); });
        return std::move(*out);
    };
    if (path_.isEmpty()) {
        QPromise<T> promise;
        promise.start();
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
        return promise.future();
    }
    return ::offThread(&pool_, work);
}
