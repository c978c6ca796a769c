#pragma once
// Texts that go into customer messages.

#include <QString>

// Every run of whitespace becomes one space; leading and trailing space is dropped.
QString cleanText(const QString &text);

// The international number of a nine-digit Saudi mobile number.
QString internationalPhone(const QString &nineDigits);
