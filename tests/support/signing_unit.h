#pragma once
// A signing unit for tests: a fresh secp256k1 key and a certificate for it made
// by the openssl command (issuer "CN=TEST-EINVOICE-CA, DC=test", serial 4660),
// read as onboarding reads ZATCA's.

#include "einvoice/stamp.h"

class Engine;

namespace testsupport {

SigningUnit makeSigningUnit();

// A unit onboarded into the engine's books as onboarding leaves it (sandbox,
// production credentials "production-token"/"production-secret", a new
// signing unit); gives the unit.
SigningUnit onboardUnit(Engine &engine);

// `openssl <arguments>` with `input` on its standard input; its standard output.
// Fails the calling test (QVERIFY-style, by returning an empty array and a
// warning) when the command does not exit with 0.
QByteArray runOpenssl(const QStringList &arguments, const QByteArray &input = {});

} // namespace testsupport
