#pragma once
// A file name that comes from outside (the release manifest) reduced to a plain
// name inside a folder of ours. Free of Qt so that the Windows test program runs
// the very same rule on Windows' own file system.

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::u16string_view kDefaultDownloadName = u"laundry-update.zip";

// The last path part only (after any '/', '\' or ':'), without control characters
// or the characters Windows refuses, trimmed of spaces and of the trailing dots
// and spaces Windows drops. A name Windows reserves for a device (CON, NUL,
// COM1, …, with or without an extension) or nothing at all gives
// kDefaultDownloadName.
std::u16string safeDownloadName(std::u16string_view name);

} // namespace platform
