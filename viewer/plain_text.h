// The document as plain text, for when the output is not a terminal.
#pragma once

#include <cstddef>

#include "document/document_image.h"

namespace pellix {

// Writes the body as UTF-8 with LF line ends: link markers with their
// digits and style codes left out, tabs as eight blanks (the width they
// take on the screen).
void write_plain_text(const DocumentImage& image,
                      void (*emit)(const char* bytes, std::size_t n, void* context), void* context);

}  // namespace pellix
