#include "vocabulary/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

QString orderedJsonText(const OrderedJson &fields)
{
    // Each key and value is written by Qt's own writer (as a one-element array,
    // brackets dropped), so escaping is never ours to get wrong.
    auto piece = [](const QJsonValue &v) {
        const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    QByteArray out = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        out += piece(fields[i].first) + ':' + piece(fields[i].second);
    }
    out += '}';
    return QString::fromUtf8(out);
}
