// What the files of the brace reader and the builder share: the reader's
// place in the text, and the steps they take. Only for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source_builder.h"

namespace pellix::source_reader {

// The line end as it stands in the text being compiled.
inline constexpr char line_end = static_cast<char>(byte_cr);

// What the header asks of the text.
struct BodyOptions {
    int first_line = 1;
    BuildOptions build;
    bool fix_typography = false;
};

// The brace reader's place in the text; what it makes goes to the builder.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    Builder& b;
    bool fix_typography = false;
};

// --- source_text.cpp -------------------------------------------------------

// Line and column (in characters) of byte index i, counting from `start`;
// the bytes before i must be well-formed UTF-8.
SourcePosition position_of(std::string_view s, std::size_t i, SourcePosition start);

// Reports a source that is not UTF-8 once, not at every foreign byte.
bool check_utf8(std::string_view s, SourcePosition start,
                std::vector<SourceDiagnostic>& diagnostics);

// A decimal or 0x.. number up to 1,000,000.
std::optional<long> parse_number(std::string_view s);

// The text after the header, with its markup, into the builder.
void read_text(Reader& r);

// --- source_labels.cpp -----------------------------------------------------

// Gives every link to a label the number of its label's line.
void resolve_labels(Builder& b, bool title);

// --- source_checks.cpp -----------------------------------------------------

// What the viewer will make of the first line, checked against the wish;
// true when it is a title line.
bool check_title(Builder& b, TitleRequest request, bool warn_unasked);
// Size, line ends and widths: what the image and the viewer's index can hold.
void check_capacity(Builder& b, bool title);

// --- source_header.cpp -----------------------------------------------------

// Reads the header into options; body_begin is where the text after '---'
// starts. False when no '---' line ends the header.
bool read_header(std::string_view source, BodyOptions& options, std::size_t& body_begin,
                 std::vector<SourceDiagnostic>& diagnostics);

}  // namespace pellix::source_reader
