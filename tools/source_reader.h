// What the files of the source reader share: the reader's state as it goes
// through the text, and the steps compile_source takes. Only for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/image_source.h"

namespace pellix::source_reader {

// The line end as it stands in the text being compiled.
inline constexpr char line_end = static_cast<char>(byte_cr);

enum class TitleRequest : std::uint8_t { unspecified, yes, no };

// What the header asks of the text.
struct BodyOptions {
    int first_line = 1;
    std::uint8_t status = 0, text_colour = 0, highlight = 0;
    TitleRequest title = TitleRequest::unspecified;
    bool warn_unasked_title = false;
    bool fix_typography = false;
};

// A {label name}, found while reading.
struct Label {
    std::size_t document_line = 0;  // line ends before it, so 0 is the first line
    SourcePosition where;
};

// The reader's place in the text and what it has made of it so far.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    std::vector<SourceDiagnostic>& diagnostics;
    CompiledText& out;
    std::size_t line_ends = 0;
    std::map<std::string, Label, std::less<>> labels;
    bool fix_typography = false;

    void error(int l, int c, std::string message) {
        add_diagnostic(diagnostics, diagnostic_at(l, c, std::move(message)));
    }
    void put(char b, int l, int c) {
        out.text.push_back(b);
        out.origin.push_back({l, c});
        line_ends += b == line_end;
    }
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

// The text after the header, with its markup, into r.out.
void read_text(Reader& r);

// --- source_labels.cpp -----------------------------------------------------

void define_label(Reader& r, std::string_view name, int line, int column);
// Gives every {link name} the number of its label's line.
void resolve_labels(Reader& r, bool title);

// --- source_checks.cpp -----------------------------------------------------

// What the viewer will make of the first line, checked against the header's
// wish; true when it is a title line.
bool check_title(Reader& r, TitleRequest request, bool warn_unasked);
// Size, line ends and widths: what the image and the viewer's index can hold.
void check_capacity(Reader& r, bool title);

// --- source_header.cpp -----------------------------------------------------

// Reads the header into options; body_begin is where the text after '---'
// starts. False when no '---' line ends the header.
bool read_header(std::string_view source, BodyOptions& options, std::size_t& body_begin,
                 std::vector<SourceDiagnostic>& diagnostics);

}  // namespace pellix::source_reader
