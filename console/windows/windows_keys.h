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

// A turn of the mouse wheel (a MOUSE_EVENT with MOUSE_WHEELED): the high
// word of dwButtonState is the signed distance, 120 a notch, positive away
// from the user. The key it stands for (Up or Down, as the terminal's wheel
// gives) and how many times: lines_per_notch (the system's setting) for
// each notch, at least once for any turn; none for no turn.
struct WheelKeys {
    WinKey key;
    int count = 0;
};
WheelKeys wheel_keys(std::uint32_t button_state, unsigned lines_per_notch);

}  // namespace pellix
