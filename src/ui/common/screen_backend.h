#pragma once
// What every screen's C++ backend shares. The page creates the backend and sets
// its `state` to App; from then on refresh() reads everything the screen shows
// into members (properties that notify with `changed`, list models) once when the
// state is set and again on every notification of the state, so QML binds to
// properties and never calls into C++ inside a binding.
//
// Only what is on screen reads at once. The backend follows the visibility of the
// QML object it is declared in (its nearest parent with a `visible` property: the
// page's item, a dialog's content): while that is hidden (a destination not
// chosen, a page under a pushed one, a closed dialog) a notification only marks
// the backend stale, and it reads once when shown again. A write then costs the
// reads of the screen in view, however many pages are alive.
//
// Every read and every write from QML passes one guard: a business or database
// failure is logged and becomes an empty result or the Arabic text of the state's
// run(), never an exception through the QML engine, which would end the process.

#include "app/app_state.h"
#include "domain/owner_pin.h"

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <type_traits>

class ScreenBackend : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // The form's single flight (see submit()): a write is running, and whether the
    // form takes a submission now. QML binds its submitting buttons' `enabled` to
    // canSubmit; the refusal itself happens here, whatever reaches the backend.
    Q_PROPERTY(bool submitting READ submitting NOTIFY submitStateChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY submitStateChanged)

public:
    using QObject::QObject;

    AppState *state() const { return state_; }
    void setState(AppState *state);

    // Whether the object the backend is declared in is visible; true without one
    // (a backend made in C++).
    bool shown() const;

    bool submitting() const { return flight_ == Flight::Writing; }
    bool canSubmit() const { return flight_ == Flight::Open; }

    // What the owner's PIN dialog says before a guarded step of this screen, for
    // Feedback.withOwner: "" when the step may go ahead now. By name for the steps
    // that need no figures: "undo_ready", "catalogue", "settings", "backup",
    // "delete_customer", "audit", "reports".
    Q_INVOKABLE QString ownerReasonFor(const QString &guard);

    // A new intent: the form takes one submission again. A dialog's begin() calls
    // it; a dialog without a begin() of its own calls it when it opens. Nothing
    // while a submission runs: that one decides whether the form is done.
    Q_INVOKABLE void openForm();

Q_SIGNALS:
    void stateChanged();
    // After every refresh: the backend's properties are read again.
    void changed();
    // A write from the screen failed; the page shows `message` (a snack).
    void failed(const QString &message);
    void submitStateChanged();

protected:
    void classBegin() override {}
    // Finds the object whose visibility the backend follows.
    void componentComplete() override;

    // Reads what the screen shows; only called with a state. Each read goes
    // through guard(), so one failed read leaves the others shown.
    virtual void refresh() {}

    // The value of `read`, or `fallback` when it fails with a business or
    // database failure (logged: "sqlite error: ..." for the database).
    template <typename Read, typename T = std::decay_t<std::invoke_result_t<Read &>>>
    T guard(Read &&read, std::type_identity_t<T> fallback = {}) const
    {
        try {
            return read();
        } catch (const DomainError &e) {
            readFailed(e);
        } catch (const DbError &e) {
            AppState::databaseFailureText(e);
        }
        return fallback;
    }

    // ownerReasonFor with the guard and, for a discount, its figures.
    QString ownerReason(OwnerGuard guard, qint64 amount = 0, qint64 of = 0);

    // Reads again now, when an input of the screen's own (a search, an id) changed
    // (once shown, when hidden); nothing without a state (setting it reads).
    void reread();

    // A write through the state's run(): nothing on success, otherwise its Arabic
    // text, also shown (showFailure).
    std::optional<QString> write(const std::function<void()> &action);

    // A write that gives a value: the value on success (the state notified), nothing
    // when refused or failed, its Arabic text shown (showFailure).
    template <typename Action>
    auto writeValue(Action &&action) -> std::optional<std::invoke_result_t<Action &>>
    {
        if (!state_)
            return std::nullopt;
        return state_->runValue(std::forward<Action>(action), [this](const QString &text) { showFailure(text); });
    }

    // Where the Arabic text of a failed write goes: the page's snack (`failed`)
    // here; a dialog's form shows it in its error line instead.
    virtual void showFailure(const QString &message) { Q_EMIT failed(message); }
    // The form took a new intent (openForm) or its submission succeeded.
    virtual void formOpened() {}
    virtual void formDone() {}

    // A write that no other screen shows (a remembered choice, a mark): stored
    // without notifying the state, so no live page reads again for it (a
    // notification costs every live page a read: 67 ms on a 100 000-order shop).
    // False, with `failed`, when it could not be stored.
    bool writeQuietly(const std::function<void()> &action);

    // One write per intent, however fast the clerk clicks or presses Enter (a
    // button of a closing dialog still takes clicks while it fades): `attempt` runs
    // only while the form is open; while it runs the form takes nothing, and once
    // it succeeds (returns true) the form is done until openForm(). A failed
    // attempt leaves the form open for the corrected input. False when refused.
    bool submit(const std::function<bool()> &attempt);
    // The same for a write that finishes later (a future): startSubmit() is false
    // when the form takes nothing now, else the form is writing until
    // finishSubmit(succeeded).
    bool startSubmit();
    void finishSubmit(bool succeeded);

private Q_SLOTS:
    void viewVisibilityChanged();

private:
    enum class Flight { Open, Writing, Done };
    void setFlight(Flight flight);
    static void readFailed(const DomainError &e);
    void stateNotified();

    QPointer<AppState> state_;
    QMetaObject::Connection notifications_;
    // The object whose `visible` property says whether the screen is shown.
    QPointer<QObject> view_;
    QMetaProperty visible_;
    // A notification came while hidden: read when shown.
    bool stale_ = false;
    Flight flight_ = Flight::Open;
};
