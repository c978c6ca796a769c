// The services reach QML as singletons of the module Lumara even though the state
// is published after the module is in use (the database opens behind the splash);
// a screen backend bound to App follows every notification; and the engine never
// owns the services: destroying it leaves them alive for the program.
#include "common/feedback.h"
#include "home/home_screen.h"
#include "support/app_fixture.h"
#include "shell/run_cashier.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestAppPublish : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void servicesAreThePublishedObjects()
    {
        AppFixture app;
        Feedback feedback;
        auto qml = std::make_unique<QQmlEngine>();
        qml->addImportPath(QStringLiteral("qrc:/"));
        // The module is in use before the state exists.
        QQmlComponent early(qml.get());
        early.setData("import QtQml\nimport Lumara\nQtObject { property var ink: Theme.primary }", QUrl());
        std::unique_ptr<QObject> before(early.create());
        QVERIFY2(before, qPrintable(early.errorString()));

        app.engine().setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة النور"));
        publishAppState(app.state);
        publishFeedback(feedback);
        QQmlComponent page(qml.get());
        page.setData("import QtQml\nimport Lumara\n"
                     "QtObject {\n"
                     "  property QtObject app: App\n"
                     "  property QtObject feedback: Feedback\n"
                     "  property HomeScreen board: HomeScreen { state: App }\n"
                     "  property string title: board.title\n"
                     "}",
                     QUrl());
        std::unique_ptr<QObject> object(page.create());
        QVERIFY2(object, qPrintable(page.errorString()));
        QCOMPARE(object->property("app").value<QObject *>(), &app.state);
        QCOMPARE(object->property("feedback").value<QObject *>(), &feedback);
        QCOMPARE(object->property("title").toString(), QStringLiteral("مغسلة النور"));

        QVERIFY(!app.state.run(
            [&] { app.engine().setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة الندى")); }));
        QCOMPARE(object->property("title").toString(), QStringLiteral("مغسلة الندى"));

        QPointer<AppState> state(&app.state);
        QPointer<Feedback> shared(&feedback);
        object.reset();
        before.reset();
        qml.reset();
        QVERIFY(state);
        QVERIFY(shared);
    }
};

QTEST_GUILESS_MAIN(TestAppPublish)
#include "test_app_publish.moc"
