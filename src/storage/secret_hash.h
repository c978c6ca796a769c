#pragma once
// Short secrets the shop types (the owner's PIN and its recovery code), kept
// only as a salted slow hash: PBKDF2-HMAC-SHA256 with a random 16-byte salt.

#include <QString>

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
QString hashSecret(const QString &secret, int iterations = 100000);
// Whether `secret` gives `stored` (compared in constant time); false for a
// stored text that is not a hash of this form.
bool secretMatches(const QString &secret, const QString &stored);
// `count` decimal digits from the operating system's secure source.
QString randomDigits(int count);
