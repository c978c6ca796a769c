#pragma once
// Finding items of a running window by objectName. Delegates made by a Repeater
// or a Loader are reached only along the item tree, not among QObject children,
// so the search walks childItems().

#include <QQuickItem>
#include <QString>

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
