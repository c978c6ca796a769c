/*
 * Ties a screen to the application's state: a newly set state, its notifications and `reread` all
 * end in `stateNotified`.
 */
#include "screen_backend.h"

#include "platform/log.h"

void ScreenBackend::setState(AppState *state)
{
    if (state == state_)
        return;
    // Without this a replaced state would go on refreshing the screen.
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
    // Members are filled before `changed` goes out, because bindings read them as soon as it
    // arrives.
    refresh();
    Q_EMIT changed();
}

void ScreenBackend::reread()
{
    if (state_)
        stateNotified();
}

std::optional<QString> ScreenBackend::write(const std::function<void()> &action)
{
    // Without a state nothing can be written; there is nothing to tell the clerk either.
    if (!state_)
        return QString();
    const std::optional<QString> failure = state_->run(action);
    if (failure)
        Q_EMIT failed(*failure);
    return failure;
}

void ScreenBackend::readFailed(const DomainError &e)
{
    qCWarning(lcApp).noquote() << QStringLiteral("screen read refused: ") + e.code();
}
