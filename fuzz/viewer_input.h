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
//          is the code 255, 255 n a pause of n looks for a key (0: until the
//          program waits)
//
// Print jobs go into memory; an even start attribute is also the room there
// is for them, so that some jobs meet a full disk.
//
// Bytes missing at the end read as 0.
#pragma once

#include <cstdint>

namespace pellix::fuzz {

inline constexpr int setup_byte = 0, start_attr_byte = 1;
inline constexpr std::uint8_t raw_image_bit = 0x80;
inline constexpr int raw_header_size = 2;
inline constexpr int compact_header_size = 12;

inline constexpr std::uint8_t key_break = 3;
inline constexpr std::uint8_t key_escape = 255;

inline std::uint8_t setup_of(std::uint8_t adapter_kind, int colour_argument_plus_one) {
    return static_cast<std::uint8_t>((adapter_kind & 3) | ((colour_argument_plus_one & 31) << 2));
}

}  // namespace pellix::fuzz
