#pragma once
// The application's window over a test's state, driven as a clerk drives it:
// loaded as the application loads it (main_window.h), its parts found by
// objectName, tapped where they are drawn and typed into character by
// character. The checking helpers are void and fail the running test through
// QVERIFY, as Qt's own helpers do. Header-only, for the tests that link the ui.

#include "support/main_window.h"
#include "support/quick_items.h"

#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QTest>

#include <algorithm>

// A text as the clerk reads it, without the marks that keep numbers and Latin
// runs in their written order.
inline QString plain(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

class WindowFixture {
public:
    Feedback feedback;
    StartupController startup;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow *window = nullptr;

    // Loads and shows the window over `state`; false when it did not load or show.
    bool open(AppState &state, QSize size = QSize(1280, 800))
    {
        window = openMainWindow(qml, startup, state, feedback, size);
        return window != nullptr;
    }
    // The window and its QML engine gone (before the state they show goes).
    void close()
    {
        qml.reset();
        window = nullptr;
    }

    // A named object in the window, or under `under` (a page, a dialog): popups
    // and their contents among QObject children, delegates along the item tree.
    template <typename T = QObject>
    T *find(const QString &name, QObject *under = nullptr) const
    {
        return findNamed<T>(under ? under : static_cast<QObject *>(window), name);
    }

    // Every item of that name under `root`, hidden ones too, in tree order.
    static QList<QQuickItem *> allItems(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> out;
        collect(root, name, false, out);
        return out;
    }
    // The shown items of that name under `root`, top to bottom (a list's removed
    // delegates linger a while, hidden).
    static QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> out;
        collect(root, name, true, out);
        std::stable_sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }
    // The `name` property of each shown row, top to bottom.
    static QStringList rowNames(QQuickItem *root, const QString &rowName)
    {
        QStringList out;
        for (QQuickItem *row : shownItems(root, rowName))
            out << row->property("name").toString();
        return out;
    }
    // The shown row whose `name` property is `name`.
    static QQuickItem *rowNamed(QQuickItem *root, const QString &rowName, const QString &name)
    {
        for (QQuickItem *row : shownItems(root, rowName))
            if (row->property("name").toString() == name)
                return row;
        return nullptr;
    }
    // The text of a named item under `root`, as read; "<missing name>" without one.
    QString textOf(QObject *root, const QString &name) const
    {
        QObject *item = find<QObject>(name, root);
        return item ? plain(item->property("text").toString()) : QStringLiteral("<missing %1>").arg(name);
    }

    QObject *navigation() const { return find<QObject>(QStringLiteral("navigation")); }
    // Chooses a destination and gives its page once it shows; null (the test
    // failed) when it does not.
    QQuickItem *showPage(int destination)
    {
        QQuickItem *shown = nullptr;
        [&] {
            QObject *nav = nullptr;
            QTRY_VERIFY(nav = navigation());
            nav->setProperty("currentIndex", destination);
            QTRY_VERIFY((shown = find<QQuickItem>(QStringLiteral("page_%1").arg(destination))) && shown->isVisible());
        }();
        return shown;
    }
    // The named dialog once it has opened; null (the test failed) when it does not.
    QObject *openedDialog(const QString &name)
    {
        QObject *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = find<QObject>(name)) && dialog->property("opened").toBool()); }();
        return dialog;
    }

    // A button's click without the mouse, for a button the test need not see.
    static void click(QObject *button) { QVERIFY(button && QMetaObject::invokeMethod(button, "clicked")); }

    // A mouse tap at the middle of the item, once it can take one (shown, laid
    // out, enabled) and a frame has drawn it where the clerk sees it.
    void tap(QObject *object)
    {
        auto *item = qobject_cast<QQuickItem *>(object);
        QVERIFY2(item, "nothing to tap");
        QTRY_VERIFY2(tappable(item), qPrintable(item->objectName()));
        QVERIFY(waitForFrame(window));
        tapItem(window, item);
    }
    void tap(const QString &name, QObject *under = nullptr)
    {
        QQuickItem *item = nullptr;
        QTRY_VERIFY2((item = find<QQuickItem>(name, under)) && tappable(item), qPrintable(name));
        tap(item);
    }

    // A field's text input: a FormField's `input`, or the field itself.
    static QQuickItem *input(QObject *field)
    {
        if (!field)
            return nullptr;
        if (auto *inner = field->property("input").value<QQuickItem *>())
            return inner;
        return qobject_cast<QQuickItem *>(field);
    }
    // Types into the field, after what it holds.
    void type(QObject *field, const QString &text)
    {
        QQuickItem *target = input(field);
        QVERIFY2(target, "no field to type into");
        typeInto(window, target, text);
    }
    // Replaces the field's text by typing, as the clerk does.
    void retype(QObject *field, const QString &text)
    {
        QQuickItem *target = input(field);
        QVERIFY2(target, "no field to type into");
        target->setProperty("text", QString());
        typeInto(window, target, text);
        QCOMPARE(target->property("text").toString(), text);
    }

    // The window at a new size, once it has taken it.
    void resize(int width, int height)
    {
        window->resize(width, height);
        QTRY_COMPARE(window->size(), QSize(width, height));
        QVERIFY(waitForFrame(window));
    }

    // An order's page pushed above the frame, once its arrival has ended; null
    // when it did not come.
    QQuickItem *openOrderPage(qint64 id)
    {
        QMetaObject::invokeMethod(find<QObject>(QStringLiteral("shell")), "openOrder", Q_ARG(QVariant, QVariant(int(id))));
        QQuickItem *page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            page = findItem(window->contentItem(), QStringLiteral("orderDetail"));
            return page && page->property("orderId").toLongLong() == id && page->isVisible() &&
                   !page->parentItem()->property("busy").toBool();
        });
        return shown && waitForFrame(window) ? page : nullptr;
    }

    // Answers the confirmation dialog that is open.
    void answer(bool yes)
    {
        QObject *dialog = openedDialog(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        tap(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"), dialog);
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

private:
    static bool tappable(const QQuickItem *item)
    {
        return item->isVisible() && item->isEnabled() && item->width() > 0 && item->height() > 0;
    }
    static void collect(QQuickItem *root, const QString &name, bool shownOnly, QList<QQuickItem *> &out)
    {
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name && (!shownOnly || child->isVisible()))
                out << child;
            collect(child, name, shownOnly, out);
        }
    }
};
