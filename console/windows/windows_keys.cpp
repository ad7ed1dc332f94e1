/*
 * Turns a Windows console key press into the viewer's PC key code, and a wheel turn into repeated
 * Up or Down keys. windows_key tries, in order, the extended keys found by extended_row, the four
 * plain keys, Ctrl-C as break, Alt with a letter or digit, and last the typed character through
 * key_for_glyph. Each path that matches nothing returns a default WinKey, which is not known.
 */
#include "console/windows/windows_keys.h"

#include "console/keys.h"

namespace pellix {

namespace {

struct VirtualRow {
    std::uint16_t virtual_key;
    scan::KeyRow row;
};

// VK_F1..VK_F12 are 0x70..0x7B.
constexpr std::uint16_t vk_f1 = 0x70, vk_f12 = 0x7B;

constexpr VirtualRow extended_rows[] = {
    {0x24, scan::home_key}, {0x26, scan::up_key},    {0x21, scan::pg_up_key},
    {0x25, scan::left_key}, {0x27, scan::right_key}, {0x23, scan::end_key},
    {0x28, scan::down_key}, {0x22, scan::pg_dn_key}, {0x2D, scan::ins_key},
    {0x2E, scan::del_key},
};

// Keys that stand for one plain code: VK_ESCAPE, VK_RETURN, VK_BACK, VK_TAB.
struct VirtualPlain {
    std::uint16_t virtual_key;
    std::uint8_t code;
};
constexpr VirtualPlain plain_keys[] = {
    {0x1B, key_esc},
    {0x0D, key_enter},
    {0x08, key_backspace},
    {0x09, key_tab},
};

// Known only for a nonzero code, so a row with no code for the held modifier yields no key.
WinKey extended(std::uint8_t code) {
    return WinKey{code != 0, true, code, false};
}

WinKey plain(std::uint8_t code) {
    return WinKey{true, false, code, false};
}

const scan::KeyRow* extended_row(std::uint16_t vk) {
    // F keys index function_keys by offset: 0x71 gives function_keys[1].
    if (vk >= vk_f1 && vk <= vk_f12) return &scan::function_keys[vk - vk_f1];
    for (const VirtualRow& r : extended_rows) {
        if (r.virtual_key == vk) return &r.row;
    }
    return nullptr;
}

}  // namespace

WinKey windows_key(const WinKeyEvent& e) {
    if (!e.down) return WinKey{};
    const bool shift = e.modifiers & win_shift;
    const bool ctrl = e.modifiers & (win_left_ctrl | win_right_ctrl);
    const bool alt = e.modifiers & (win_left_alt | win_right_alt);
    // Right Alt with Ctrl is AltGr on many layouts: the character it types.
    const bool alt_gr = ctrl && alt && e.ch >= 32;
    if (const scan::KeyRow* r = extended_row(e.virtual_key)) {
        // Ctrl wins over Alt, and Alt over Shift, so Ctrl+Shift+key takes the row's ctrl code.
        return extended(ctrl ? r->ctrl : alt ? r->alt : shift ? r->shift : r->plain);
    }
    for (const VirtualPlain& p : plain_keys) {
        if (p.virtual_key == e.virtual_key) return alt || ctrl ? WinKey{} : plain(p.code);
    }
    // Ctrl-C is the break request, whatever the layout makes of it.
    if (ctrl && !alt && (e.virtual_key == 'C' || e.ch == 3)) {
        return WinKey{true, false, key_break, true};
    }
    if (alt && !alt_gr) {
        // By the key, not the character: VK_0..VK_9 and VK_A..VK_Z are ASCII.
        const std::uint16_t vk = e.virtual_key;
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
            return extended(scan::alt_with(static_cast<char32_t>(vk)));
        return WinKey{};
    }
    // Ctrl with anything not handled above gives no key, rather than the control character it
    // types.
    if (ctrl && !alt_gr) return WinKey{};
    const std::uint8_t code = key_for_glyph(e.ch);
    return code == 0 ? WinKey{} : plain(code);
}

WheelKeys wheel_keys(std::uint32_t button_state, unsigned lines_per_notch) {
    const int distance = static_cast<std::int16_t>(button_state >> 16);
    if (distance == 0) return WheelKeys{};
    // A distance of -240 with lines_per_notch 3 gives two notches, Down, count 6; a turn under 120
    // gives zero notches and count 1.
    const int notches = (distance < 0 ? -distance : distance) / 120;
    // A setting of 0 counts as one line, so any nonzero turn yields at least one key.
    const int lines = static_cast<int>(lines_per_notch == 0 ? 1 : lines_per_notch);
    WheelKeys w;
    w.key = WinKey{true, true, distance > 0 ? scan::up_key.plain : scan::down_key.plain, false};
    w.count = notches > 0 ? notches * lines : 1;
    return w;
}

}  // namespace pellix
