// How the viewer fuzzer reads its input; shared with the seed maker so both
// agree byte for byte. Numbers are little-endian.
//
//   0      setup: bits 0-1 the adapter kind (0 gives 3), bits 2-6 the colour
//          argument (0: none, n: the decimal text of n - 1), bit 7 a raw image
//   1      the start attribute
//   raw:   the next 10,011 bytes are the image as it lies in the program
//   else:  2-3 L, 4-6 the status, text and highlight colours, 7 the byte that
//          fills the text area, 8-9 where the text bytes go (0-based), 10-11
//          how many text bytes follow
//   then   the keys, one code a byte: 3 is a break request (Ctrl-C), 255 255
//          is the code 255, 255 254 lo hi a pause of so many ms, 255 n a
//          pause of n looks for a key (0: until the program waits)
//
// Print jobs go into memory; an even start attribute is also the room there
// is for them, so that some jobs meet a full disk.
//
// Bytes missing at the end read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/headless/key_notation.h"

namespace pellix::fuzz {

inline constexpr int setup_byte = 0, start_attr_byte = 1;
inline constexpr std::uint8_t raw_image_bit = 0x80;
inline constexpr int raw_header_size = 2;
inline constexpr int compact_header_size = 12;

inline constexpr std::uint8_t key_break = 3;
inline constexpr std::uint8_t key_escape = 255;

inline constexpr std::uint8_t pause_ms = 254;
inline constexpr std::uint32_t most_polls = 253;

// One step of a key script as the fuzzer reads it; a long pause of looks
// becomes several.
inline void append_key(std::string& out, const ScriptedKey& k) {
    const auto byte = [&](std::uint32_t b) { out.push_back(static_cast<char>(b & 0xFF)); };
    if (k.is_break) return byte(key_break);
    if (!k.is_pause) {
        if (k.code == key_escape) byte(key_escape);
        return byte(k.code);
    }
    if (k.ms > 0) {
        byte(key_escape);
        byte(pause_ms);
        byte(k.ms);
        return byte(k.ms >> 8);
    }
    std::uint32_t polls = k.polls;
    do {
        const std::uint32_t n = polls < most_polls ? polls : most_polls;
        byte(key_escape);
        byte(n);
        polls -= n;
    } while (polls > 0);
}

// Reads the step at data[pos] and moves pos past it; false when the bytes
// end inside it.
inline bool read_key(const std::uint8_t* data, std::size_t size, std::size_t& pos, ScriptedKey& k) {
    k = ScriptedKey{};
    const std::uint8_t code = data[pos++];
    if (code == key_break) {
        k = ScriptedKey{key_break, true};
        return true;
    }
    if (code != key_escape) {
        k.code = code;
        return true;
    }
    if (pos >= size) return false;
    const std::uint8_t n = data[pos++];
    if (n == key_escape) {
        k.code = key_escape;
        return true;
    }
    k.is_pause = true;
    if (n != pause_ms) {
        k.polls = n;
        return true;
    }
    if (pos + 2 > size) return false;
    k.ms = data[pos] | static_cast<std::uint32_t>(data[pos + 1]) << 8;
    pos += 2;
    return true;
}

inline std::uint8_t setup_of(std::uint8_t adapter_kind, int colour_argument_plus_one) {
    return static_cast<std::uint8_t>((adapter_kind & 3) | ((colour_argument_plus_one & 31) << 2));
}

}  // namespace pellix::fuzz
