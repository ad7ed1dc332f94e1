// UTF-8: encoding one code point, decoding one from well-formed text, and
// finding where text stops being well-formed.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellix {

// Writes u as UTF-8 into out (room for 4 bytes) and returns the byte count.
// U+0000 is written as a blank: it has no glyph of its own.
inline std::size_t encode_utf8(char32_t u, char* out) {
    if (u < 0x80) {
        out[0] = static_cast<char>(u == 0 ? ' ' : u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (u >> 12));
        out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (u >> 18));
    out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}

// The byte count of the well-formed character at pos (pos < s.size()), or 0
// when none starts there.
std::size_t utf8_length_at(std::string_view s, std::size_t pos);

// Index of the first byte that does not begin a well-formed character
// (overlong forms and surrogates are not well-formed), or npos; invalid_count
// is how many such bytes there are in all.
std::size_t first_invalid_utf8(std::string_view s, std::size_t& invalid_count);

// Decodes the character at pos of text known to be well-formed, and moves pos past it.
char32_t decode_utf8(std::string_view s, std::size_t& pos);

}  // namespace pellix
