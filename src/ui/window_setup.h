#pragma once
// What the application and the developer tools share to bring up the window:
// application identity, Arabic locale and right-to-left layout, the Cairo font,
// the Material style, and the QML engine with the services published to it.

#include <QString>

class AppState;
class Feedback;
class QGuiApplication;
class QQmlApplicationEngine;
class StartupController;

// Identity, locale, direction, font and style. Call once, before any window.
void configureApplication();

// Publishes the start-up controller and loads the main window; false when the
// window could not be created.
bool loadMainWindow(QQmlApplicationEngine &qml, StartupController &startup);

// Publishes the application state as the QML singleton Lumara.Services/App. Called
// once the database is open, before the root screen is shown; the state must
// outlive the QML engine.
void publishAppState(AppState &state);

// Publishes the window-wide feedback (snack, confirm, waiting overlay) as
// Lumara.Services/Feedback, next to the state; it must outlive the QML engine.
void publishFeedback(Feedback &feedback);
