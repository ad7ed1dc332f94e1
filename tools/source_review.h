// The author's questions about a compiled document that the image format
// itself allows: links that lead nowhere, menu entries that do not work,
// digits that join a link's number, a style left on, markup in the title.
#pragma once

#include <string_view>
#include <vector>

#include "tools/image_source.h"

namespace pellix {

// Reads the document as the viewer will (title line, line index) and adds
// what it finds to diagnostics.
void review_document(const CompiledText& compiled, const DocumentImage& image,
                     std::vector<SourceDiagnostic>& diagnostics);

// compile_source, then review_document: every problem of a source at once.
bool check_source(std::string_view source, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, const SourceOptions& options = {});

}  // namespace pellix
