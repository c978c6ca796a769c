#pragma once
// The Cairo font, embedded as a resource (Arabic and Latin merged at build time).

#include <QFont>
#include <QString>

// Registers the embedded Cairo weights once and returns the family name "Cairo".
// Raises std::runtime_error when the resource is missing.
QString ensureCairoFont();

// Cairo at `pointSize`, bold or regular, unhinted: its advances stay fractional,
// so what is measured is what is drawn, on paper and in a PDF alike, and a
// layout scaled up keeps its proportions.
QFont cairoFont(double pointSize, bool bold);
