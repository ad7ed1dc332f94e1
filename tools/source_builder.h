// The document builder every source format feeds: bytes with the place in
// the source each came from, labels, links to them, and diagnostics. A front
// end (the brace reader, the Markdown reader) only turns its syntax into
// these calls; the title rule, labels, capacity and the image are worked
// out here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/image_source.h"

namespace pellix {

enum class TitleRequest : std::uint8_t { unspecified, yes, no };

// What a front end asks of the text as a whole.
struct BuildOptions {
    std::uint8_t status = 0, text_colour = 0, highlight = 0;
    TitleRequest title = TitleRequest::unspecified;
    bool warn_unasked_title = false;
};

// A label, found while reading.
struct BuilderLabel {
    std::size_t document_line = 0;  // line ends before it, so 0 is the first line
    SourcePosition where;
};

// A part of the document that a size error may name: it runs from begin to
// the next section's begin.
struct BuilderSection {
    std::string name;
    std::size_t begin = 0;  // index into the text
    SourcePosition where;
};

// The document as it is being built.
struct Builder {
    std::vector<SourceDiagnostic>& diagnostics;
    CompiledText& out;
    std::size_t line_ends = 0;
    std::map<std::string, BuilderLabel, std::less<>> labels;
    std::vector<BuilderSection> sections;

    void error(SourcePosition at, std::string message) {
        add_diagnostic(diagnostics, diagnostic_at(at.line, at.column, std::move(message)));
    }
    void warning(SourcePosition at, std::string message) {
        add_diagnostic(diagnostics,
                       diagnostic_at(at.line, at.column, std::move(message), Severity::warning));
    }
    void put(char b, SourcePosition at) {
        out.text.push_back(b);
        out.origin.push_back(at);
        line_ends += is_line_end(static_cast<std::uint8_t>(b));
    }
};

// How a front end takes characters that code page 437 lacks: typographic
// ones refused (with their plain form named) or written plain; the brace
// format can write a control byte as {byte N}, which its errors suggest.
enum class CharacterRules : std::uint8_t { braces, braces_fixing_typography, markdown };

// One character of text as its code page 437 byte. A typographic character
// that has a plain form is written plain where the rules say so; any other
// character without a byte, or one that would be read as a control byte, is
// an error at `at`. False when nothing was written.
bool put_character(Builder& b, char32_t u, SourcePosition at, CharacterRules rules);
// The same, the bytes left in `bytes` instead of written.
bool character_bytes(Builder& b, char32_t u, SourcePosition at, CharacterRules rules,
                     std::string& bytes);

// A link marker whose digits are the line of the label `name`, written
// once every label is known; pick as in {link NAME pick}.
void put_label_link(Builder& b, std::string_view name, SourcePosition at, bool pick = false);
// A link marker and the digits as given.
void put_numbered_link(Builder& b, std::string_view digits, SourcePosition at, bool pick = false);
// Names the line being written.
void define_label(Builder& b, std::string_view name, SourcePosition at);

// Title line, labels, capacity, then the image from the text; true when no
// error was added since the builder began.
bool finish_build(Builder& b, const BuildOptions& options, DocumentImage& image,
                  std::size_t errors_before);

// A colour value: a number 0..255, or names such as "white on blue"; an
// error at line:column (the value's first character) when it is neither.
std::optional<long> read_colour(std::string_view value, std::string_view name, int line, int column,
                                std::vector<SourceDiagnostic>& diagnostics);

}  // namespace pellix
