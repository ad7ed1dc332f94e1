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
};

SourceDiagnostic diagnostic_at(int line, int column, std::string message,
                               Severity severity = Severity::error);

std::size_t error_count(const std::vector<SourceDiagnostic>& diagnostics);
bool has_errors(const std::vector<SourceDiagnostic>& diagnostics);

// "file:line:column: error: message" lines in source order, each followed by its note.
std::string format_diagnostics(std::string_view file,
                               const std::vector<SourceDiagnostic>& diagnostics);

}  // namespace pellix
