// Reads a document source (header with colours, UTF-8 text with markup) into a
// DocumentImage, reporting every problem with its source line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"
#include "tools/diagnostics.h"

namespace pellix {

struct SourcePosition {
    int line = 0;
    int column = 0;
};

// A link written as {link N} or {link name}: where its marker landed in the
// text and how many digits the markup gave it.
struct MarkupLink {
    std::size_t marker = 0;
    std::size_t digits = 0;
    std::string label;     // empty for a numbered link
    bool resolved = true;  // false when the label was unknown: no digits were written
    // Written {link N pick}: the author knows it is an Alt pick. The image
    // cannot say which links are picks; this only answers the review.
    bool pick = false;
};

// What a compile leaves for a closer look at the document (see source_review.h).
struct CompiledText {
    std::string text;                    // the document bytes, even beyond the capacity
    std::vector<SourcePosition> origin;  // where each byte of text came from
    std::vector<MarkupLink> links;       // in text order
    SourcePosition end;                  // just past the last character of the source
};

// What the author asks of the reader beyond the source itself.
struct SourceOptions {
    // Typographic quotes, dashes and ellipses (which have no code page 437
    // byte) are written as their plain forms instead of being errors.
    bool fix_typography = false;
};

// The plain form of a typographic character that code page 437 lacks
// (U+2019 gives "'", U+2026 "..."), or an empty view when it has none.
std::string_view plain_typography(char32_t u);

// True when the source gives a well-formed image (warnings allowed); image is
// filled either way as far as the source allowed.
bool compile_source(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled = nullptr,
                    const SourceOptions& options = {});

// The text alone (no header): used by tests for small fixture documents.
bool compile_text(std::string_view text, std::uint8_t status, std::uint8_t text_colour,
                  std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled = nullptr);

// Fills length, marker, fill spaces and colours around the given text bytes,
// which must not exceed the text capacity.
void make_image(std::string_view text_bytes, std::uint8_t status, std::uint8_t text_colour,
                std::uint8_t highlight, DocumentImage& image);

// A label name: a letter, then letters, digits, '-', '_' or '.'.
bool is_label_name(std::string_view name);

// What a title line allows, as the author's tools word it.
const char* permission_words(PrintPermission permission);

}  // namespace pellix
