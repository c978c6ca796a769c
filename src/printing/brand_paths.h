#pragma once
// The artwork of the brand mark: one SVG path text per petal, in the petal order
// of brand_logo.h.

#include <array>

const std::array<const char *, 8> &brandPetalData();
