#include "platform/key_positions.h"

#include <array>

namespace platform {

namespace {

// One row per key a code can be typed with: its usage, its Windows set-1 scan
// code and its X11 key code. For the keys of the main block and the keypad the
// X11 code is the set-1 code + 8 (Linux evdev numbers these keys as set 1 does);
// the keypad's Enter is the one that differs.
struct KeyRow {
    int usage;
    std::uint32_t windows;
    std::uint32_t x11;
};

constexpr std::array<KeyRow, 53> kKeys{{
    // letters, by usage order A to Z
    {0x04, 0x1E, 38}, {0x05, 0x30, 56}, {0x06, 0x2E, 54}, {0x07, 0x20, 40}, {0x08, 0x12, 26},
    {0x09, 0x21, 41}, {0x0A, 0x22, 42}, {0x0B, 0x23, 43}, {0x0C, 0x17, 31}, {0x0D, 0x24, 44},
    {0x0E, 0x25, 45}, {0x0F, 0x26, 46}, {0x10, 0x32, 58}, {0x11, 0x31, 57}, {0x12, 0x18, 32},
    {0x13, 0x19, 33}, {0x14, 0x10, 24}, {0x15, 0x13, 27}, {0x16, 0x1F, 39}, {0x17, 0x14, 28},
    {0x18, 0x16, 30}, {0x19, 0x2F, 55}, {0x1A, 0x11, 25}, {0x1B, 0x2D, 53}, {0x1C, 0x15, 29},
    {0x1D, 0x2C, 52},
    // the main row's 1 to 9 and 0
    {0x1E, 0x02, 10}, {0x1F, 0x03, 11}, {0x20, 0x04, 12}, {0x21, 0x05, 13}, {0x22, 0x06, 14},
    {0x23, 0x07, 15}, {0x24, 0x08, 16}, {0x25, 0x09, 17}, {0x26, 0x0A, 18}, {0x27, 0x0B, 19},
    {0x28, 0x1C, 36},  // Enter
    {0x2E, 0x0D, 21},  // = and +
    {0x38, 0x35, 61},  // /
    {0x58, 0x11C, 104}, // keypad Enter
    // keypad 1 to 9 and 0
    {0x59, 0x4F, 87}, {0x5A, 0x50, 88}, {0x5B, 0x51, 89}, {0x5C, 0x4B, 83}, {0x5D, 0x4C, 84},
    {0x5E, 0x4D, 85}, {0x5F, 0x47, 79}, {0x60, 0x48, 80}, {0x61, 0x49, 81}, {0x62, 0x52, 90},
    {0xE1, 0x2A, 50},  // left Shift
    {0xE5, 0x36, 62},  // right Shift
    {0x39, 0x3A, 66},  // Caps Lock
}};

// The X modifier state's Lock bit; Qt's Windows key mapper's Caps Lock bit.
#ifdef _WIN32
constexpr std::uint32_t kWindowsCapsLock = 0x100;
#else
constexpr std::uint32_t kX11LockMask = 0x2;
#endif

} // namespace

int hidUsageOfX11KeyCode(std::uint32_t keyCode)
{
    for (const KeyRow &k : kKeys)
        if (k.x11 == keyCode)
            return k.usage;
    return 0;
}

int hidUsageOfWindowsScanCode(std::uint32_t scanCode)
{
    for (const KeyRow &k : kKeys)
        if (k.windows == scanCode)
            return k.usage;
    return 0;
}

int hidUsageOfNativeKey(std::uint32_t nativeScanCode)
{
#ifdef _WIN32
    return hidUsageOfWindowsScanCode(nativeScanCode);
#else
    return hidUsageOfX11KeyCode(nativeScanCode);
#endif
}

bool capsLockInNativeModifiers(std::uint32_t nativeModifiers)
{
#ifdef _WIN32
    return (nativeModifiers & kWindowsCapsLock) != 0;
#else
    return (nativeModifiers & kX11LockMask) != 0;
#endif
}

} // namespace platform
