#include "console/web/web_keys.h"

#include "charset/cp437.h"
#include "charset/utf8.h"

namespace pellix {

namespace {

// Scan codes of a key plain, shifted, with Alt and with Ctrl, as a PC
// keyboard gives them (0: no such key).
struct NamedRow {
    std::string_view name;
    std::uint8_t plain, shift, alt, ctrl;
};

// Shifted editing keys give the plain code, as on a PC.
constexpr NamedRow extended_rows[] = {
    {"F1", 59, 84, 104, 94},         {"F2", 60, 85, 105, 95},          {"F3", 61, 86, 106, 96},
    {"F4", 62, 87, 107, 97},         {"F5", 63, 88, 108, 98},          {"F6", 64, 89, 109, 99},
    {"F7", 65, 90, 110, 100},        {"F8", 66, 91, 111, 101},         {"F9", 67, 92, 112, 102},
    {"F10", 68, 93, 113, 103},       {"F11", 133, 135, 139, 137},      {"F12", 134, 136, 140, 138},
    {"Home", 71, 71, 151, 119},      {"ArrowUp", 72, 72, 152, 141},    {"PageUp", 73, 73, 153, 132},
    {"ArrowLeft", 75, 75, 155, 115}, {"ArrowRight", 77, 77, 157, 116}, {"End", 79, 79, 159, 117},
    {"ArrowDown", 80, 80, 160, 145}, {"PageDown", 81, 81, 161, 118},   {"Insert", 82, 82, 162, 146},
    {"Delete", 83, 83, 163, 147},
};

// Keys that stand for one plain code whatever the modifiers.
struct PlainName {
    std::string_view name;
    std::uint8_t code;
};
constexpr PlainName plain_names[] = {
    {"Escape", 27},
    {"Enter", 13},
    {"Backspace", 8},
    {"Tab", 9},
};

// The PC's scan codes of the letter keys a..z, for Alt with a letter.
constexpr std::uint8_t letter_scans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

WebKey extended(std::uint8_t code) {
    return WebKey{code != 0, true, code, false};
}

WebKey plain(std::uint8_t code) {
    return WebKey{true, false, code, false};
}

// Alt with a key named by its place on the keyboard ("KeyH", "Digit1").
WebKey alt_key(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        // Desktop programs keep F1 for their own help; Alt-h stands in for it
        // here as in the terminal.
        if (code[3] == 'H') return extended(59);
        return extended(letter_scans[code[3] - 'A']);
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        if (code[5] == '0') return extended(129);
        return extended(static_cast<std::uint8_t>(120 + (code[5] - '1')));
    }
    return WebKey{};
}

}  // namespace

WebKey web_key(std::string_view key, std::string_view code, int modifiers) {
    const bool shift = modifiers & web_shift, ctrl = modifiers & web_ctrl,
               alt = modifiers & web_alt;
    if (modifiers & web_meta) return WebKey{};  // the desktop's, never the viewer's
    for (const NamedRow& row : extended_rows) {
        if (row.name != key) continue;
        return extended(ctrl ? row.ctrl : alt ? row.alt : shift ? row.shift : row.plain);
    }
    for (const PlainName& p : plain_names) {
        if (p.name == key) return alt || ctrl ? WebKey{} : plain(p.code);
    }
    if (alt && !ctrl) return alt_key(code);
    // One character: what the key types.
    std::size_t invalid = 0, end = 0;
    if (key.empty() || first_invalid_utf8(key, invalid) != std::string_view::npos) return WebKey{};
    const char32_t ch = decode_utf8(key, end);
    if (end != key.size()) return WebKey{};
    // Ctrl and Alt together is AltGr on some systems: the key's character.
    if (ctrl && !alt) {
        // Ctrl-C is the break request. Other Ctrl letters stay the
        // browser's: its own Find, print and tab keys, which the viewer
        // gives no meaning.
        if (ch == 'c' || ch == 'C') return WebKey{true, false, 3, true};
        return WebKey{};
    }
    if (ch < 128) return ch < 32 || ch == 127 ? WebKey{} : plain(static_cast<std::uint8_t>(ch));
    // The glyphs of the control bytes are pictures, not keys.
    const int b = cp437_byte_for(ch);
    if (b < 32) return WebKey{};
    return plain(static_cast<std::uint8_t>(b));
}

}  // namespace pellix
