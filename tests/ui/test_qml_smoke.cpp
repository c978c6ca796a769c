// Loads every QML file of the module, and the whole window through each root
// screen, and fails on any QML warning or error.
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "storage/schema.h"
#include "support/app_fixture.h"
#include "support/log_watch.h"
#include "shell/run_cashier.h"

#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestQmlSmoke : public QObject {
    Q_OBJECT

    AppFixture app;
    Feedback feedback;
    StartupController startup;
    // Every warning and error of the whole run; each test starts it empty.
    std::optional<LogWatch> log;
    // Singletons published by instance belong to one engine: every load here uses it.
    std::unique_ptr<QQmlApplicationEngine> qml;

private Q_SLOTS:
    void initTestCase()
    {
        configureApplication();
        log.emplace();
        qml = std::make_unique<QQmlApplicationEngine>();
    }
    void cleanupTestCase()
    {
        qml.reset();
        log.reset();
    }
    void init() { log->clear(); }

    void wholeWindowThroughEveryRoot()
    {
        QVERIFY(loadMainWindow(*qml, startup));
        auto *window = qobject_cast<QQuickWindow *>(qml->rootObjects().constFirst());
        QTest::qWait(50);
        publishAppState(app.state);
        publishFeedback(feedback);
        startup.setReady();
        QTest::qWait(50);
        app.markSetUp();
        app.state.notify();
        for (int width : {1280, 1000, 800}) {
            window->resize(width, 800);
            QTest::qWait(30);
        }
        feedback.snack(QStringLiteral("رسالة"));
        QFuture<bool> answer = feedback.ask(QStringLiteral("سؤال"), QStringLiteral("نعم"));
        QTest::qWait(30);
        feedback.answer(false);
        QTest::qWait(30);
        QVERIFY2(log->lines().isEmpty(), qPrintable(log->text()));
    }

    void everyFileLoadsAlone_data()
    {
        QTest::addColumn<QString>("url");
        QDirIterator files(QStringLiteral(":/Lumara"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QStringLiteral("/Main.qml")) || path.endsWith(QStringLiteral("/Theme.qml")))
                continue; // the window itself above; the singleton by use
            QTest::newRow(qPrintable(path)) << QStringLiteral("qrc") + path;
            ++count;
        }
        QVERIFY(count >= 20);
    }
    void everyFileLoadsAlone()
    {
        QFETCH(QString, url);
        QQmlComponent host(qml.get());
        host.setData(("import QtQuick\nimport QtQuick.Controls\n"
                      "ApplicationWindow { width: 900; height: 700; visible: true\n"
                      "  Loader { anchors.fill: parent; source: \"" + url + "\" } }")
                         .toUtf8(),
                     QUrl());
        std::unique_ptr<QObject> window(host.create());
        QVERIFY2(window, qPrintable(host.errorString()));
        QTest::qWait(30);
        QVERIFY2(log->lines().isEmpty(), qPrintable(log->text()));
    }

    // The backup's folder picker and the restore's file picker open: their Qt Quick
    // implementations need modules of their own (Qt.labs.folderlistmodel), which a
    // machine without them only reports when a picker is opened.
    void pickersOpen_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("folder") << "FolderDialog";
        QTest::newRow("file") << "FileDialog";
    }
    void pickersOpen()
    {
        QFETCH(QString, type);
        QQmlComponent host(qml.get());
        host.setData(("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Dialogs\n"
                      "ApplicationWindow { width: 900; height: 700; visible: true\n"
                      "  property alias picker: picker\n  " + type + " { id: picker } }")
                         .toUtf8(),
                     QUrl());
        std::unique_ptr<QObject> window(host.create());
        QVERIFY2(window, qPrintable(host.errorString()));
        auto *picker = window->property("picker").value<QObject *>();
        QVERIFY(picker);
        QMetaObject::invokeMethod(picker, "open");
        QTRY_VERIFY2(picker->property("visible").toBool() || !log->lines().isEmpty(), qPrintable(log->text()));
        QTest::qWait(100);
        QVERIFY2(log->lines().isEmpty(), qPrintable(log->text()));
        QVERIFY(picker->property("visible").toBool());
        QMetaObject::invokeMethod(picker, "close");
    }
};

QTEST_MAIN(TestQmlSmoke)
#include "test_qml_smoke.moc"
