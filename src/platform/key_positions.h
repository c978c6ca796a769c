#pragma once
// Where a key sits on the keyboard, whatever layout is active: the USB HID
// keyboard usage (usage page 7) of a key event's native scan code, and whether
// Caps Lock was on, from the event's native modifiers. Qt reports both fields
// per platform: on Linux (XCB) the X key code (the evdev code + 8) and the X
// modifier state; on Windows the set-1 scan code (bit 8 set for extended keys
// such as the keypad's Enter) and Qt's own modifier bits. Free of Qt.

#include <cstdint>

namespace platform {

namespace HidUsage {
inline constexpr int a = 0x04;       // A to Z: 0x04 to 0x1D
inline constexpr int digit1 = 0x1E;  // 1 to 9, then 0: 0x1E to 0x27
inline constexpr int enter = 0x28;
inline constexpr int equals = 0x2E;
inline constexpr int slash = 0x38;
inline constexpr int keypadEnter = 0x58;
inline constexpr int keypad1 = 0x59; // keypad 1 to 9, then 0: 0x59 to 0x62
inline constexpr int leftShift = 0xE1;
inline constexpr int rightShift = 0xE5;
} // namespace HidUsage

// The usage of an X11 key code, or 0 for a key not in the table.
int hidUsageOfX11KeyCode(std::uint32_t keyCode);
// The usage of a Windows set-1 scan code (0x100 marks an extended key), or 0.
int hidUsageOfWindowsScanCode(std::uint32_t scanCode);

// This platform's: the usage of a key event's native scan code, and Caps Lock
// from its native modifiers.
int hidUsageOfNativeKey(std::uint32_t nativeScanCode);
bool capsLockInNativeModifiers(std::uint32_t nativeModifiers);

} // namespace platform
