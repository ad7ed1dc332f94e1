/*
 * Checks and decodes UTF-8: utf8_length_at validates one character, first_invalid_utf8 walks text
 * with it, and decode_utf8 trusts text already checked that way.
 */
#include "charset/utf8.h"

namespace pellix {

std::size_t utf8_length_at(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return 1;
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        // Narrowing the second byte rejects overlong forms (after E0, F0), surrogates (after ED)
        // and code points above U+10FFFF (after F4).
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    }
    // Lead bytes 80..C1 and F5..FF leave extra at 0, and a character cut off by the end of s is
    // not well-formed either.
    if (extra == 0 || pos + extra >= s.size()) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    }
    return extra + 1;
}

std::size_t first_invalid_utf8(std::string_view s, std::size_t& invalid_count) {
    std::size_t first = std::string_view::npos;
    invalid_count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (const std::size_t n = utf8_length_at(s, i); n > 0) {
            i += n;
            continue;
        }
        if (first == std::string_view::npos) first = i;
        ++invalid_count;
        // Bad bytes are stepped over one at a time, so each is counted.
        ++i;
    }
    return first;
}

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    const std::size_t extra = b0 < 0x80 ? 0 : b0 < 0xE0 ? 1 : b0 < 0xF0 ? 2 : 3;
    // The lead mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes: C3 A9 gives (3 << 6) | 0x29 =
    // U+00E9.
    char32_t u = extra == 0 ? b0 : (b0 & (0x3F >> extra));
    for (std::size_t i = 1; i <= extra; ++i)
        u = (u << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    pos += extra + 1;
    return u;
}

}  // namespace pellix
