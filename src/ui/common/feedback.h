#pragma once
// The window-wide feedback every screen shares: the floating message (snack),
// the yes/no question before a destructive step (confirm) and the waiting
// overlay around slow work (withLoader). runCashier publishes the one instance as
// the singleton Feedback (services.h); the root screen draws the three from its
// properties, so C++ backends and QML pages use the same helpers.

#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <memory>

class Feedback : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackError READ snackError NOTIFY snackChanged)
    Q_PROPERTY(bool snackShown READ snackShown NOTIFY snackChanged)
    // A scan's outcome: green with a check mark, or red with an error mark.
    Q_PROPERTY(bool snackSuccess READ snackSuccess NOTIFY snackChanged)
    Q_PROPERTY(QString snackIcon READ snackIcon NOTIFY snackChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY confirmChanged)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY confirmChanged)
    Q_PROPERTY(bool loaderShown READ loaderShown NOTIFY loaderChanged)
    Q_PROPERTY(QString loaderMessage READ loaderMessage NOTIFY loaderChanged)
    // The owner's PIN asked before a guarded step: what for, and whether asked now.
    Q_PROPERTY(QString ownerReason READ ownerReason NOTIFY ownerChanged)
    Q_PROPERTY(bool ownerOpen READ ownerOpen NOTIFY ownerChanged)
    // A number of each ask, so that the dialog closing after one ask cannot drop the next.
    Q_PROPERTY(int ownerTicket READ ownerTicket NOTIFY ownerChanged)

public:
    static constexpr int kSnackMs = 4000;
    static constexpr int kLoaderDelayMs = 250;

    explicit Feedback(QObject *parent = nullptr);
    ~Feedback() override;

    // ---- snack: a second message replaces the first at once, never queues.
    Q_INVOKABLE void snack(const QString &message, bool error = false);
    Q_INVOKABLE void hideSnack();
    // The outcome of a step the clerk did not start on a screen (a scan): the
    // message with a check mark on green, or an error mark on red.
    Q_INVOKABLE void outcome(const QString &message, bool ok);
    QString snackText() const { return snackText_; }
    bool snackError() const { return snackError_; }
    bool snackShown() const { return snackShown_; }
    bool snackSuccess() const { return snackSuccess_; }
    QString snackIcon() const { return snackIcon_; }

    // ---- confirm: true only from the confirming button; any other close is false.
    QFuture<bool> ask(const QString &message, const QString &confirmLabel);
    // For QML callers: `callback(answer)` once answered.
    Q_INVOKABLE void confirm(const QString &message, const QString &confirmLabel, const QJSValue &callback);
    // The dialog's answer; a second answer to the same question is ignored.
    Q_INVOKABLE void answer(bool yes);
    QString confirmMessage() const { return confirmMessage_; }
    QString confirmLabel() const { return confirmLabel_; }
    bool confirmOpen() const { return pending_ != nullptr; }

    // ---- the owner's PIN before a guarded step. With an empty reason (the step
    // asks for nothing now) `callback()` runs at once; otherwise the PIN dialog
    // opens with the reason, and `callback()` runs once the right PIN was given.
    // Closing the dialog, another ask and a scan meanwhile drop the step.
    Q_INVOKABLE void withOwner(const QString &reason, const QJSValue &callback);
    // The dialog's outcome; nothing when no step waits.
    Q_INVOKABLE void ownerAnswered(bool granted);
    // The dialog opened for ask `ticket` closed without the PIN: drops that
    // ask's step, not one asked since.
    Q_INVOKABLE void ownerClosed(int ticket);
    int ownerTicket() const { return ownerTicket_; }
    QString ownerReason() const { return ownerReason_; }
    bool ownerOpen() const { return ownerStep_.isCallable(); }

    // ---- withLoader: the overlay shows only when `task` runs past 250 ms and is
    // closed before the returned future completes; a failure passes on unchanged.
    template <typename T>
    QFuture<T> withLoader(QFuture<T> task, const QString &message)
    {
        const int ticket = beginWait(message);
        return task.then(this, [this, ticket](QFuture<T> done) {
            endWait(ticket);
            if constexpr (std::is_void_v<T>)
                done.waitForFinished(); // raises the task's failure
            else
                return done.result();
        });
    }
    bool loaderShown() const { return !shownWaits_.isEmpty(); }
    QString loaderMessage() const { return loaderMessage_; }

Q_SIGNALS:
    void snackChanged();
    void confirmChanged();
    // A new question: the dialog opens.
    void confirmRequested();
    void ownerChanged();
    // The PIN is asked: the owner's dialog opens.
    void ownerRequested();
    void loaderChanged();

private:
    int beginWait(const QString &message);
    void endWait(int ticket);

    QString snackText_;
    bool snackError_ = false;
    bool snackShown_ = false;
    bool snackSuccess_ = false;
    QString snackIcon_;
    QTimer snackTimer_;

    QString confirmMessage_;
    QString confirmLabel_;
    std::unique_ptr<QPromise<bool>> pending_;

    QString ownerReason_;
    QJSValue ownerStep_;
    int ownerTicket_ = 0;

    QString loaderMessage_;
    int nextTicket_ = 0;
    QList<int> shownWaits_;
    QList<int> runningWaits_;
};
