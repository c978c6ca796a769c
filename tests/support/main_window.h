#pragma once
// The whole window of the application over a test's state, loaded as the
// application loads it: the QML engine, the published state and feedback, the
// start-up made ready, the window sized and shown. Header-only, for the window
// tests that link the ui.

#include "app/app_state.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSize>
#include <QTest>

#include <memory>

// The shown window, or null when it did not load or show.
inline QQuickWindow *openMainWindow(std::unique_ptr<QQmlApplicationEngine> &qml, StartupController &startup,
                                    AppState &state, Feedback &feedback, QSize size)
{
    qml = std::make_unique<QQmlApplicationEngine>();
    if (!loadMainWindow(*qml, startup))
        return nullptr;
    publishAppState(state);
    publishFeedback(feedback);
    startup.setReady();
    auto *window = qobject_cast<QQuickWindow *>(qml->rootObjects().constFirst());
    if (!window)
        return nullptr;
    window->resize(size);
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}
