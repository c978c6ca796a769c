/*
 * Connects a screen to the application state and decides when it reads and when its form may
 * write. A notification ends in stateNotified(), which marks the screen stale while its view is
 * hidden, or else runs refresh() and then emits `changed`. Writes go through the state or a quiet
 * path beside it, and both pass failures to showFailure(). The form moves from Open to Writing to
 * Done, driven by submit() or by startSubmit() paired with finishSubmit().
 */
#include "common/screen_backend.h"

#include "platform/log.h"
#include "vocabulary/vocabulary.h"

#include <QHash>

void ScreenBackend::setState(AppState *state)
{
    if (state == state_)
        return;
    // The old state is let go first, or its notifications would still reach this backend after the
    // switch.
    disconnect(notifications_);
    state_ = state;
    if (state_)
        notifications_ = connect(state_, &AppState::changed, this, &ScreenBackend::stateNotified);
    Q_EMIT stateChanged();
    if (state_)
        stateNotified();
}

void ScreenBackend::stateNotified()
{
    if (!shown()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh();
    Q_EMIT changed();
}

// A null view_ counts as shown: before componentComplete() has found an object, when no parent
// qualifies, and after the object is destroyed.
bool ScreenBackend::shown() const
{
    return !view_ || visible_.read(view_).toBool();
}

void ScreenBackend::componentComplete()
{
    for (QObject *o = parent(); o; o = o->parent()) {
        const int index = o->metaObject()->indexOfProperty("visible");
        if (index < 0)
            continue;
        const QMetaProperty visible = o->metaObject()->property(index);
        // A `visible` without a notify signal could not tell when a stale screen should read, so
        // the search goes on upwards.
        if (!visible.hasNotifySignal())
            continue;
        view_ = o;
        visible_ = visible;
        // The notify signal is known only at run time, so signal and slot are joined by index; the
        // signature must match the slot's declaration.
        const int slot = metaObject()->indexOfSlot("viewVisibilityChanged()");
        QMetaObject::connect(o, visible.notifySignalIndex(), this, slot);
        return;
    }
}

void ScreenBackend::viewVisibilityChanged()
{
    if (stale_ && state_ && shown())
        stateNotified();
}

void ScreenBackend::reread()
{
    if (state_)
        stateNotified();
}

// An empty optional is success. With no state the result holds an empty text, so callers still see
// that nothing was written.
std::optional<QString> ScreenBackend::write(const std::function<void()> &action)
{
    // Without a state nothing can be written; there is nothing to tell the clerk either.
    if (!state_)
        return QString();
    const std::optional<QString> failure = state_->run(action);
    if (failure)
        showFailure(*failure);
    return failure;
}

bool ScreenBackend::writeQuietly(const std::function<void()> &action)
{
    if (!state_)
        return false;
    try {
        action();
        return true;
    } catch (const DomainError &e) {
        showFailure(errorMessage(e.code()));
    } catch (const DbError &e) {
        showFailure(AppState::databaseFailureText(e));
    }
    return false;
}

void ScreenBackend::readFailed(const DomainError &e)
{
    qCWarning(lcApp).noquote() << QStringLiteral("screen read refused: ") + e.code();
}

void ScreenBackend::setFlight(Flight flight)
{
    if (flight == flight_)
        return;
    flight_ = flight;
    Q_EMIT submitStateChanged();
}

QString ScreenBackend::ownerReason(OwnerGuard step, qint64 amount, qint64 of)
{
    if (!state_)
        return QString();
    const bool asks = guard([&] { return !state_->owner().allows(step, amount, of); }, false);
    return asks ? ownerGuardText(step) : QString();
}

QString ScreenBackend::ownerReasonFor(const QString &guard)
{
    static const QHash<QString, OwnerGuard> byName = {
        {QStringLiteral("undo_ready"), OwnerGuard::UndoReady},
        {QStringLiteral("catalogue"), OwnerGuard::Catalogue},
        {QStringLiteral("settings"), OwnerGuard::Settings},
        {QStringLiteral("backup"), OwnerGuard::Backup},
        {QStringLiteral("delete_customer"), OwnerGuard::DeleteCustomer},
        {QStringLiteral("audit"), OwnerGuard::AuditTrail},
        {QStringLiteral("reports"), OwnerGuard::Reports},
    };
    // An unknown name gives the same empty text as an allowed step, so a new guarded step needs
    // its entry above.
    const auto found = byName.constFind(guard);
    return found == byName.constEnd() ? QString() : ownerReason(*found);
}

void ScreenBackend::openForm()
{
    if (flight_ == Flight::Writing)
        return;
    setFlight(Flight::Open);
    formOpened();
}

bool ScreenBackend::startSubmit()
{
    if (flight_ != Flight::Open)
        return false;
    setFlight(Flight::Writing);
    return true;
}

void ScreenBackend::finishSubmit(bool succeeded)
{
    if (flight_ != Flight::Writing)
        return;
    setFlight(succeeded ? Flight::Done : Flight::Open);
    if (succeeded)
        formDone();
}

bool ScreenBackend::submit(const std::function<bool()> &attempt)
{
    if (!startSubmit())
        return false;
    bool succeeded = false;
    // The attempts report failures through run(); anything else still reopens the form.
    try {
        succeeded = attempt();
    } catch (...) {
        // Left at Writing, the form would refuse both startSubmit() and openForm(), so it is
        // reopened before the exception goes on.
        finishSubmit(false);
        throw;
    }
    finishSubmit(succeeded);
    return succeeded;
}
