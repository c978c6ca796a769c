// The application state reaches QML as Lumara.Services/App even though it is
// published after the window loaded (the database opens behind the splash), and
// bindings that touch App.revision follow every notification.
#include "support/app_fixture.h"
#include "window_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

class TestAppPublish : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bindingsFollowTheRevision()
    {
        AppFixture app;
        QQmlEngine qml;
        // Something from the services import is in use before the state exists.
        QQmlComponent early(&qml);
        early.setData("import QtQml\nQtObject {}", QUrl());
        std::unique_ptr<QObject> before(early.create());
        QVERIFY2(before, qPrintable(early.errorString()));

        app.engine().setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة النور"));
        publishAppState(app.state);
        QQmlComponent page(&qml);
        page.setData("import QtQml\nimport Lumara.Services\n"
                     "QtObject { property int seen: App.revision\n"
                     "           property string name: { App.revision; return App.laundryName } }",
                     QUrl());
        std::unique_ptr<QObject> object(page.create());
        QVERIFY2(object, qPrintable(page.errorString()));
        QCOMPARE(object->property("seen").toInt(), 0);
        QCOMPARE(object->property("name").toString(), QStringLiteral("مغسلة النور"));

        app.engine().setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة الندى"));
        QVERIFY(!app.state.run([] {}));
        QCOMPARE(object->property("seen").toInt(), 1);
        QCOMPARE(object->property("name").toString(), QStringLiteral("مغسلة الندى"));
    }
};

QTEST_GUILESS_MAIN(TestAppPublish)
#include "test_app_publish.moc"
