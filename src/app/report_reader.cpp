#include "app/report_reader.h"

#include "storage/db_security.h"

ReportReader::ReportReader(QString path, QString key, Db &fallback)
    : path_(std::move(path)), key_(std::move(key)), fallback_(fallback)
{
    // One thread: reads queue behind each other rather than race for the file.
    pool_.setMaxThreadCount(1);
    // The connection outlives the pool's idle threads; a later read may come on
    // a new one, never two at once.
    pool_.setExpiryTimeout(-1);
}

ReportReader::~ReportReader()
{
    pool_.clear();
    pool_.waitForDone();
}

void ReportReader::withDb(const std::function<void(Db &)> &work)
{
    std::lock_guard lock(mutex_);
    if (path_.isEmpty()) {
        work(fallback_);
        return;
    }
    if (!db_) {
        Db db = Db::open(path_, Db::Mode::ReadOnly);
        DbSecurity::applyKey(db, key_);
        // As large as the counter's (64 MB): a year of a big shop reads more pages
        // than a smaller cache holds, and each page read again is decrypted again
        // (16 MB made the year 316 ms instead of 190).
        db.exec(QStringLiteral("pragma cache_size = -65536"));
        db_ = std::move(db);
    }
    db_->exec(QStringLiteral("begin"));
    try {
        work(*db_);
    } catch (...) {
        try {
            db_->exec(QStringLiteral("rollback"));
        } catch (const DbError &) {
            // The connection is dropped below; the next read opens a new one.
        }
        db_.reset();
        throw;
    }
    db_->exec(QStringLiteral("commit"));
}
