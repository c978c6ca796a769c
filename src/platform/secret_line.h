#pragma once
// One line of secret text from standard input, for command-line tools: typed at
// a console (without echo), or the first line of a pipe or a file. Free of Qt,
// like the rest of the Windows side of this layer.
//
// On a Windows console the line is read as the console's own UTF-16, so Arabic
// letters and digits arrive whatever the console's code page; from a pipe the
// bytes are taken as UTF-8. Either way the result is UTF-8, without the line's
// end (LF or CR LF).

#include <optional>
#include <string>

namespace platform {

// Nothing when standard input ends before any character or cannot be read.
std::optional<std::string> readSecretLine();

} // namespace platform
