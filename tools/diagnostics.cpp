/*
 * Collects, counts and prints the source reader's diagnostics, and escapes text for a terminal.
 * add_diagnostic caps a list at diagnostic_limit and folds the overflow into one trailing tally
 * entry; error_count adds that tally in, and diagnostic_lines prints it last instead of sorting it
 * with the rest. format_diagnostics joins those lines, and escape_controls walks UTF-8 one
 * character at a time, checking the sorted invisible table through is_invisible.
 */
#include "tools/diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "charset/utf8.h"

namespace pellix {

SourceDiagnostic diagnostic_at(int line, int column, std::string message, Severity severity) {
    SourceDiagnostic d;
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    d.severity = severity;
    return d;
}

void add_diagnostic(std::vector<SourceDiagnostic>& list, SourceDiagnostic d) {
    if (list.size() < diagnostic_limit) {
        list.push_back(std::move(d));
        return;
    }
    if (list.size() == diagnostic_limit) list.push_back(diagnostic_at(0, 0, {}, Severity::note));
    ++list.back().more;
    list.back().more_errors += d.severity == Severity::error;
}

std::size_t error_count(const std::vector<SourceDiagnostic>& diagnostics) {
    std::size_t n = 0;
    // The tally entry is a note, so it adds only the errors it counted.
    for (const auto& d : diagnostics)
        n += (d.severity == Severity::error) + d.more_errors;
    return n;
}

bool has_errors(const std::vector<SourceDiagnostic>& diagnostics) {
    return error_count(diagnostics) > 0;
}

std::vector<std::string> diagnostic_lines(std::string_view file,
                                          const std::vector<SourceDiagnostic>& diagnostics) {
    // In source order, equal places kept in the order found. Not stable_sort:
    // its buffer comes from nothrow new, which the allocation test leaves alone.
    std::vector<std::size_t> order;
    order.reserve(diagnostics.size());
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        // Entries with more > 0 are tallies; they stay out of the sort and are printed at the end.
        if (diagnostics[i].more == 0) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SourceDiagnostic &x = diagnostics[a], &y = diagnostics[b];
        if (x.line != y.line) return x.line < y.line;
        // Ties fall back to the index, so std::sort gives the same order a stable sort would.
        return x.column != y.column ? x.column < y.column : a < b;
    });
    // Indexed by the Severity value, so this order must follow the enum: error, warning, note.
    static constexpr const char* words[] = {"error", "warning", "note"};
    std::vector<std::string> lines;
    auto line = [&](int l, int c, Severity s, const std::string& message) {
        std::string out(file);
        out += ':';
        out += std::to_string(l);
        out += ':';
        out += std::to_string(c);
        out += ": ";
        out += words[static_cast<int>(s)];
        out += ": ";
        out += message;
        lines.push_back(std::move(out));
    };
    for (const std::size_t i : order) {
        const SourceDiagnostic& d = diagnostics[i];
        line(d.line, d.column, d.severity, d.message);
        if (d.note_line > 0) line(d.note_line, d.note_column, Severity::note, d.note);
    }
    // add_diagnostic keeps the tally as the list's last entry, so only the back needs checking.
    if (!diagnostics.empty() && diagnostics.back().more > 0) {
        const SourceDiagnostic& d = diagnostics.back();
        lines.push_back(std::string(file) + ": note: ... and " + std::to_string(d.more) +
                        " more (" + std::to_string(d.more_errors) +
                        (d.more_errors == 1 ? " error" : " errors") + "), not listed");
    }
    return lines;
}

std::string format_diagnostics(std::string_view file,
                               const std::vector<SourceDiagnostic>& diagnostics) {
    std::string out;
    for (const std::string& line : diagnostic_lines(file, diagnostics)) {
        out += line;
        out += '\n';
    }
    return out;
}

namespace {

// Characters that show nothing of their own yet change what is shown around
// them: the format characters (bidi controls reorder a line so that a
// message reads otherwise than it is; zero-width ones hide a difference
// between two names) and the line and paragraph separators. Ranges, in order.
struct Range {
    char32_t first, last;
};
// Sorted and non-overlapping, as the binary search in is_invisible needs.
constexpr Range invisible[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool is_invisible(char32_t u) {
    // upper_bound finds the first range that starts above u, so only the range before it can
    // contain u; when no range starts at or below u, u is visible.
    const auto* r = std::upper_bound(std::begin(invisible), std::end(invisible), u,
                                     [](char32_t v, const Range& x) { return v < x.first; });
    return r != std::begin(invisible) && u <= (r - 1)->last;
}

}  // namespace

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char b) {
        char s[5];
        std::snprintf(s, sizeof s, "\\x%02X", b);
        out += s;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A length of 0 or 1 covers ASCII and malformed bytes alike: both are judged as single
        // bytes, and the loop always advances at least one byte.
        const std::size_t n = utf8_length_at(text, i);
        // U+0080..U+009F are C2 80..C2 9F.
        const bool control = n <= 1 ? b < 0x20 || b >= 0x7F
                                    : b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        std::size_t next = i;
        // Only multi-byte characters that are not controls are decoded; anything else leaves u at
        // 0, which lies below the first range, so is_invisible returns false for it.
        const char32_t u = !control && n > 1 ? decode_utf8(text, next) : 0;
        if (is_invisible(u)) {
            char s[12];
            std::snprintf(s, sizeof s, "\\u{%04X}", static_cast<unsigned>(u));
            out += s;
        } else if (!control) {
            out.append(text.substr(i, n));
        } else {
            // A C1 character such as C2 85 becomes \xC2\x85, one escape per byte.
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        }
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

}  // namespace pellix
