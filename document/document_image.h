// The document block every viewer carries, byte for byte as it lies in the
// program file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/text.h"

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

inline std::uint16_t image_length(const DocumentImage& image) {
    return static_cast<std::uint16_t>(image.length[0] | (image.length[1] << 8));
}

// The text area, read by 1-based position.
inline TextView text_of(const DocumentImage& image) {
    return TextView{image.text_area, text_capacity};
}

// The image of this program (each program links its own).
extern const DocumentImage program_image;

// Beside the image, every engine carries the version of pellix that built
// it: this marker, the version and a NUL. It is data, so the author's tool
// reads it from a program, a page's wasm or a foreign machine's engine
// without running anything.
inline constexpr char engine_version_marker[] = "\x05pellix engine ";
inline constexpr std::size_t engine_version_capacity = 32;  // characters after the marker

}  // namespace pellix
