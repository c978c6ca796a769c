#pragma once
// Finding items of a running window by objectName, and driving it as a clerk
// does: mouse taps and typed characters. Delegates made by a Repeater or a Loader
// are reached only along the item tree, not among QObject children, so the search
// walks childItems().

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// A named object under `root` (a window, a page or a dialog): among its QObject
// children first, which holds popups and their contents, then along its item
// tree, which holds the delegates of Repeaters and Loaders.
template <typename T = QObject>
T *findNamed(QObject *root, const QString &name)
{
    if (T *found = root->findChild<T *>(name))
        return found;
    // A window's whole tree, the overlay of popups included (an ApplicationWindow's
    // "contentItem" property leaves that out); a dialog's content item.
    QQuickItem *item = nullptr;
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        item = window->contentItem();
    else if (!(item = qobject_cast<QQuickItem *>(root)))
        item = root->property("contentItem").value<QQuickItem *>();
    return item ? qobject_cast<T *>(findItem(item, name)) : nullptr;
}

// Waits until the window has drawn a frame: layouts are polished then, so an
// item's place is where the clerk sees it. False when no frame came.
inline bool waitForFrame(QQuickWindow *window)
{
    bool drawn = false;
    const QMetaObject::Connection c =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&drawn] { drawn = true; });
    window->update();
    const bool ok = QTest::qWaitFor([&drawn] { return drawn; });
    QObject::disconnect(c);
    return ok;
}

// A mouse tap at the middle of the item.
inline void tapItem(QQuickWindow *window, const QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// A hurried clerk's two clicks on the item: two taps `gapMs` apart (events
// handled in between, so a dialog closing after the first is still fading when
// the second lands), or with `gapMs` 0 a double click.
inline void clickTwice(QQuickWindow *window, const QQuickItem *item, int gapMs)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    if (gapMs <= 0) {
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(gapMs);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

// Focuses the item and types `text` character by character, Arabic included.
inline void typeInto(QQuickWindow *window, QQuickItem *item, const QString &text)
{
    item->forceActiveFocus();
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
