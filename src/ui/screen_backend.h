#pragma once
// What every screen's C++ backend shares. The page creates the backend and sets
// its `state` to App; from then on refresh() reads everything the screen shows
// into members (properties that notify with `changed`, list models) once when the
// state is set and again on every notification of the state, so QML binds to
// properties and never calls into C++ inside a binding.
//
// Every read and every write from QML passes one guard: a business or database
// failure is logged and becomes an empty result or the Arabic text of the state's
// run(), never an exception through the QML engine, which would end the process.

#include "app/app_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <type_traits>

class ScreenBackend : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)

public:
    using QObject::QObject;

    AppState *state() const { return state_; }
    void setState(AppState *state);

Q_SIGNALS:
    void stateChanged();
    // After every refresh: the backend's properties are read again.
    void changed();
    // A write from the screen failed; the page shows `message` (a snack).
    void failed(const QString &message);

protected:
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

    // Reads again now, when an input of the screen's own (a search, an id) changed;
    // nothing without a state (setting it reads).
    void reread();

    // A write through the state's run(): nothing on success, otherwise its Arabic
    // text, also sent as `failed`.
    std::optional<QString> write(const std::function<void()> &action);

private:
    static void readFailed(const DomainError &e);
    void stateNotified();

    QPointer<AppState> state_;
    QMetaObject::Connection notifications_;
};
