// What the viewer will make of the compiled text: its title line, and
// whether the image and the index can hold it.
#include <algorithm>

#include "document/document.h"
#include "tools/source_reader.h"

namespace pellix {

// Phrase for the title warning; any permission other than the two printing ones reads as "no
// printing".
const char* permission_words(PrintPermission permission) {
    return permission == PrintPermission::printer_or_file ? "printing to a printer or a file"
           : permission == PrintPermission::printer_only  ? "printing to a printer"
                                                          : "no printing";
}

namespace source_reader {

namespace {

// "; N bytes too many; the largest sections: ..." for a front end that
// names its sections (a source in braces shows its size itself).
std::string largest_sections(const std::vector<BuilderSection>& sections, std::size_t size) {
    // A front end with no sections, such as the brace reader, gets nothing appended; the caller
    // asks only when size exceeds text_capacity, so the subtraction cannot wrap.
    if (sections.empty()) return {};
    std::string said = "; " + std::to_string(size - text_capacity) + " bytes too many";
    struct Size {
        std::size_t bytes;
        const BuilderSection* section;
    };
    std::vector<Size> sizes;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Each section runs to the next one's begin, the last to the end of the text: sections at
        // 0 and 4,000 in a 10,500-byte text measure 4,000 and 6,500 bytes.
        const std::size_t end = i + 1 < sections.size() ? sections[i + 1].begin : size;
        sizes.push_back({end - sections[i].begin, &sections[i]});
    }
    // Largest first; the stable sort keeps source order between equal sizes, and at most three are
    // named.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const Size& a, const Size& b) { return a.bytes > b.bytes; });
    said += "; the largest sections:";
    for (std::size_t i = 0; i < sizes.size() && i < 3; ++i) {
        said += (i ? ", '" : " '") + sizes[i].section->name + "' (line " +
                std::to_string(sizes[i].section->where.line) + ", " +
                std::to_string(sizes[i].bytes) + " bytes)";
    }
    return said;
}

}  // namespace

// Decides from the first byte (a title letter or not) and from whether any line end exists. 'yes'
// needs the letter and a line end, 'no' forbids a letter on a first line that ends, and an unasked
// title only warns. Errors stand at the first byte's origin, or at the text's end when it is
// empty.
bool check_title(Builder& r, TitleRequest request, bool warn_unasked) {
    const std::string& t = r.out.text;
    const SourcePosition at = t.empty() ? r.out.end : r.out.origin[0];
    const bool letter = !t.empty() && is_title_letter(static_cast<std::uint8_t>(t[0]));
    const bool ends = t.find(line_end) != std::string::npos;
    if (request == TitleRequest::yes && !letter) {
        std::string found = t.empty() ? "the text is empty" : "not '" + std::string(1, t[0]) + "'";
        r.error(at,
                "the title line must start with '#' (no printing), 'p' (printing to a printer) "
                "or 'f' (to a printer or a file): " +
                    found);
        return false;
    }
    if (request == TitleRequest::no && letter && ends) {
        r.error(at, std::string("the first line starts with '") + t[0] +
                        "', so the viewer reads it as a title line; start it with another "
                        "character, or write 'title: yes'");
        return false;
    }
    // A title letter without a line end is body text, which 'title: no' asks for.
    if (letter && !ends && request != TitleRequest::no) {
        r.error(at, "the title line has no line end");
        return false;
    }
    if (request == TitleRequest::unspecified && letter && warn_unasked) {
        add_diagnostic(
            r.diagnostics,
            diagnostic_at(at.line, at.column,
                          std::string("the first line starts with '") + t[0] +
                              "' and becomes the title line (" +
                              permission_words(title_permission(static_cast<std::uint8_t>(t[0]))) +
                              "); write 'title: yes' in the header to say so",
                          Severity::warning));
    }
    // With 'no', a lettered first line that ends has already returned false, so true comes only
    // from 'yes' or an unspecified request.
    return letter && ends;
}

// Adds one error for the total size, one for too many body line ends and one per over-wide line;
// the text itself is left as it is.
void check_capacity(Builder& r, bool title) {
    const std::string& t = r.out.text;
    // An index past origin, as for an empty text, falls to out.end.
    auto where = [&](std::size_t i) {
        return i < r.out.origin.size() ? r.out.origin[i] : r.out.end;
    };
    if (t.size() > static_cast<std::size_t>(text_capacity)) {
        // Reported at index text_capacity, the first byte that does not fit, which the message
        // counts from 1.
        const SourcePosition p = where(text_capacity);
        r.error(p, "the text is " + std::to_string(t.size()) + " bytes; at most " +
                       std::to_string(text_capacity) + " fit (this is byte " +
                       std::to_string(text_capacity + 1) + ")" +
                       largest_sections(r.sections, t.size()));
    }
    // With title set the body starts after the first line end, so the title line's end is not
    // counted against the index.
    const std::size_t body_start = title ? t.find(line_end) + 1 : 0;
    constexpr std::size_t max_line_ends = line_table_capacity - 2;
    std::size_t line_ends = 0, first_too_many = 0;
    for (std::size_t i = body_start; i < t.size(); ++i) {
        if (t[i] != line_end) continue;
        // first_too_many keeps the index of the first line end beyond the limit, where the error
        // points.
        if (++line_ends == max_line_ends + 1) first_too_many = i;
    }
    if (line_ends > max_line_ends) {
        const SourcePosition p = where(first_too_many);
        r.error(p, "the body has " + std::to_string(line_ends) + " line ends; at most " +
                       std::to_string(max_line_ends) + " can be indexed, and the text is cut here");
    }
    // Columns on screen, counted as the screen counts them; the last line
    // ends with the text.
    const TextView text{reinterpret_cast<const std::uint8_t*>(t.data()),
                        static_cast<int>(t.size())};
    int width = 0;
    int crossing = 0;  // where the line first passes the limit
    // Positions are 1-based, and the extra pass at size + 1 closes the last line, which has no
    // line end. crossing keeps the piece where the width first passes the limit, and the error
    // points at that piece (crossing - 1 as a text index).
    for (int p = 1; p <= text.size + 1;) {
        const TextStep step = text_step(text, p);
        if (step.piece == Piece::line_end || p > text.size) {
            if (width > line_width_limit) {
                const SourcePosition at = where(static_cast<std::size_t>(crossing - 1));
                r.error(at, "line is " + std::to_string(width) + " columns wide; at most " +
                                std::to_string(line_width_limit) + " fit (a TAB counts " +
                                std::to_string(tab_columns) + ")");
            }
            width = 0;
            crossing = 0;
        } else {
            width += columns_of(step);
            if (width > line_width_limit && crossing == 0) crossing = p;
        }
        p = step.next;
    }
}

}  // namespace source_reader
}  // namespace pellix
