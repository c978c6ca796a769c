#pragma once
// The Cairo font, embedded as a resource (Arabic and Latin merged at build time).

#include <QString>

// Registers the embedded Cairo weights once and returns the family name "Cairo".
// Raises std::runtime_error when the resource is missing.
QString ensureCairoFont();
