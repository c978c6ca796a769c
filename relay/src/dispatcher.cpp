/*
 * Moves queued messages from the database through the Cloud API and writes back what became of
 * them. Notifications, a timer and freed slots all lead to wake, then claim takes a batch, upload
 * handles PDFs not yet uploaded, and send marks the messages before call posts them. Answers are
 * gathered and written together by recordOutcomes. inFlight_ counts claimed messages against the
 * configured limit, and the claim token ties database rows to this dispatcher. The mark
 * call_started_at separates messages that may be repeated from those that may already have reached
 * the customer.
 */
#include "dispatcher.h"

#include "pg.h"
#include "protocol/relay_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSocketNotifier>
#include <QUuid>

#include <cstdio>
#include <utility>

// The token is a fresh UUID for each dispatcher, so claims left by an earlier process are not
// taken for its own. The connections, the API object and the configuration must outlive it.
Dispatcher::Dispatcher(PgConnection &db, PgConnection &listenDb, CloudApi &cloud, const RelayConfig &config,
                       QObject *parent)
    : QObject(parent), db_(db), listenDb_(listenDb), cloud_(cloud), config_(config),
      token_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The listen statement is not guarded, so a failure there reaches the caller, while later database
// failures in the timers are only logged.
void Dispatcher::start()
{
    // Notifications wake the dispatcher at once; the poll catches messages whose
    // wait ended and anything a notification missed.
    listenDb_.exec("listen relay_queue");
    notifier_ = new QSocketNotifier(listenDb_.socket(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        const auto names = listenDb_.takeNotifications();
        if (!names) {
            // The listening connection is gone: the poll alone wakes us from now on.
            std::fprintf(stderr, "dispatcher: the database's notifications stopped; polling every second\n");
            // A closed socket keeps reporting itself readable, so a notifier left enabled would
            // fire without pause.
            notifier_->setEnabled(false);
            return;
        }
        if (!names->empty())
            wake();
    });
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &Dispatcher::wake);
    poll_.start();
    // Four sweeps per lease, but at most one each half second: a lease of 120 seconds sweeps every
    // 30 seconds, and a lease of 1 second every 500 ms rather than 250.
    sweep_.setInterval(std::max(500, config_.leaseSeconds * 1000 / 4));
    connect(&sweep_, &QTimer::timeout, this, [this] {
        guarded([this] {
            if (sweep(db_, config_.leaseSeconds) > 0)
                wake();
        });
    });
    sweep_.start();
    guarded([this] { sweep(db_, config_.leaseSeconds); });
    wake();
}

// Ends claims older than the lease, whichever dispatcher made them. Without a call mark the
// message goes back to the queue; with one it becomes failed, because sending again could deliver
// it twice. Both case expressions read the row as it was before the update.
int Dispatcher::sweep(PgConnection &db, int leaseSeconds)
{
    PgResult swept = db.exec(
        "update messages set state = case when call_started_at is null then 'queued' else 'failed' end, "
        "error = case when call_started_at is null then error else 'send_uncertain' end, "
        "claim_token = null, available_at = now(), updated_at = now() "
        "where state = 'sending' and claimed_at < now() - make_interval(secs => $1)",
        {leaseSeconds});
    return int(swept.affected());
}

void Dispatcher::wake()
{
    if (!claiming_ && !drained_)
        claim();
}

// Logs a failure and carries on, since an exception must not escape into Qt's event loop. Work
// lost this way is picked up by a later poll or sweep.
void Dispatcher::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dispatcher: database failure: %s\n", e.what());
    }
}

// Skip locked lets several processes claim at once without waiting for each other or taking the
// same row. The attempt is counted here, at the claim, so a first try carries 1, and one swept
// back unsent has still used up an attempt. Only the presence of the document is returned, which
// keeps PDFs out of the claim.
QList<Dispatcher::Job> Dispatcher::claimBatch(PgConnection &db, const QString &token, int limit)
{
    PgResult rows = db.exec(
        "update messages m set state = 'sending', claimed_at = now(), claim_token = $1, "
        "call_started_at = null, attempts = m.attempts + 1, updated_at = now() "
        "from (select id from messages where state = 'queued' and available_at <= now() "
        "order by available_at, id limit $2 for update skip locked) q where m.id = q.id "
        "returning m.id, m.template, m.to_phone, m.params::text, m.document_name, m.document is not null, "
        "m.media_id, m.attempts",
        {token, limit});
    QList<Job> jobs;
    for (int i = 0; i < rows.rows(); ++i) {
        Job job;
        job.id = rows.integer(i, 0);
        job.templateName = rows.text(i, 1);
        job.to = rows.text(i, 2);
        for (const QJsonValue &v : QJsonDocument::fromJson(rows.raw(i, 3)).array())
            job.params << v.toString();
        job.documentName = rows.text(i, 4);
        job.hasDocument = rows.boolean(i, 5);
        job.mediaId = rows.text(i, 6);
        job.attempts = int(rows.integer(i, 7));
        jobs << job;
    }
    return jobs;
}

// Fills the free slots until the queue has nothing ready: with 16 senders and 10 in flight it asks
// for 6. claiming_ stays true throughout, so a slot freed within the loop is reused by the loop
// itself and schedules no wake.
void Dispatcher::claim()
{
    claiming_ = true;
    guarded([this] {
        while (inFlight_ < config_.senders) {
            QList<Job> jobs;
            // A claim lost with the database server is only a message claimed
            // again: it needs no wait for the disk.
            db_.transaction([&] {
                db_.exec("set local synchronous_commit = off");
                jobs = claimBatch(db_, token_, config_.senders - inFlight_);
            });
            if (jobs.isEmpty())
                break;
            // Counted before the jobs are handed on, because upload and send may call finished,
            // which counts down, before they return.
            inFlight_ += int(jobs.size());
            QList<Job> ready;
            for (const Job &job : jobs) {
                // A media id saved by an earlier attempt is reused, so a retry of the message
                // skips the upload.
                if (job.hasDocument && job.mediaId.isEmpty())
                    upload(job);
                else
                    ready << job;
            }
            send(ready);
        }
    });
    claiming_ = false;
}

// The wake is deferred to the event loop, so a run of finished calls frees its slots first and one
// claim can then fill them together.
void Dispatcher::finished()
{
    --inFlight_;
    if (drained_)
        checkDrained();
    else if (!claiming_)
        QTimer::singleShot(0, this, &Dispatcher::wake);
}

// Storing the callback also stops new claims, as wake checks it. Work under way goes on, and done
// runs when the last slot is free or at the time limit, whichever comes first; with nothing in
// flight it runs before drain returns.
void Dispatcher::drain(const std::function<void()> &done)
{
    drained_ = done;
    poll_.stop();
    sweep_.stop();
    if (notifier_)
        notifier_->setEnabled(false);
    // Past the Cloud API's time limit every call has ended one way or the other.
    QTimer::singleShot(config_.cloudTimeoutMs + 2000, this, [this] {
        // Exchanging the callback for an empty one makes it run once: if checkDrained was faster,
        // the timer finds nothing to call.
        if (auto done = std::exchange(drained_, {}); done)
            done();
    });
    checkDrained();
}

void Dispatcher::checkDrained()
{
    if (inFlight_ == 0 && outcomes_.isEmpty() && drained_)
        std::exchange(drained_, {})();
}

void Dispatcher::upload(const Job &job)
{
    QByteArray data;
    guarded([&] {
        PgResult row = db_.exec("select document from messages where id = $1", {job.id});
        if (row.rows() > 0)
            data = row.bytes(0, 0);
    });
    // Empty data means that the read failed or the row has no document. The call mark is still
    // null, which is why the sweep will requeue it.
    if (data.isEmpty()) {
        finished(); // the claim stays and is swept back to the queue
        return;
    }
    // An upload sends nothing to the customer, so it may be repeated freely.
    cloud_.uploadMedia(data, job.documentName, [this, job](const CloudResult &result) {
        guarded([&] {
            if (result.kind == CloudResult::Accepted) {
                Job next = job;
                next.mediaId = result.id;
                // Saved under the claim token, so a claim that has been swept meanwhile is not
                // written to.
                db_.exec("update messages set media_id = $2 where id = $1 and claim_token = $3",
                         {job.id, result.id, token_});
                send({next});
                return;
            }
            if (result.kind == CloudResult::Refused)
                fail(job, result.error);
            else
                retryLater(job, result.error);
        });
        if (result.kind != CloudResult::Accepted)
            finished();
    });
}

void Dispatcher::send(const QList<Job> &jobs)
{
    if (jobs.isEmpty())
        return;
    QSet<qint64> marked;
    guarded([&] {
        // The mark before the calls, durable before any of them is made: from
        // here the Cloud API may have each of these messages.
        QStringList ids;
        for (const Job &job : jobs)
            ids << QString::number(job.id);
        // This runs outside the transactions that switch off synchronous commit. The ids go as one
        // array literal, such as {4,7}, and only the rows that come back may be called; if the
        // statement fails, the set stays empty and nothing is sent.
        PgResult mark = db_.exec("update messages set call_started_at = clock_timestamp() "
                                 "where id = any($1::bigint[]) and claim_token = $2 and state = 'sending' returning id",
                                 {QStringLiteral("{") + ids.join(QLatin1Char(',')) + QStringLiteral("}"), token_});
        for (int i = 0; i < mark.rows(); ++i)
            marked.insert(mark.integer(i, 0));
    });
    for (const Job &job : jobs) {
        if (marked.contains(job.id))
            call(job);
        else
            finished(); // swept meanwhile, or the database is away: not sent
    }
}

void Dispatcher::call(const Job &job)
{
    std::optional<QPair<QString, QString>> document;
    if (!job.mediaId.isEmpty())
        document = QPair<QString, QString>(job.mediaId, job.documentName);
    const QByteArray body = templateMessageBody(job.to, job.templateName, job.params, config_.templateLanguage,
                                                document, QString::number(job.id));
    // Only the first answer schedules a recording. Three answers that arrive before the timer
    // fires are written in one transaction.
    cloud_.sendTemplate(body, [this, job](const CloudResult &result) {
        outcomes_.append({job, result});
        if (!outcomesScheduled_) {
            outcomesScheduled_ = true;
            QTimer::singleShot(0, this, &Dispatcher::recordOutcomes);
        }
    });
}

// If one write throws, the whole batch rolls back and its messages stay marked until the sweep
// fails them as uncertain. The slots are freed in either case.
void Dispatcher::recordOutcomes()
{
    outcomesScheduled_ = false;
    const QList<QPair<Job, CloudResult>> outcomes = std::exchange(outcomes_, {});
    // The marks after, several in one transaction. One lost with the database
    // server leaves its message marked and unanswered: reported as uncertain,
    // never sent again, so these need no wait for the disk either.
    guarded([&] {
        db_.transaction([&] {
            db_.exec("set local synchronous_commit = off");
            for (const auto &[job, result] : outcomes)
                record(job, result);
        });
    });
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        finished();
}

void Dispatcher::record(const Job &job, const CloudResult &result)
{
    // Accepted is the one case that does not check the claim token. An answer that arrives after
    // the sweep has set the message to failed still corrects it to sent and clears the error; in
    // states other than sending and failed, only the id and the bookkeeping change.
    switch (result.kind) {
    case CloudResult::Accepted:
        // A webhook may have moved the message on already.
        db_.exec("update messages set wamid = $2, document = null, claim_token = null, updated_at = now(), "
                 "error = case when state in ('sending', 'failed') then null else error end, "
                 "state = case when state in ('sending', 'failed') then 'sent' else state end "
                 "where id = $1",
                 {job.id, result.id});
        break;
    case CloudResult::Refused:
        fail(job, result.error);
        break;
    case CloudResult::Retry:
        retryLater(job, result.error);
        break;
    // Not retried, as the customer may already have the message.
    case CloudResult::Uncertain:
        fail(job, kUncertain);
        break;
    }
}

void Dispatcher::retryLater(const Job &job, const QString &error)
{
    if (job.attempts >= config_.maxAttempts) {
        fail(job, error);
        return;
    }
    // Doubles with each attempt: from a base of 30 seconds the waits are 30, 60, 120 and 240, and
    // with the default limit the fifth attempt fails instead. The shift stops at 10, so no wait
    // exceeds 1024 times the base.
    const qint64 wait = qint64(config_.retryBaseSeconds) << std::min(job.attempts - 1, 10);
    db_.exec("update messages set state = 'queued', error = $2, claim_token = null, call_started_at = null, "
             "available_at = now() + make_interval(secs => $4), updated_at = now() "
             "where id = $1 and claim_token = $3 and state = 'sending'",
             {job.id, error, token_, wait});
}

// Touches the row only while this dispatcher's claim holds, so a late failure cannot overwrite a
// message that has moved on. The document is dropped, while phone and parameters stay until a
// purge.
void Dispatcher::fail(const Job &job, const QString &error)
{
    db_.exec("update messages set state = 'failed', error = $2, document = null, claim_token = null, updated_at = now() "
             "where id = $1 and (claim_token = $3 and state = 'sending')",
             {job.id, error, token_});
}
