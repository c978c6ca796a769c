/*
 * Turns the key presses of the application's windows into scan codes and delivers each finished
 * one. A key goes from the event filter through `keyPressed` to the reader, whose step tells
 * `apply` how to treat the completion timer, an unreadable scan or a finished code; the timer
 * running out ends in the same `apply`. `submit` gives the code to the override's handler if there
 * is one, otherwise to the scan service. The override is a single slot shared by the whole
 * process, not a member of one listener.
 */
#include "scan/scanner_listener.h"

#include "vocabulary/domain_error.h"
#include "vocabulary/vocabulary.h"
#include "platform/key_positions.h"
#include "platform/log.h"
#include "storage/db.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

// The owner is held weakly: once it is destroyed the pointer reads null and `submit` turns to the
// scan service instead of calling a handler whose captured object is gone.
struct Override {
    QPointer<QObject> owner;
    std::function<void(const QString &)> handler;
};

Override &scanOverride()
{
    static Override slot;
    return slot;
}

// The focused control takes text: a key belongs to it, not to a scan.
bool editableFocus(QWindow *window)
{
    QObject *focus = window ? window->focusObject() : nullptr;
    if (!focus || focus->property("passesScans").toBool())
        return false;
    // The focused object is asked directly, whatever its type; one that does not answer leaves an
    // invalid value, which reads as false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

WedgeKey wedgeKey(const QKeyEvent &event)
{
    WedgeKey key;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key.kind = WedgeKey::Kind::Enter;
        break;
    case Qt::Key_Shift:
        key.kind = WedgeKey::Kind::Shift;
        break;
    default:
        break;
    }
    key.text = event.text();
    // The physical key goes along with the text, because the text changes with the keyboard layout
    // and the key's position does not.
    key.usage = platform::hidUsageOfNativeKey(event.nativeScanCode());
    key.shift = event.modifiers().testFlag(Qt::ShiftModifier);
    key.capsLock = platform::capsLockInNativeModifiers(event.nativeModifiers());
    return key;
}

} // namespace

std::optional<ScanOutcome> interpretScan(AppState &state, const QString &code)
{
    try {
        return state.scanner().process(code);
    } catch (const DbError &e) {
        return ScanOutcome{false, AppState::databaseFailureText(e), std::nullopt};
    } catch (const DomainError &e) {
        return ScanOutcome{false, errorMessage(e.code()), std::nullopt};
    }
}

ScannerListener::ScannerListener(QObject *parent)
    : QObject(parent), reader_([this] { return state_ ? state_->monotonicNow() : steadyClock()(); })
{
    completion_.setSingleShot(true);
    completion_.setInterval(WedgeReader::kCompletionMs);
    connect(&completion_, &QTimer::timeout, this, [this] { apply(reader_.completionTimeout()); });
    QCoreApplication::instance()->installEventFilter(this);
}

ScannerListener::~ScannerListener()
{
    // The application object may already be gone when the listener is destroyed at exit.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void ScannerListener::setState(AppState *state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void ScannerListener::setFeedback(Feedback *feedback)
{
    if (feedback == feedback_)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

void ScannerListener::setOverride(QObject *owner, std::function<void(const QString &)> handler)
{
    scanOverride() = {owner, std::move(handler)};
}

void ScannerListener::clearOverride(const QObject *owner)
{
    // If page B took the slot after page A, A's later destruction finds B here and leaves B's
    // handler in place.
    if (scanOverride().owner == owner)
        scanOverride() = {};
}

bool ScannerListener::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the window first and its items after; it is read once,
    // at the window.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    return keyPressed(static_cast<QWindow *>(watched), *static_cast<QKeyEvent *>(event));
}

bool ScannerListener::keyPressed(QWindow *window, const QKeyEvent &event)
{
    // Repeats of a held key are not new key-downs: they skip the reader and go on to the focused
    // control.
    if (event.isAutoRepeat())
        return false;
    const WedgeReader::Step step = reader_.keyDown(wedgeKey(event), editableFocus(window));
    apply(step);
    return step.consumed;
}

void ScannerListener::apply(const WedgeReader::Step &step)
{
    switch (step.timer) {
    case WedgeReader::Step::Timer::Restart:
        // Starting a running timer begins its full interval again, so it fires only after the keys
        // have paused that long.
        completion_.start();
        break;
    case WedgeReader::Step::Timer::Cancel:
        completion_.stop();
        break;
    case WedgeReader::Step::Timer::Keep:
        break;
    }
    if (step.unreadable && feedback_) {
        feedback_->hideSnack();
        // A scan's outcome like the others: dark red with the error mark.
        feedback_->outcome(kUnreadable, false);
    }
    if (step.code)
        submit(*step.code);
}

void ScannerListener::submit(const QString &code)
{
    // A scan under the owner's PIN dialog drops the step it guarded: the code's
    // digits went into the PIN's field, and a scan never stands for the PIN.
    if (feedback_)
        feedback_->ownerAnswered(false);
    // A copy, so the handler stays alive while it runs even if it replaces or clears the override.
    const Override slot = scanOverride();
    if (slot.owner && slot.handler) {
        slot.handler(code);
        return;
    }
    if (!state_)
        return;
    const std::optional<ScanOutcome> outcome = interpretScan(*state_, code);
    if (!outcome)
        return; // nothing to read, or the same code again at once
    if (feedback_) {
        feedback_->hideSnack();
        feedback_->outcome(outcome->message, outcome->ok);
    }
    if (outcome->openOrderId)
        Q_EMIT openOrder(int(*outcome->openOrderId));
}
