// A Windows console's key events as PC key codes: the same codes the
// terminal and browser back ends give for the same keys. No I/O: the back
// end hands over what a KEY_EVENT_RECORD says. The numbers are Windows'
// own, so the table is tested on any system.
#pragma once

#include <cstdint>

namespace pellix {

// dwControlKeyState bits.
inline constexpr std::uint32_t win_right_alt = 0x01, win_left_alt = 0x02, win_right_ctrl = 0x04,
                               win_left_ctrl = 0x08, win_shift = 0x10;

struct WinKeyEvent {
    bool down = true;
    std::uint16_t virtual_key = 0;  // wVirtualKeyCode
    char16_t ch = 0;                // uChar.UnicodeChar; 0 when the key types none
    std::uint32_t modifiers = 0;    // dwControlKeyState
};

struct WinKey {
    bool known = false;  // false: no key of the viewer (a release, a lone Shift)
    bool extended = false;
    std::uint8_t code = 0;
    bool is_break = false;  // Ctrl-C
};

WinKey windows_key(const WinKeyEvent& e);

}  // namespace pellix
