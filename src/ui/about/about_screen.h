#pragma once
// The help and policies page: the support channels of the current About record
// (each with its link), the privacy policy and the terms laid out line by line
// from their plain text with the placeholders filled, and the application's own
// card. Links go to the platform's opener only with the schemes the page makes.

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

struct About;

// One line of a policy text: "title" (the first line), "heading" (digits then
// ")"), "gap" (empty after trimming) or "body"; the text as written.
struct LegalLine {
    QString kind;
    QString text;
};
QList<LegalLine> legalLines(const QString &text);
// The type of a policy's section headings and of its body text, in points.
inline constexpr int kLegalHeadingPoints = 15;
inline constexpr int kLegalBodyPoints = 14;
// The line as the page shows it, in the rich text a selectable text item takes:
// escaped, a heading's lines 1.6 times its type high and body text's 1.7 times
// (in pixels at the 96 a point is drawn at: 4/3 of a point each), other kinds at
// the font's own height.
QString legalLineHtml(const LegalLine &line);

// A support channel as the contact tab shows it.
struct ContactChannel {
    QString key;   // whatsapp, phone, email, website
    QString label;
    QString text;
    QString link;
};
QList<ContactChannel> contactChannels(const About &about);

// The link may go to the system: tel:, mailto:, or a web address.
bool openableLink(const QString &link);

class AboutScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString company READ company NOTIFY changed)
    Q_PROPERTY(QString hours READ hours NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString copyright READ copyright NOTIFY changed)
    // kLegalHeadingPoints and kLegalBodyPoints, for the policy lines' type.
    Q_PROPERTY(int headingPoints MEMBER headingPoints_ CONSTANT)
    Q_PROPERTY(int bodyPoints MEMBER bodyPoints_ CONSTANT)
    // Roles key, label, value (the text shown), link, glyph.
    Q_PROPERTY(RecordListModel *channels READ channels CONSTANT)
    // Roles key, kind, content, html (legalLineHtml).
    Q_PROPERTY(RecordListModel *privacy READ privacy CONSTANT)
    Q_PROPERTY(RecordListModel *terms READ terms CONSTANT)

public:
    static inline const QString kWhatsappChat = QStringLiteral("https://wa.me/");

    using ScreenBackend::ScreenBackend;

    QString company() const { return company_; }
    QString hours() const { return hours_; }
    QString appName() const { return appName_; }
    QString versionText() const;
    QString copyright() const;
    RecordListModel *channels() { return &channels_; }
    RecordListModel *privacy() { return &privacy_; }
    RecordListModel *terms() { return &terms_; }

    // Hands the link to the system's opener; "تعذّر فتح الرابط" through `failed`
    // when it is refused or not one of the page's links.
    Q_INVOKABLE void open(const QString &link);

protected:
    void refresh() override;

private:
    QString company_, hours_, appName_, companySet_;
    RecordListModel channels_{{"key", "label", "value", "link", "glyph"}, this};
    RecordListModel privacy_{{"key", "kind", "content", "html"}, this};
    RecordListModel terms_{{"key", "kind", "content", "html"}, this};
    int headingPoints_ = kLegalHeadingPoints;
    int bodyPoints_ = kLegalBodyPoints;
};
