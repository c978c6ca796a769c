#include "about/about_screen.h"

#include "about/about.h"
#include "platform/desktop.h"

#include <QRegularExpression>

QList<LegalLine> legalLines(const QString &text)
{
    static const QRegularExpression heading(QStringLiteral("^[0-9]+\\)"));
    QList<LegalLine> out;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString kind = line.trimmed().isEmpty() ? QStringLiteral("gap")
                             : i == 0                 ? QStringLiteral("title")
                             : heading.match(line).hasMatch() ? QStringLiteral("heading")
                                                              : QStringLiteral("body");
        out.append({kind, line});
    }
    return out;
}

QString legalLineHtml(const LegalLine &line)
{
    // Spaces kept as written: the lines are shown without trimming.
    QString style = QStringLiteral("white-space:pre-wrap");
    const auto height = [](int points, double times) { return QString::number(points * 4.0 / 3.0 * times, 'f', 2); };
    if (line.kind == QLatin1String("heading"))
        style += QStringLiteral("; line-height:%1px; -qt-line-height-type:fixed").arg(height(kLegalHeadingPoints, 1.6));
    else if (line.kind == QLatin1String("body"))
        style += QStringLiteral("; line-height:%1px; -qt-line-height-type:fixed").arg(height(kLegalBodyPoints, 1.7));
    return QStringLiteral("<div style=\"") + style + QStringLiteral("\">") + line.text.toHtmlEscaped()
           + QStringLiteral("</div>");
}

QList<ContactChannel> contactChannels(const About &about)
{
    QList<ContactChannel> out;
    if (!about.whatsapp.isEmpty())
        out.append({QStringLiteral("whatsapp"), QStringLiteral("واتساب"), QStringLiteral("+") + about.whatsapp,
                    AboutScreen::kWhatsappChat + about.whatsapp});
    if (!about.phone.isEmpty())
        out.append({QStringLiteral("phone"), QStringLiteral("اتصال"), about.phone, QStringLiteral("tel:") + about.phone});
    if (!about.email.isEmpty())
        out.append({QStringLiteral("email"), QStringLiteral("البريد الإلكتروني"), about.email,
                    QStringLiteral("mailto:") + about.email});
    if (!about.website.isEmpty())
        out.append({QStringLiteral("website"), QStringLiteral("الموقع"), about.website,
                    about.website.startsWith(QLatin1String("http")) ? about.website
                                                                   : QStringLiteral("https://") + about.website});
    return out;
}

bool openableLink(const QString &link)
{
    for (const char *scheme : {"tel:", "mailto:", "https://", "http://"})
        if (link.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return link.size() > qsizetype(qstrlen(scheme));
    return false;
}

void AboutScreen::refresh()
{
    const About about = state()->about();
    company_ = about.company.isEmpty() ? QStringLiteral("فريق الدعم") : about.company;
    companySet_ = about.company;
    hours_ = about.hours;
    appName_ = about.appName.isEmpty() ? QStringLiteral("لومارا للمغاسل") : about.appName;
    static const QHash<QString, QString> icons = {{QStringLiteral("whatsapp"), QStringLiteral("chat")},
                                                  {QStringLiteral("phone"), QStringLiteral("phone")},
                                                  {QStringLiteral("email"), QStringLiteral("mail")},
                                                  {QStringLiteral("website"), QStringLiteral("language")}};
    QList<RecordListModel::Row> rows;
    for (const ContactChannel &c : contactChannels(about))
        // Written left to right, a leading "+" included (it showed after the digits).
        rows.append({c.key, c.label, QString(QChar(0x200E)) + c.text, c.link, icons.value(c.key)});
    channels_.replace(rows);
    auto lines = [&](const QString &text) {
        QList<RecordListModel::Row> out;
        const QList<LegalLine> laid = legalLines(about.fill(text));
        for (qsizetype i = 0; i < laid.size(); ++i)
            out.append({qint64(i), laid.at(i).kind, laid.at(i).text, legalLineHtml(laid.at(i))});
        return out;
    };
    privacy_.replace(lines(about.privacy));
    terms_.replace(lines(about.terms));
}

QString AboutScreen::versionText() const
{
    return state() ? QStringLiteral("الإصدار ") + state()->version() : QString();
}

QString AboutScreen::copyright() const
{
    return companySet_.isEmpty() ? QString() : QStringLiteral("© ") + companySet_;
}

void AboutScreen::open(const QString &link)
{
    if (!state())
        return;
    bool opened = false;
    if (openableLink(link)) {
        try {
            opened = state()->desktop().openUrl(link.toStdString());
        } catch (const std::exception &) {
            opened = false;
        }
    }
    if (!opened)
        Q_EMIT failed(QStringLiteral("تعذّر فتح الرابط"));
}
