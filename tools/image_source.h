// Reads a document source (header with colours, UTF-8 text with markup) into a
// DocumentImage, reporting every problem with its source line and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"

namespace pellix {

struct SourceDiagnostic {
    int line = 0;    // 1-based line of the source file
    int column = 0;  // 1-based, in characters
    std::string message;
};

// True when the source gives a well-formed image; image is filled either way
// as far as the source allowed.
bool compile_source(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics);

// The text alone (no header): used by tests for small fixture documents.
bool compile_text(std::string_view text, std::uint8_t status, std::uint8_t text_colour,
                  std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics);

// Fills length, marker, fill spaces and colours around the given text bytes,
// which must not exceed the text capacity.
void make_image(std::string_view text_bytes, std::uint8_t status, std::uint8_t text_colour,
                std::uint8_t highlight, DocumentImage& image);

}  // namespace pellix
