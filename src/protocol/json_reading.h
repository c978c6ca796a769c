#pragma once
// Reading JSON bodies that came over the wire, for both sides of the relay
// protocol: strict UTF-8 first, then an object or nothing.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The body as text when it is valid UTF-8, else nothing.
std::optional<QString> strictUtf8(const QByteArray &body);

// The body as a JSON object: an object stays as it is, anything else (an array,
// a scalar, or a body that does not parse) is wrapped as {"list": value}, with
// null for a body that does not parse.
QJsonObject answerObject(const QByteArray &body);

// A JSON number as text: a whole number within the 64-bit range as plain digits,
// any other (a fraction, 1e300) in its shortest exact form.
QString jsonNumberText(double value);

// A text value of an answer, or nothing when the key is missing or not text.
std::optional<QString> answerText(const QJsonObject &answer, const QString &key);

// The body as a JSON object when it is valid UTF-8 and parses as one.
std::optional<QJsonObject> jsonObject(const QByteArray &body);
