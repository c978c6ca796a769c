#pragma once
// What the application and the developer tools share to bring up the window:
// application identity, Arabic locale and right-to-left layout, the Cairo font,
// the Material style, and the QML engine with the services published to it.

#include <QString>

#include <functional>

class AppState;
class Feedback;
class QGuiApplication;
class QQmlApplicationEngine;
class QQuickWindow;
class StartupController;

// Identity, locale, direction, font and style. Call once, before any window.
void configureApplication();

// Publishes the start-up controller (the singleton Startup of the module Lumara)
// and loads the main window; false when the window could not be created.
bool loadMainWindow(QQmlApplicationEngine &qml, StartupController &startup);

// Publishes the application state as the singleton App. Called once the database
// is open, before the root screen first uses it; the state must outlive the QML
// engine, which never owns it.
void publishAppState(AppState &state);

// Publishes the window-wide feedback (snack, confirm, waiting overlay) as the
// singleton Feedback, next to the state; it must outlive the QML engine.
void publishFeedback(Feedback &feedback);

// The whole application, as main() runs it: the books open off the counter's
// thread (the shop's key proved, not yet the whole file; the home page's first
// reads made) while the window's QML loads; books open by then go straight in
// and the first frame is the root screen, otherwise the splash is drawn until
// they are (an upgrade, a restore), then the root screen or the start-up error. Once the root screen
// is drawn the whole file is checked off the counter's thread; only when it reads
// do the background tick and the state's housekeeping start, and when it does not
// the window goes to the start-up error page with the restore offered, and
// nothing more is written. Returns the exit code. `onRootShown` is for the
// start-up benchmark: it is called with the window right after the root screen
// replaced the splash. `startAgain` starts the program anew after it closed for
// a restore (a new process; tests record the request instead).
int runCashier(int &argc, char **argv, const std::function<void(QQuickWindow &)> &onRootShown = {},
               const std::function<void()> &startAgain = {});
