#include "domain/service_options.h"

#include "vocabulary/json_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

const QList<SpecialGroup> &specialGroups()
{
    static const QList<SpecialGroup> groups = {
        {QStringLiteral("starch"), QStringLiteral("النشاء"),
         {{QStringLiteral("none"), QStringLiteral("بدون نشاء")},
          {QStringLiteral("light"), QStringLiteral("نشاء خفيف")},
          {QStringLiteral("heavy"), QStringLiteral("نشاء ثقيل")}}},
        {QStringLiteral("bluing"), QStringLiteral("النيلة"),
         {{QStringLiteral("none"), QStringLiteral("بدون نيلة")},
          {QStringLiteral("light"), QStringLiteral("نيلة خفيفة")},
          {QStringLiteral("heavy"), QStringLiteral("نيلة مكثفة")}}},
        {QStringLiteral("finish"), QStringLiteral("التشطيب"),
         {{QStringLiteral("hang"), QStringLiteral("تعليق")}, {QStringLiteral("fold"), QStringLiteral("تصفيط")}}},
        {QStringLiteral("shemagh"), QStringLiteral("الشماغ"),
         {{QStringLiteral("square"), QStringLiteral("مربع")},
          {QStringLiteral("square_mirzam"), QStringLiteral("مربع مرزام")},
          {QStringLiteral("inverted"), QStringLiteral("مرزام مقلوب")},
          {QStringLiteral("flipped"), QStringLiteral("مقلوب")},
          {QStringLiteral("regular"), QStringLiteral("مرزام عادي")},
          {QStringLiteral("none"), QStringLiteral("بدون مرزام")}}},
    };
    return groups;
}

namespace {

const SpecialOption *findOption(const QString &group, const QString &option)
{
    for (const SpecialGroup &g : specialGroups()) {
        if (g.code != group)
            continue;
        for (const SpecialOption &o : g.options)
            if (o.code == option)
                return &o;
    }
    return nullptr;
}

} // namespace

bool validSpecial(const SpecialOptions &special)
{
    QSet<QString> seen;
    for (const SpecialChoice &c : special) {
        if (!findOption(c.group, c.option) || seen.contains(c.group))
            return false;
        seen.insert(c.group);
    }
    return true;
}

QStringList specialLines(const SpecialOptions &special)
{
    QStringList lines;
    for (const SpecialGroup &g : specialGroups()) {
        for (const SpecialChoice &c : special) {
            if (c.group != g.code)
                continue;
            const SpecialOption *o = findOption(c.group, c.option);
            if (!o)
                continue;
            lines << (g.code == QLatin1String("shemagh") ? QStringLiteral("الشماغ: ") + o->label : o->label);
            break;
        }
    }
    return lines;
}

QString specialText(const SpecialOptions &special)
{
    return specialLines(special).join(QStringLiteral(" • "));
}

QString specialToJson(const SpecialOptions &special)
{
    if (special.isEmpty())
        return QString();
    OrderedJson fields;
    for (const SpecialChoice &c : special)
        fields.append({c.group, c.option});
    return orderedJsonText(fields);
}

SpecialOptions specialFromJson(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return {};
    SpecialOptions out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.append({it.key(), it.value().toVariant().toString()});
    return out;
}
