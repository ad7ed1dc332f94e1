// What the source reader and the review report: a place in the source, what
// is wrong there, and how much it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

enum class Severity : std::uint8_t { error, warning, note };

struct SourceDiagnostic {
    int line = 0;    // 1-based line of the source file
    int column = 0;  // 1-based, in characters
    std::string message;
    Severity severity = Severity::error;
    // A second place the message refers to (the first definition of a label); line 0 when none.
    int note_line = 0;
    int note_column = 0;
    std::string note;
    // Only on the entry that closes a full list: how many more were found
    // and not kept, and how many of those are errors.
    std::size_t more = 0;
    std::size_t more_errors = 0;
};

// A list keeps this many diagnostics (a document of 10,000 bytes rarely has
// more) and counts the rest in one more entry, so that a wrong file given as
// a source cannot fill the memory with messages.
inline constexpr std::size_t diagnostic_limit = 1000;

// Appends d, or counts it when the list is full.
void add_diagnostic(std::vector<SourceDiagnostic>& list, SourceDiagnostic d);

SourceDiagnostic diagnostic_at(int line, int column, std::string message,
                               Severity severity = Severity::error);

std::size_t error_count(const std::vector<SourceDiagnostic>& diagnostics);
bool has_errors(const std::vector<SourceDiagnostic>& diagnostics);

// "file:line:column: error: message" lines in source order, each followed by
// its note; then, for a full list, how many more were found. The lines
// carry no line end of their own.
std::vector<std::string> diagnostic_lines(std::string_view file,
                                          const std::vector<SourceDiagnostic>& diagnostics);
// The same lines, each ended by a new line.
std::string format_diagnostics(std::string_view file,
                               const std::vector<SourceDiagnostic>& diagnostics);

// text made harmless for a terminal: every byte of a control character
// (C0, DEL, and C1 whether a raw byte or UTF-8 encoded) and every byte that
// is not part of well-formed UTF-8 becomes \xNN, new lines included; a
// character that shows nothing yet changes what is shown (a bidi control, a
// zero-width space, a line separator) becomes \u{202E}; printable UTF-8
// stays readable. A backslash stays as it is.
std::string escape_controls(std::string_view text);

}  // namespace pellix
