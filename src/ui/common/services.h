#pragma once
// The services QML sees as singletons of the module Lumara: App (the application
// state), Feedback and Startup. They are registered when the module is compiled,
// so qmllint and the QML compiler know their properties; the objects themselves
// are made by main (runCashier) and handed over with publish() before QML first
// uses them. The engine never owns them: they outlive it.

#include "app/app_state.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace services {

// The published object for the engine's first use, kept by the program.
template <typename T>
T *handOver(T *instance)
{
    Q_ASSERT_X(instance, "services", "a service was used in QML before it was published");
    if (instance)
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

} // namespace services

struct AppService {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static inline QPointer<AppState> published;
    static AppState *create(QQmlEngine *, QJSEngine *) { return services::handOver(published.data()); }
};

struct FeedbackService {
    Q_GADGET
    QML_FOREIGN(Feedback)
    QML_NAMED_ELEMENT(Feedback)
    QML_SINGLETON

public:
    static inline QPointer<Feedback> published;
    static Feedback *create(QQmlEngine *, QJSEngine *) { return services::handOver(published.data()); }
};

struct StartupService {
    Q_GADGET
    QML_FOREIGN(StartupController)
    QML_NAMED_ELEMENT(Startup)
    QML_SINGLETON

public:
    static inline QPointer<StartupController> published;
    static StartupController *create(QQmlEngine *, QJSEngine *) { return services::handOver(published.data()); }
};
