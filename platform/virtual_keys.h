#pragma once
// Keyboard keys arrive from the backends as USB HID usage numbers (SDL's
// scancodes are those numbers); the engine numbers keys by Windows
// virtual-key codes. The table is positional (US/JIS layout positions), so
// a key is the same key whatever the keyboard layout prints on it.
namespace kivra::platform {

namespace vk {
inline constexpr int shift = 16, control = 17, menu = 18;
inline constexpr int lshift = 160, rshift = 161, lcontrol = 162, rcontrol = 163, lmenu = 164, rmenu = 165;
}  // namespace vk

// 0 for keys the engine does not know. Left/right modifier keys give their
// sided codes (160-165).
int virtual_key_from_usb(int usb_usage);
// The code a key message carries: sided modifiers become 16, 17 or 18.
int message_virtual_key(int virtual_key);

}  // namespace kivra::platform
