// Reads a Markdown source (CommonMark with GitHub's tables and task lists,
// parsed by cmark-gfm) and lays it out for the 80-column screen: the second
// front end of the document builder, beside the brace reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"
#include "document/text.h"
#include "tools/diagnostics.h"
#include "tools/image_source.h"

namespace pellix {

struct MarkdownOptions {
    // A contents menu of the level-2 headings even in a document of three
    // headings or fewer (--toc); one is made anyway above that.
    bool contents = false;
};

// The columns a laid-out line may take: the screen's, less the margin the
// viewer puts before every line.
inline constexpr int markdown_width = line_width_limit - left_margin;

// Empty where this pellix reads Markdown. A build without cmark-gfm links
// tools/markdown_missing.cpp instead, where it is what to install, and the
// readers below only report it.
std::string_view markdown_missing();

// The same contract as compile_source: true when the source gives a
// well-formed image (warnings allowed); image is filled either way.
bool compile_markdown(std::string_view source, DocumentImage& image,
                      std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled = nullptr,
                      const MarkdownOptions& options = {});

// compile_markdown, then the review of the document that check_source makes.
bool check_markdown(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics,
                    const MarkdownOptions& options = {});

// A heading's anchor as GitHub makes it from the heading's text: lower case,
// punctuation dropped, spaces to '-'. Repeats are numbered by the caller.
std::string heading_anchor(std::string_view text);

}  // namespace pellix
