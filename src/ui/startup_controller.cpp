/*
 * Moves the start-up phase, emitting phaseChanged after the fields are set.
 */
#include "startup_controller.h"

void StartupController::setReady()
{
    phase_ = Ready;
    Q_EMIT phaseChanged();
}

void StartupController::setFailed(const QString &text)
{
    phase_ = Failed;
    errorText_ = text;
    Q_EMIT phaseChanged();
}
