/*
 * Keeps the state behind the snack, the question, the owner's step and the loader, and signals
 * each change for the window to draw. A question or an owner's step is a single slot, emptied
 * before its answer is delivered, so the code that receives the answer may ask again at once.
 * Waits may overlap, so they are tracked by ticket.
 */
#include "common/feedback.h"

#include <utility>

#include <QJSEngine>

Feedback::Feedback(QObject *parent) : QObject(parent)
{
    snackTimer_.setSingleShot(true);
    snackTimer_.setInterval(kSnackMs);
    connect(&snackTimer_, &QTimer::timeout, this, &Feedback::hideSnack);
}

Feedback::~Feedback()
{
    // Declines the open question; a promise destroyed unfinished would cancel its future instead
    // of giving an answer.
    if (pending_) {
        pending_->addResult(false);
        pending_->finish();
    }
}

void Feedback::snack(const QString &message, bool error)
{
    snackText_ = message;
    snackError_ = error;
    snackSuccess_ = false;
    snackIcon_.clear();
    snackShown_ = true;
    snackTimer_.start(); // restarted: the new message gets its full time
    Q_EMIT snackChanged();
}

void Feedback::outcome(const QString &message, bool ok)
{
    // Has to come first, as snack() resets the success flag and the icon set below.
    snack(message, !ok);
    snackSuccess_ = ok;
    snackIcon_ = ok ? QStringLiteral("check_circle") : QStringLiteral("error");
    Q_EMIT snackChanged();
}

void Feedback::hideSnack()
{
    snackTimer_.stop();
    if (!snackShown_)
        return;
    snackShown_ = false;
    Q_EMIT snackChanged();
}

QFuture<bool> Feedback::ask(const QString &message, const QString &confirmLabel)
{
    // One dialog at a time: an earlier unanswered question counts as declined.
    answer(false);
    pending_ = std::make_unique<QPromise<bool>>();
    pending_->start();
    // Taken before the signals: a handler that answers at once empties pending_, and the caller
    // still needs the future.
    QFuture<bool> future = pending_->future();
    confirmMessage_ = message;
    confirmLabel_ = confirmLabel;
    Q_EMIT confirmChanged();
    Q_EMIT confirmRequested();
    return future;
}

void Feedback::confirm(const QString &message, const QString &confirmLabel, const QJSValue &callback)
{
    // With this object as context the callback runs in its thread, not in the one that finished
    // the promise.
    ask(message, confirmLabel).then(this, [callback](bool yes) mutable {
        if (callback.isCallable())
            callback.call({QJSValue(yes)});
    });
}

void Feedback::answer(bool yes)
{
    if (!pending_)
        return;
    auto promise = std::move(pending_);
    Q_EMIT confirmChanged();
    promise->addResult(yes);
    promise->finish();
}

void Feedback::withOwner(const QString &reason, const QJSValue &callback)
{
    // Comes before the check of the reason, so even a step that needs no PIN drops the one still
    // waiting.
    ownerAnswered(false);
    if (reason.isEmpty()) {
        if (callback.isCallable())
            QJSValue(callback).call();
        return;
    }
    if (!callback.isCallable())
        return;
    ownerReason_ = reason;
    ownerStep_ = callback;
    ++ownerTicket_;
    Q_EMIT ownerChanged();
    Q_EMIT ownerRequested();
}

void Feedback::ownerAnswered(bool granted)
{
    if (!ownerStep_.isCallable())
        return;
    // Emptied before the call: a step that itself calls withOwner() keeps its new request, and a
    // second answer finds nothing to run.
    QJSValue step = std::exchange(ownerStep_, QJSValue());
    Q_EMIT ownerChanged();
    if (granted)
        step.call();
}

void Feedback::ownerClosed(int ticket)
{
    // If ask 2 replaced ask 1, the late closing of dialog 1 brings ticket 1, which differs from 2,
    // and the new step stays.
    if (ticket == ownerTicket_)
        ownerAnswered(false);
}

int Feedback::beginWait(const QString &message)
{
    const int ticket = ++nextTicket_;
    runningWaits_.append(ticket);
    QTimer::singleShot(kLoaderDelayMs, this, [this, ticket, message] {
        // A task of 100 ms has left the list by now and never shows the overlay; one of 400 ms
        // shows it from 250 ms until its end.
        if (!runningWaits_.contains(ticket))
            return;
        shownWaits_.append(ticket);
        loaderMessage_ = message;
        Q_EMIT loaderChanged();
    });
    return ticket;
}

void Feedback::endWait(int ticket)
{
    runningWaits_.removeOne(ticket);
    // Other shown waits keep the overlay open; a wait that was never shown ends without a signal.
    if (shownWaits_.removeOne(ticket))
        Q_EMIT loaderChanged();
}
