#pragma once
// The help and policies content: support contacts, privacy policy and terms. It
// comes from the service as JSON, is cached in the settings, and falls back to
// the built-in record, so the page always has something to show.

#include <QJsonObject>
#include <QString>

#include <optional>

// The provider's support lines, shown until the service sends others. A release
// sets them with the build options LAUNDRY_SUPPORT_WHATSAPP and LAUNDRY_SUPPORT_PHONE.
extern const QString kSupportWhatsapp;
extern const QString kSupportPhone;

// Every field is a text; an empty text means that the field is not set.
struct About {
    QString company;
    QString appName;
    QString whatsapp; // international digits, no "+"
    QString email;
    QString phone;
    QString website;
    QString hours;
    QString privacy;
    QString terms;

    static About builtIn();

    // A record by the service's keys; unknown keys are ignored. Nothing when a
    // known key holds anything but text or null.
    static std::optional<About> fromJson(const QJsonObject &map);

    // `text` with its placeholders ({{company}}, {{app}}, {{email}}, {{whatsapp}},
    // {{phone}}, {{website}}) filled from this record.
    QString fill(const QString &text) const;

    bool operator==(const About &) const = default;
};

// The built-in privacy policy and terms, with placeholders.
QString builtInPrivacyText();
QString builtInTermsText();
