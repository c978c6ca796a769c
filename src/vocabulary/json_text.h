#pragma once
// JSON objects whose keys keep the order we give them (QJsonObject sorts keys,
// but stored parameters and options are written in a fixed order).

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

using OrderedJson = QList<QPair<QString, QJsonValue>>;

// Compact JSON text of the object, keys in list order.
QString orderedJsonText(const OrderedJson &fields);
