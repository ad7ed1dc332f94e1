// The header lines before '---'.
#include "tools/colour_names.h"
#include "tools/source_reader.h"

namespace pellix {

// A value starting with a digit, or an empty one, is read as a number, and anything above 255 gets
// the same message as an unreadable number. Anything else, "-1" included, goes to the colour-name
// reader.
std::optional<long> read_colour(std::string_view value, std::string_view name, int line, int column,
                                std::vector<SourceDiagnostic>& diagnostics) {
    using source_reader::parse_number;
    using source_reader::position_of;
    const std::string what = "colour '" + std::string(name) + "'";
    if (value.empty() || (value[0] >= '0' && value[0] <= '9')) {
        const std::optional<long> n = parse_number(value);
        if (n && *n <= 255) return n;
        add_diagnostic(diagnostics,
                       diagnostic_at(line, column,
                                     what + " must be 0..255, decimal or 0x.., or colour names; " +
                                         colour_name_help()));
        return std::nullopt;
    }
    // named.error_at is a byte offset within value; position_of turns it into a column counted
    // from the value's own column.
    const NamedAttribute named = read_colour_names(value);
    if (named.ok) return named.attribute;
    // Columns count characters, as in every message.
    const int at = position_of(value, named.error_at, {line, column}).column;
    add_diagnostic(diagnostics, diagnostic_at(line, at,
                                              what + ": " + named.error + "; " +
                                                  colour_name_help() + ", or a number 0..255"));
    return std::nullopt;
}

namespace source_reader {

// The header: colours and the title wish, one "name: value" a line, ';' for
// a comment, up to the '---' line.
bool read_header(std::string_view source, BodyOptions& options, std::size_t& body_begin,
                 std::vector<SourceDiagnostic>& diagnostics) {
    // Indexed as names: status, text, highlight; each stays empty until a line sets it.
    std::optional<long> colours[3];
    static constexpr std::string_view names[3] = {"status", "text", "highlight"};
    TitleRequest title = TitleRequest::unspecified;
    std::size_t pos = 0;
    int line = 1;
    bool separator = false;
    const std::size_t errors_before = error_count(diagnostics);
    // One header line per pass; a CR before the LF is dropped, so CRLF sources read the same.
    // After a last line without LF, pos runs one past the end, which ends the loop.
    while (pos < source.size()) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view l = source.substr(pos, end - pos);
        if (l.ends_with('\r')) l.remove_suffix(1);
        pos = end + 1;
        std::string_view bare = l;  // an editor may leave blanks behind it
        while (bare.ends_with(' ') || bare.ends_with('\t'))
            bare.remove_suffix(1);
        // Only trailing blanks are stripped, so " ---" is no separator but an unknown header line.
        if (bare == "---") {
            separator = true;
            break;
        }
        if (!l.empty() && l[0] != ';') {
            // The name is not trimmed, so "text : 7" is unknown. Without a colon the whole line is
            // the name and the value is empty. In "text: 7" the value starts at byte 6, column 7.
            const std::size_t colon = l.find(':');
            std::string_view name = l.substr(0, colon);
            std::string_view value =
                colon == std::string_view::npos ? std::string_view{} : l.substr(colon + 1);
            while (value.starts_with(' ') || value.starts_with('\t'))
                value.remove_prefix(1);
            while (value.ends_with(' ') || value.ends_with('\t'))
                value.remove_suffix(1);
            const int value_column =
                value.empty() ? 1 : static_cast<int>(value.data() - l.data()) + 1;
            bool known = false;
            // A name given twice takes its last value; a refused value sets the slot back to
            // empty.
            for (int i = 0; i < 3; ++i) {
                if (name != names[i]) continue;
                known = true;
                colours[i] = read_colour(value, name, line, value_column, diagnostics);
            }
            if (name == "title") {
                known = true;
                if (value == "yes") {
                    title = TitleRequest::yes;
                } else if (value == "no") {
                    title = TitleRequest::no;
                } else {
                    add_diagnostic(diagnostics, diagnostic_at(line, value_column,
                                                              "'title' must be 'yes' or 'no'"));
                }
            }
            if (!known)
                add_diagnostic(
                    diagnostics,
                    diagnostic_at(line, 1, "unknown header line '" + std::string(l) + "'"));
        }
        ++line;
    }
    // Returns before options is touched.
    if (!separator) {
        add_diagnostic(diagnostics, diagnostic_at(line, 1, "no '---' line ends the header"));
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        // Missing colours are named only when the header added no error, so a refused value, which
        // leaves its slot empty, is not reported again as missing.
        if (!colours[i] && error_count(diagnostics) == errors_before) {
            add_diagnostic(
                diagnostics,
                diagnostic_at(1, 1, "the header needs a '" + std::string(names[i]) + ":' colour"));
        }
    }
    options.first_line = line + 1;
    // Missing colours become 0; true means only that '---' was found, with any errors left in
    // diagnostics.
    options.build.status = static_cast<std::uint8_t>(colours[0].value_or(0));
    options.build.text_colour = static_cast<std::uint8_t>(colours[1].value_or(0));
    options.build.highlight = static_cast<std::uint8_t>(colours[2].value_or(0));
    options.build.title = title;
    options.build.warn_unasked_title = true;
    // When '---' ends the source without a line end, pos is one past the end; clamped, the body is
    // empty.
    body_begin = pos < source.size() ? pos : source.size();
    return true;
}

}  // namespace source_reader
}  // namespace pellix
