#include "shell/run_cashier.h"

#include "app/app_state.h"
#include "app/backup_service.h"
#include "app/off_thread.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "common/feedback.h"
#include "home/home_screen.h"
#include "platform/log.h"
#include "printing/fonts.h"
#include "common/services.h"
#include "shell/startup_controller.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// The shop's books as the start-up chain opens them, off the counter's thread.
struct OpenedBooks {
    std::shared_ptr<AppState> state;
    QString database;
    QString key;
    // Empty when the books opened.
    QString error;
    // The key was had but the file would not open: a backup can take its place.
    bool restorable = false;
};

// Opens the books (the key proved, a prepared restore put in place, an older
// layout upgraded), makes the state around them and reads what the home page
// reads first, so that its pages are already decrypted when the window asks;
// the state is then handed to `home`, the window's thread. Safe to run on any
// thread: nothing here touches the window.
OpenedBooks openBooks(QThread *home)
{
    OpenedBooks books;
    try {
        const DataFiles files(ensureDataFolder());
        books.database = files.database;
        const auto protector = platform::systemKeyProtector();
        RestoreOutcome restored;
        auto state = std::make_shared<AppState>(
            openShopDatabase(files, *protector, wallClock(), &books.key, &restored, FileCheck::KeyOnly),
            QCoreApplication::applicationVersion());
        state->setDatabaseFile(files.database, books.key);
        state->setRestoreOutcome(restored);
        HomeScreen::readAhead(*state);
        state->moveToThread(home);
        // Handed over only whole: a failure above leaves no state beside the error.
        books.state = std::move(state);
    } catch (const ShopFileUnreadable &e) {
        books.error = QString::fromUtf8(e.what());
        books.restorable = true;
    } catch (const std::exception &e) {
        books.error = QString::fromUtf8(e.what());
    } catch (...) {
        books.error = QStringLiteral("unknown failure");
    }
    return books;
}

} // namespace

void configureApplication()
{
    QGuiApplication::setOrganizationName(QStringLiteral("Lumara"));
    QGuiApplication::setApplicationName(QStringLiteral("LumaraLaundry"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LAUNDRY_APP_VERSION));
    QLocale::setDefault(QLocale(QStringLiteral("ar")));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    try {
        QGuiApplication::setFont(QFont(ensureCairoFont()));
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QString::fromUtf8(e.what());
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

bool loadMainWindow(QQmlApplicationEngine &qml, StartupController &startup)
{
    StartupService::published = &startup;
    qml.addImportPath(QStringLiteral("qrc:/"));
    qml.load(QUrl(QStringLiteral("qrc:/Lumara/shell/Main.qml")));
    return !qml.rootObjects().isEmpty();
}

void publishAppState(AppState &state)
{
    AppService::published = &state;
}

void publishFeedback(Feedback &feedback)
{
    FeedbackService::published = &feedback;
}

int runCashier(int &argc, char **argv, const std::function<void(QQuickWindow &)> &onRootShown,
               const std::function<void()> &startAgain)
{
    // Widgets for the system print dialog.
    QApplication app(argc, argv);
    configureApplication();
    // One copy per data folder: a second start shows the running window and ends.
    // (Without a data folder the start-up chain says why.)
    std::unique_ptr<SingleInstance> instance;
    try {
        instance = std::make_unique<SingleInstance>(ensureDataFolder());
    } catch (const std::exception &) {
    }
    if (instance && !instance->claim()) {
        if (instance->askRunningToShow() == SingleInstance::Answer::Shown)
            return 0;
        // Closing (a last backup being written), or not answering: wait for it to end.
        if (!instance->claim(int(BackupService::kWriteLimitMs))) {
            qCWarning(lcApp) << "another copy holds the data folder and does not end";
            return 1;
        }
    }
    // The books open while the window's QML loads (once the data folder is ours),
    // into `opened`, which the window empties when it takes them: the state then
    // has one owner and closes with the window.
    const auto opened = std::make_shared<OpenedBooks>();
    auto open = [&app, opened] { return offThread([home = app.thread(), opened] { *opened = openBooks(home); }); };
    QFuture<void> opening = open();
    bool relaunch = false;
    int rc = 0;
    {
        StartupController startup;
        // Declared before the QML engine so that it outlives everything QML holds.
        std::shared_ptr<AppState> state;
        Feedback feedback;
        QQmlApplicationEngine qml;
        if (!loadMainWindow(qml, startup)) {
            opening.waitForFinished();
            return 1;
        }
        auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());
        if (instance && window)
            QObject::connect(instance.get(), &SingleInstance::showRequested, window, [window] {
                window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
                window->show();
                window->raise();
                window->requestActivate();
            });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &startup, [&] {
            if (instance)
                instance->setClosing();
            if (state)
                state->dispose();
        });

        // The opened books become the window's state (or the start-up error).
        auto adopt = [&](OpenedBooks books) {
            if (!books.state) {
                startup.setFailed(books.error);
                // The key was had: a backup can take the file's place.
                if (books.restorable)
                    startup.setRestorable(books.database, books.key);
                return;
            }
            state = std::move(books.state);
            // A prepared restore is put in place by the next start.
            QObject::connect(state.get(), &AppState::restartRequested, &app, [&] {
                relaunch = true;
                QCoreApplication::quit();
            });
            publishAppState(*state);
            publishFeedback(feedback);
            startup.setReady();
            const QString database = books.database;
            const QString key = books.key;
            // What can wait until the root screen is drawn: the check of the whole file
            // (on a connection of its own, off this thread), then, when it reads, the
            // background tick with its version stamp and network requests and the
            // expiry of lots that came due since the last run (the home page's figures
            // leave them out anyway). A damaged file goes to the error page instead,
            // with the restore offered, before any of them writes.
            // The audit trail is read on the same connection-of-its-own once the
            // file reads whole; a broken chain is shown, and the shop works on.
            struct FileChecks {
                std::optional<QString> damage;
                std::optional<AuditBreak> auditBreak;
            };
            auto afterFirstFrame = [&, database, key] {
                offThread([database, key] {
                    FileChecks checks{wholeFileDamage(database, key), std::nullopt};
                    if (!checks.damage) {
                        try {
                            checks.auditBreak = auditTrailBreak(database, key);
                        } catch (const DbError &e) {
                            checks.damage = e.message();
                        }
                    }
                    return checks;
                })
                    .then(&startup, [&, database, key](const FileChecks &checks) {
                        const std::optional<QString> &damage = checks.damage;
                        if (!damage) {
                            if (checks.auditBreak) {
                                qCWarning(lcStorage).noquote()
                                    << "audit trail broken at entry" << checks.auditBreak->entryId;
                                state->setAuditBreak(*checks.auditBreak);
                            }
                            state->startBackground();
                            state->housekeeping();
                            return;
                        }
                        qCWarning(lcStorage).noquote() << *damage;
                        state->dispose();
                        startup.setFailed(*damage);
                        startup.setRestorable(database, key);
                    });
            };
            if (window)
                QObject::connect(window, &QQuickWindow::frameSwapped, &startup,
                                 [&, afterFirstFrame] { QTimer::singleShot(0, &startup, afterFirstFrame); },
                                 Qt::SingleShotConnection);
            else
                QTimer::singleShot(0, &startup, afterFirstFrame);
            if (onRootShown && window)
                onRootShown(*window);
        };
        // Books opened by the time the window is loaded go straight in, and the first
        // frame is the root screen; otherwise (an upgrade, a restore, a slow disk)
        // the splash is drawn and they go in when they are ready.
        auto adoptWhenOpen = [&] {
            if (opening.isFinished())
                adopt(std::exchange(*opened, {}));
            else
                opening.then(&startup, [&] { adopt(std::exchange(*opened, {})); });
        };

        QObject::connect(&startup, &StartupController::startRequested, &startup, [&] {
            // The QML engine keeps the first state it was given as its singleton:
            // once a state was made (and published), starting again is a new process.
            if (!state) {
                opening = open();
                return adoptWhenOpen();
            }
            relaunch = true;
            QCoreApplication::quit();
        });
        adoptWhenOpen();

        rc = app.exec();
        // The window is closed: what was sold since the last backup goes into one
        // now (not when restarting onto a restore, which sets the books aside).
        // Nor on a file the check after the first frame found damaged (the error page).
        if (state && !relaunch && startup.phase() == StartupController::Ready)
            state->backups().backUpBeforeClose();
    } // the window and the state are gone here: the database is closed
    // Background copies still running hold a connection of their own; books still
    // opening when the window closed are closed here.
    QThreadPool::globalInstance()->waitForDone();
    *opened = {};
    waitForBackupWrites(int(BackupService::kWriteLimitMs));
    // The new copy must find the data folder free.
    instance.reset();
    if (relaunch && startAgain)
        startAgain();
    else if (relaunch)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    return rc;
}
