#include "console/web/web_keys.h"

#include "charset/utf8.h"
#include "console/keys.h"

namespace pellix {

namespace {

// The keys a browser names that give extended codes.
struct NamedRow {
    std::string_view name;
    scan::KeyRow row;
};

constexpr NamedRow extended_rows[] = {
    {"F1", scan::function_keys[0]},   {"F2", scan::function_keys[1]},
    {"F3", scan::function_keys[2]},   {"F4", scan::function_keys[3]},
    {"F5", scan::function_keys[4]},   {"F6", scan::function_keys[5]},
    {"F7", scan::function_keys[6]},   {"F8", scan::function_keys[7]},
    {"F9", scan::function_keys[8]},   {"F10", scan::function_keys[9]},
    {"F11", scan::function_keys[10]}, {"F12", scan::function_keys[11]},
    {"Home", scan::home_key},         {"ArrowUp", scan::up_key},
    {"PageUp", scan::pg_up_key},      {"ArrowLeft", scan::left_key},
    {"ArrowRight", scan::right_key},  {"End", scan::end_key},
    {"ArrowDown", scan::down_key},    {"PageDown", scan::pg_dn_key},
    {"Insert", scan::ins_key},        {"Delete", scan::del_key},
};

// Keys that stand for one plain code whatever the modifiers.
struct PlainName {
    std::string_view name;
    std::uint8_t code;
};
constexpr PlainName plain_names[] = {
    {"Escape", key_esc},
    {"Enter", key_enter},
    {"Backspace", key_backspace},
    {"Tab", key_tab},
};

WebKey extended(std::uint8_t code) {
    return WebKey{code != 0, true, code, false};
}

WebKey plain(std::uint8_t code) {
    return WebKey{true, false, code, false};
}

// Alt with a key named by its place on the keyboard ("KeyH", "Digit1"): the
// key, not the character, since Alt with a digit types another character on
// many layouts.
WebKey alt_key(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key")) return extended(scan::alt_with(code[3]));
    if (code.size() == 6 && code.starts_with("Digit")) return extended(scan::alt_with(code[5]));
    return WebKey{};
}

}  // namespace

WebKey web_key(std::string_view key, std::string_view code, int modifiers) {
    const bool shift = modifiers & web_shift, ctrl = modifiers & web_ctrl,
               alt = modifiers & web_alt;
    if (modifiers & web_meta) return WebKey{};  // the desktop's, never the viewer's
    for (const NamedRow& row : extended_rows) {
        if (row.name != key) continue;
        const scan::KeyRow& r = row.row;
        return extended(ctrl ? r.ctrl : alt ? r.alt : shift ? r.shift : r.plain);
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
        if (ch == 'c' || ch == 'C') return WebKey{true, false, key_break, true};
        return WebKey{};
    }
    const std::uint8_t glyph_code = key_for_glyph(ch);
    return glyph_code == 0 ? WebKey{} : plain(glyph_code);
}

}  // namespace pellix
