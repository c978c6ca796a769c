#include "platform/file_names.h"

#include <algorithm>

namespace platform {
namespace {

bool refused(char16_t c)
{
    return c < 0x20 || c == 0x7f || std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos;
}

// The white space that QString::trimmed removes, for the characters that remain
// once control characters are gone.
bool space(char16_t c)
{
    return c == u' ' || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028
        || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, alone or before a dot.
bool deviceName(std::u16string_view name)
{
    const std::u16string_view stem = name.substr(0, name.find(u'.'));
    std::u16string low(stem);
    std::transform(low.begin(), low.end(), low.begin(), lower);
    if (low == u"con" || low == u"prn" || low == u"aux" || low == u"nul")
        return true;
    return low.size() == 4 && (low.starts_with(u"com") || low.starts_with(u"lpt")) && low[3] >= u'0'
        && low[3] <= u'9';
}

} // namespace

std::u16string safeDownloadName(std::u16string_view name)
{
    const size_t cut = name.find_last_of(u"/\\:");
    if (cut != std::u16string_view::npos)
        name.remove_prefix(cut + 1);
    std::u16string base;
    for (const char16_t c : name)
        if (!refused(c))
            base += c;
    while (!base.empty() && space(base.front()))
        base.erase(base.begin());
    // Windows drops trailing dots and spaces, so "..", "." and "a. " would not name what they say.
    while (!base.empty() && (space(base.back()) || base.back() == u'.'))
        base.pop_back();
    if (base.empty() || deviceName(base))
        return std::u16string(kDefaultDownloadName);
    return base;
}

} // namespace platform
