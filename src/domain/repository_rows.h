#pragma once
// Row readers shared by the repository's files (not for use outside them).

#include "storage/db.h"

#include <optional>

namespace repository_rows {

// The integer in column `col`, or nothing for null.
inline std::optional<qint64> optInt(const Statement &s, int col)
{
    return s.isNull(col) ? std::nullopt : std::optional<qint64>(s.int64(col));
}

} // namespace repository_rows
