// The repository's search normalisation; its reads and writes live in
// repository_orders.cpp, repository_customers.cpp, repository_catalogue.cpp and
// repository_reports.cpp.

#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

QString likeText(const QString &s)
{
    QString escaped = searchFold(s);
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString digits(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // Extended digits too: Persian and Urdu keyboards type those.
        const QChar d = westernDigit(c, true);
        if (isAsciiDigit(d))
            out += d;
    }
    return out;
}

QString mobileDigits(const QString &typed)
{
    const QString d = digits(typed);
    if (d.size() < 9)
        return QString();
    const QString nine = d.right(9);
    const QStringView prefix = QStringView(d).left(d.size() - 9);
    static const QStringList prefixes = {QString(),
                                         QStringLiteral("0"),
                                         QStringLiteral("966"),
                                         QStringLiteral("9660"),
                                         QStringLiteral("00966"),
                                         QStringLiteral("009660")};
    if (!prefixes.contains(prefix) || !nine.startsWith(QLatin1Char('5')))
        return QString();
    return nine;
}

QString phoneLike(const QString &s)
{
    QString d = digits(s);
    // Stored phones carry neither the country code nor the trunk 0.
    if (d.startsWith(QLatin1String("966")))
        d.remove(0, 3);
    if (d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    // Three digits or fewer would match almost every customer.
    if (d.size() <= 3)
        return QString();
    return QLatin1Char('%') + d + QLatin1Char('%');
}

Repository::Repository(Engine &engine) : engine_(engine), db_(engine.db()) {}
