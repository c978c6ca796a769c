/*
 * Supplies the fonts for text layout: cairoFont asks ensureCairoFont for the family name, so the
 * first font request also registers the files with Qt. A QGuiApplication must exist by then.
 */
#include "printing/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <stdexcept>

QString ensureCairoFont()
{
    // If a weight fails to load, the exception leaves this static uninitialised, so the next call
    // runs the whole registration again.
    static const QString family = [] {
        QString name;
        for (const char *weight : {"400", "600", "700"}) {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Cairo-%1.ttf").arg(QLatin1String(weight)));
            if (id < 0)
                throw std::runtime_error(std::string("the Cairo font resource is missing (weight ") + weight + ")");
            // Each pass overwrites the name, so the last weight's family is returned.
            name = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return name;
    }();
    return family;
}

QFont cairoFont(double pointSize, bool bold)
{
    QFont font(ensureCairoFont());
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
