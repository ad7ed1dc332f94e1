#include "console/terminal/key_decoder.h"

#include "console/keys.h"

namespace pellix {

namespace {

constexpr char32_t esc = 27;

// Modifier sets of xterm's "1;m" parameter, as PC keyboards tell them apart.
enum class Mod : std::uint8_t { none, shift, alt, ctrl };

Mod modifier_of(int m) {
    if (m < 2) return Mod::none;
    const int bits = m - 1;  // 1 shift, 2 alt, 4 ctrl
    if (bits & 4) return Mod::ctrl;
    if (bits & 2) return Mod::alt;
    return Mod::shift;
}

using scan::function_keys;
using scan::KeyRow;

DecodeResult key_of(const KeyRow& row, Mod mod) {
    const std::uint8_t code = mod == Mod::shift  ? row.shift
                              : mod == Mod::alt  ? row.alt
                              : mod == Mod::ctrl ? row.ctrl
                                                 : row.plain;
    if (code == 0) return {DecodeStatus::nothing, {}, false, {}};
    return {DecodeStatus::key, {true, code}, false, {}};
}

DecodeResult nothing() {
    return {DecodeStatus::nothing, {}, false, {}};
}

DecodeResult plain(std::uint8_t code) {
    return {DecodeStatus::key, {false, code}, false, {}};
}

// Alt with a letter or digit: the PC's scan code of that key.
DecodeResult alt_key(char32_t ch) {
    const std::uint8_t code = scan::alt_with(ch);
    if (code == 0) return nothing();
    return {DecodeStatus::key, {true, code}, false, {}};
}

// Reads "p1;p2" (missing numbers are 0), each at most limit; anything else
// makes the sequence unknown.
bool read_numbers(const char* params, int length, int limit, int& p1, int& p2) {
    p1 = p2 = 0;
    int* p = &p1;
    for (int i = 0; i < length; ++i) {
        const char c = params[i];
        if (c >= '0' && c <= '9') {
            *p = *p * 10 + (c - '0');
            if (*p > limit) return false;
        } else if (c == ';' && p == &p1) {
            p = &p2;
        } else {
            return false;
        }
    }
    return true;
}

bool read_params(const KeyDecoder& d, int& p1, int& p2) {
    return !d.params_cut && read_numbers(d.params, d.param_length, 999, p1, p2);
}

// A CSI that starts with '?' is no key: it may be an answer of the terminal.
// "?mode;state$y" reports a mode, "?...c" the device attributes (those can
// be long, so a cut one still counts).
DecodeResult reply_of(const KeyDecoder& d, char32_t final) {
    DecodeResult r{DecodeStatus::reply, {}, false, {}};
    if (final == 'c') {
        r.reply.kind = TerminalReply::Kind::attributes;
        return r;
    }
    int mode = 0, value = 0;
    const int n = d.param_length;
    if (final != 'y' || d.params_cut || n < 3 || d.params[n - 1] != '$' ||
        !read_numbers(d.params + 1, n - 2, 65535, mode, value) || value > 4)
        return nothing();
    r.reply.mode = static_cast<std::uint16_t>(mode);
    r.reply.value = static_cast<std::uint8_t>(value);
    return r;
}

// Final letters shared by CSI and SS3: cursor keys, Home/End, F1..F4.
DecodeResult letter_key(char32_t final, Mod mod) {
    switch (final) {
        case 'A': return key_of(scan::up_key, mod);
        case 'B': return key_of(scan::down_key, mod);
        case 'C': return key_of(scan::right_key, mod);
        case 'D': return key_of(scan::left_key, mod);
        case 'H': return key_of(scan::home_key, mod);
        case 'F': return key_of(scan::end_key, mod);
        case 'P': return key_of(function_keys[0], mod);
        case 'Q': return key_of(function_keys[1], mod);
        case 'R': return key_of(function_keys[2], mod);
        case 'S': return key_of(function_keys[3], mod);
        default: return nothing();
    }
}

DecodeResult tilde_key(int n, Mod mod) {
    switch (n) {
        case 1:
        case 7: return key_of(scan::home_key, mod);
        case 2: return key_of(scan::ins_key, mod);
        case 3: return key_of(scan::del_key, mod);
        case 4:
        case 8: return key_of(scan::end_key, mod);
        case 5: return key_of(scan::pg_up_key, mod);
        case 6: return key_of(scan::pg_dn_key, mod);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return key_of(function_keys[n - 11], mod);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return key_of(function_keys[n - 12], mod);
        case 23:
        case 24: return key_of(function_keys[n - 13], mod);
        // The Linux console sends its shifted function keys as F13 and up.
        case 25:
        case 26: return key_of(function_keys[n - 23], Mod::shift);
        case 28:
        case 29: return key_of(function_keys[n - 24], Mod::shift);
        case 31:
        case 32:
        case 33:
        case 34: return key_of(function_keys[n - 25], Mod::shift);
        default: return nothing();
    }
}

DecodeResult need_more() {
    return {DecodeStatus::need_more, {}, false, {}};
}

DecodeResult finish_csi(KeyDecoder& d, char32_t final) {
    d.state = KeyDecoder::State::ground;
    // X10 mouse report: three raw bytes follow (button, column, row).
    if (final == 'M' && d.param_length == 0) {
        d.state = KeyDecoder::State::mouse;
        d.mouse_left = 3;
        return need_more();
    }
    if (d.param_length > 0 && d.params[0] == '?') return reply_of(d, final);
    int p1 = 0, p2 = 0;
    if (!read_params(d, p1, p2)) return nothing();
    if (final == '~') return tilde_key(p1, modifier_of(p2));
    if (p1 > 1) return nothing();
    return letter_key(final, modifier_of(p2));
}

DecodeResult ground(KeyDecoder& d, char32_t ch) {
    if (ch == esc) {
        d.state = KeyDecoder::State::escape;
        return {DecodeStatus::need_more, {}, false, {}};
    }
    if (ch == 127) return plain(8);
    // Ctrl-@ (Ctrl-Space): a plain 0 would announce an extended key; the PC
    // gives this one as 0 and 3.
    if (ch == 0) return {DecodeStatus::key, {true, 3}, false, {}};
    // Below 128 the terminal's control bytes are keys (Ctrl-C, Enter, Esc).
    if (ch < 128) return plain(static_cast<std::uint8_t>(ch));
    const std::uint8_t code = key_for_glyph(ch);
    return code == 0 ? nothing() : plain(code);
}

// The letters after Esc that open a string a terminal sends whole (a title
// or colour report, a DECRQSS answer): OSC, DCS, APC, PM and SOS.
bool opens_control_string(char32_t ch) {
    return ch == ']' || ch == 'P' || ch == '_' || ch == '^' || ch == 'X';
}

// The string ends with ST (Esc \, or the C1 byte) or BEL; anything else in
// it, spaces and letters included, belongs to it and is no key.
DecodeResult in_control_string(KeyDecoder& d, char32_t ch) {
    d.string_started = true;
    if (ch == 7 || ch == 0x9C) {
        d.state = KeyDecoder::State::ground;
        return nothing();
    }
    if (ch == esc) d.state = KeyDecoder::State::string_escape;
    return need_more();
}

}  // namespace

bool decoder_idle(const KeyDecoder& d) {
    return d.state == KeyDecoder::State::ground;
}

bool decoder_wants_raw_bytes(const KeyDecoder& d) {
    return d.state == KeyDecoder::State::mouse;
}

DecodeResult decode_char(KeyDecoder& d, char32_t ch) {
    using State = KeyDecoder::State;
    switch (d.state) {
        case State::ground: return ground(d, ch);
        case State::escape:
            if (ch == '[') {
                d.state = State::csi;
                d.param_length = 0;
                d.params_cut = false;
                return {DecodeStatus::need_more, {}, false, {}};
            }
            if (ch == 'O') {
                d.state = State::ss3;
                d.param_length = 0;
                d.params_cut = false;
                return {DecodeStatus::need_more, {}, false, {}};
            }
            if (opens_control_string(ch)) {
                d.state = State::control_string;
                d.string_opener = ch;
                d.string_started = false;
                return need_more();
            }
            d.state = State::ground;
            // Esc Esc: the first is a lone Esc, the second starts afresh.
            if (ch == esc) return {DecodeStatus::key, {false, 27}, true, {}};
            return alt_key(ch);
        case State::csi:
            if (ch == '[' && d.param_length == 0) {  // the Linux console's F1..F5
                d.state = State::csi_bracket;
                return {DecodeStatus::need_more, {}, false, {}};
            }
            [[fallthrough]];
        case State::ss3:
            if (ch >= 0x20 && ch <= 0x3F) {
                if (d.param_length < KeyDecoder::param_capacity) {
                    d.params[d.param_length++] = static_cast<char>(ch);
                } else {
                    d.params_cut = true;  // too long to be a key; still swallowed whole
                }
                return {DecodeStatus::need_more, {}, false, {}};
            }
            if (ch >= 0x40 && ch <= 0x7E) {
                if (d.state == State::csi) return finish_csi(d, ch);
                d.state = State::ground;
                int p1 = 0, p2 = 0;
                if (!read_params(d, p1, p2)) return nothing();
                // Some terminals send modified keys as SS3 with the modifier alone.
                return letter_key(ch, modifier_of(p2 != 0 ? p2 : p1));
            }
            // Not part of any sequence: drop what came so far, keep this one.
            d.state = State::ground;
            return {DecodeStatus::nothing, {}, true, {}};
        case State::csi_bracket:
            d.state = State::ground;
            if (ch >= 'A' && ch <= 'E') return key_of(function_keys[ch - 'A'], Mod::none);
            if (ch >= 0x20 && ch <= 0x7E) return nothing();
            return {DecodeStatus::nothing, {}, true, {}};
        case State::control_string: return in_control_string(d, ch);
        case State::string_escape:
            if (ch == '\\') {
                d.state = State::ground;
                return nothing();
            }
            // Esc and something else ends the string: they are read as
            // they would be outside it.
            d.state = State::escape;
            return decode_char(d, ch);
        case State::mouse:
            if (--d.mouse_left == 0) {
                d.state = State::ground;
                return nothing();
            }
            return need_more();
    }
    return nothing();
}

DecodeResult decode_timeout(KeyDecoder& d) {
    const KeyDecoder::State was = d.state;
    d.state = KeyDecoder::State::ground;
    if (was == KeyDecoder::State::escape) return plain(27);
    // Typed, Esc P is Alt-P: nothing of a string came after it in time.
    if (was == KeyDecoder::State::control_string && !d.string_started)
        return alt_key(d.string_opener);
    return nothing();
}

bool decode_whole(std::string_view bytes, PcKey& key) {
    KeyDecoder d;
    DecodeResult r;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        r = decode_char(d, static_cast<unsigned char>(bytes[i]));
        if (r.status != DecodeStatus::need_more) {
            if (r.status != DecodeStatus::key || r.refeed || i + 1 != bytes.size()) return false;
            key = r.key;
            return true;
        }
    }
    if (bytes.size() == 1 && bytes[0] == 27) {
        key = PcKey{false, 27};
        return true;
    }
    return false;
}

}  // namespace pellix
