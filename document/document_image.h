// The document block every viewer carries, byte for byte as it lies in the
// program file, and the bytes with a meaning inside its text.
#pragma once

#include <cstdint>

namespace pellix {

inline constexpr int text_capacity = 10000;
inline constexpr std::uint8_t marker_bytes[6] = {5, 'Z', 'Z', 'Z', 'Z', 'Z'};

// 10,011 bytes, no padding: length (little-endian L = text bytes + 1), the
// "ZZZZZ" marker, the text area (space-filled from position L on), then the
// status, text and highlight attributes.
struct DocumentImage {
    std::uint8_t length[2];
    std::uint8_t marker[6];
    std::uint8_t text_area[text_capacity];
    std::uint8_t status_colour;
    std::uint8_t text_colour;
    std::uint8_t highlight_colour;
};
static_assert(sizeof(DocumentImage) == 10011, "the image layout is fixed byte for byte");

inline constexpr std::uint8_t byte_cr = 13;
inline constexpr std::uint8_t byte_tab = 9;
inline constexpr std::uint8_t link_marker = 15;

// Engine constants that interpret the text.
inline constexpr std::uint8_t left_margin = 0;

inline bool is_style_code(std::uint8_t b) {
    return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17;
}
inline bool is_style_on(std::uint8_t b) {
    return b == 3 || b == 6 || b == 16;
}
inline bool is_digit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

enum class PrintPermission : std::uint8_t { none, printer_only, printer_or_file };

inline std::uint16_t image_length(const DocumentImage& image) {
    return static_cast<std::uint16_t>(image.length[0] | (image.length[1] << 8));
}

// The image of this program (each program links its own).
extern const DocumentImage program_image;

}  // namespace pellix
