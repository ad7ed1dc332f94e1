// Writes a document image back out as a source that compiles to the same image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/document_image.h"

namespace pellix {

// The second comment line of an extracted source.
inline constexpr std::string_view extract_format_note =
    "in pellix's own source format; a viewer built from Markdown keeps no Markdown";

// The UTF-8 form of a byte's code page 437 glyph (byte 0 as a space).
void append_glyph(std::string& out, std::uint8_t b);

// Links to lines that exist become {link name} with a {label name} at the end
// of the line they lead to, so that the source can be edited; other links
// keep their digits as written. comment (if not empty) opens the header,
// followed by extract_format_note.
std::string extract_source(const DocumentImage& image, std::string_view comment = {});

}  // namespace pellix
