/*
 * Looks over a compiled document image for what the viewer will do other than the source seems to
 * say. check_source compiles a source and, when a header was read (compiled.end.line above 0),
 * calls review_document. That function reads the title line and builds the viewer's index from the
 * image. It then adds errors for links that lead nowhere or whose number a following digit
 * lengthens, and warnings for markup in the title row, links no key reaches, control bytes in a
 * printable document and a style left on. Review turns the image's 1-based positions back into
 * source positions through compiled.origin.
 */
#include "tools/source_review.h"

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "tools/extract_source.h"
#include "tools/markup.h"

namespace pellix {

namespace {

// A style code as its markup: {u}, {/u}, ...
std::string markup_of(const StyleCode* style) {
    // A null pointer yields an empty string.
    return style ? markup_of(*style) : std::string();
}

struct Review {
    const CompiledText& compiled;
    const DocumentImage& image;
    std::vector<SourceDiagnostic>& diagnostics;

    // Position p sits at origin[p - 1]; a position beyond the compiled text falls to compiled.end.
    SourcePosition at(int p) const {  // p is a 1-based text position
        const auto i = static_cast<std::size_t>(p - 1);
        return i < compiled.origin.size() ? compiled.origin[i] : compiled.end;
    }
    void report(int p, Severity severity, std::string message) {
        const SourcePosition s = at(p);
        add_diagnostic(diagnostics, diagnostic_at(s.line, s.column, std::move(message), severity));
    }
};

// Finds the markup record of the marker at 1-based p by a linear scan; nullptr for a marker that
// no markup link made.
const MarkupLink* markup_link_at(const CompiledText& compiled, int p) {
    for (const MarkupLink& link : compiled.links) {
        if (link.marker == static_cast<std::size_t>(p - 1)) return &link;
    }
    return nullptr;
}

// The rows of text a page shows; a digit key looks at them and the line below.
constexpr int page_lines = 23;

// Marks the markers a digit key 1..9 reaches: the key takes the first entry
// of its digit from the top line of the page to the line below the page.
// The page can start at any line up to the last page's top by scrolling,
// and at any line a link leads to.
std::vector<bool> reached_by_digit_keys(const TextView& text, const DocumentIndex& index, int end) {
    const int last = index.last_line;
    std::vector<bool> top(static_cast<std::size_t>(last) + 1, false);
    for (int line = 1; line <= last && line <= std::max(1, last - (page_lines - 1)); ++line)
        top[static_cast<std::size_t>(line)] = true;
    for (int p = next_link_marker(text, index.line_table.entries[1], end); p != 0;
         p = next_link_marker(text, p + 1, end)) {
        if (const int target = link_target(text, p, index.last_line))
            top[static_cast<std::size_t>(target)] = true;
    }
    // Indexed by 1-based text position; for each possible top and each digit, the marker
    // menu_entry_on_page returns (0 for none) is marked.
    std::vector<bool> reached(static_cast<std::size_t>(end) + 2, false);
    for (int line = 1; line <= last; ++line) {
        if (!top[static_cast<std::size_t>(line)]) continue;
        for (std::uint8_t digit = '1'; digit <= '9'; ++digit) {
            const int marker =
                menu_entry_on_page(text, index.line_table.entries[line], end, digit, page_lines);
            if (marker != 0) reached[static_cast<std::size_t>(marker)] = true;
        }
    }
    return reached;
}

// Whether a reader can follow each link, and whether its menu number and
// its Alt pick agree.
void review_reach(Review& r, const TextView& text, const DocumentIndex& index, int body_start,
                  int end) {
    const std::vector<bool> reached = reached_by_digit_keys(text, index, end);
    for (int p = next_link_marker(text, body_start, end); p != 0;
         p = next_link_marker(text, p + 1, end)) {
        // A link that leads nowhere has its error already.
        if (link_target(text, p, index.last_line) == 0) continue;
        // number is the digits written right before the marker. In "M12M34" the second marker, at
        // 4, has "12" before it, and before = 1 is the first marker; so those digits are the first
        // link's number, and the warning names '2'.
        const std::string_view number = written_entry_number(text, p, body_start);
        const int before = p - 1 - static_cast<int>(number.size());
        if (!number.empty() && is_link_marker(text.at(before)) && before >= body_start) {
            r.report(p, Severity::warning,
                     "two links side by side: the viewer takes the first link's last digit ('" +
                         std::string(1, number.back()) +
                         "') as a menu entry for this one; put a space between them");
            continue;
        }
        // pick is the Alt digit the index gives this link, key the menu digit written before it;
        // each is 0 when there is none.
        const int pick = menu_pick_of(index, p);
        const std::uint8_t key = menu_digit_of(text, p, body_start);
        // An entry number of two or more digits is warned, and the other checks for this link are
        // skipped.
        if (number.size() > 1) {
            r.report(p - static_cast<int>(number.size()), Severity::warning,
                     "menu entry " + std::string(number) +
                         ": digit keys reach entries 1 to 9 only" +
                         (key ? std::string(", and the key ") + static_cast<char>(key) +
                                    " reads this one's last digit"
                              : std::string()));
            continue;
        }
        const MarkupLink* markup = markup_link_at(r.compiled, p);
        const bool marked = markup && markup->pick;
        // The link as the author would write it, to say what to write instead.
        const std::string target =
            markup && !markup->label.empty() ? markup->label : std::string(link_digits(text, p));
        if (pick != 0 && key != '0' + pick) {
            if (marked) continue;
            const std::string alt = "Alt-" + std::to_string(pick);
            std::vector<std::string> fixes{(key ? "number it " : "make it menu entry ") +
                                           std::to_string(pick)};
            if (index.last_line >= menu_pick_line_limit) fixes.push_back("move it below line 99");
            fixes.push_back("write {link " + target + " pick} if " + alt + " may lead here");
            std::string message = "this link becomes the menu pick " + alt +
                                  " (the first nine links of lines 1 to 99 are picks)";
            if (key) message += std::string(", but its menu entry is ") + static_cast<char>(key);
            for (std::size_t i = 0; i < fixes.size(); ++i)
                message += (i == 0 ? "; " : i + 1 == fixes.size() ? ", or " : ", ") + fixes[i];
            r.report(p, Severity::warning, message);
            continue;
        }
        // A link marked 'pick' that is no pick is warned, then still checked for reach below.
        if (pick == 0 && marked) {
            r.report(p, Severity::warning,
                     "this link is marked 'pick', but it is no menu pick (the first nine links "
                     "of lines 1 to 99 are); write {link " +
                         target + "}");
        }
        // A pick is followed by its Alt key; any other link needs its marker reached by some digit
        // key on some page.
        if (pick != 0 || reached[static_cast<std::size_t>(p)]) continue;
        r.report(p, Severity::warning,
                 key ? std::string("no key reaches menu entry ") + static_cast<char>(key) +
                           ": on every page that shows it, an earlier entry " +
                           static_cast<char>(key) + " is taken first"
                     : std::string("readers cannot follow this link: only a menu entry (a digit "
                                   "1 to 9 right before the link) or one of the picks Alt-1..9 "
                                   "(the first nine links of lines 1 to 99) can be followed"));
    }
}

// A control byte shows as a glyph, but the print job passes it on as it is:
// a printer takes it as a command, a printed file keeps it. Each byte value
// once, where it first stands.
void review_printed_bytes(Review& r, const TextView& text, int body_start, int end) {
    // Bytes from 128 up and other printable ones are skipped, so every index stays below 128;
    // first keeps where a value first stands, count how often it occurs.
    int first[128] = {};
    int count[128] = {};
    for (int p = body_start; p <= end; ++p) {
        const std::uint8_t b = text.at(p);
        if ((b >= 32 && b != 127) || has_meaning(b)) continue;
        if (count[b]++ == 0) first[b] = p;
    }
    // One warning per byte value, in value order, at its first place, with the rest counted in the
    // message.
    for (int b = 0; b < 128; ++b) {
        if (count[b] == 0) continue;
        std::string glyph;
        append_glyph(glyph, static_cast<std::uint8_t>(b));
        r.report(first[b], Severity::warning,
                 "byte " + std::to_string(b) + " (shown as '" + glyph +
                     "') reaches a printer or a printed file as it is, a control code, not as '" +
                     glyph + "'" +
                     (count[b] > 1 ? " (and " + std::to_string(count[b] - 1) + " more)" : "") +
                     "; write another character if the document is to be printed");
    }
}

}  // namespace

void review_document(const CompiledText& compiled, const DocumentImage& image,
                     std::vector<SourceDiagnostic>& diagnostics) {
    Review r{compiled, image, diagnostics};
    const TextView text = text_of(image);
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    build_index(image, title.body_start, end, *index);
    const int last_line = index->last_line;
    const std::string last = std::to_string(last_line) + (last_line == 1 ? " line" : " lines");

    // The title row shows every byte as a glyph.
    for (int p = 2; p + 1 < title.body_start; ++p) {
        // The loop skips position 1, the title letter, and stops before body_start - 1; the break
        // leaves one warning for the whole row.
        const std::uint8_t b = text_at(image, p);
        if (is_link_marker(b) || is_style_code(b)) {
            r.report(p, Severity::warning,
                     "the title row shows style codes and links as symbols; they do not work "
                     "in the title line");
            break;
        }
    }

    // Only the last style code counts: an on code sets the position and any other clears it, so
    // "{b}x{/b}" ends at 0.
    int style_on_at = 0;  // position of a style code still on
    for (int p = title.body_start; p <= end; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (is_style_code(b)) {
            style_on_at = is_style_on(b) ? p : 0;
            continue;
        }
        if (!is_link_marker(b)) continue;
        const MarkupLink* markup = markup_link_at(compiled, p);
        if (markup && !markup->resolved) continue;  // its label was reported
        const std::string digits(link_digits(text, p));
        if (markup && digits.size() > markup->digits) {
            const int extra = p + 1 + static_cast<int>(markup->digits);
            r.report(extra, Severity::error,
                     std::string("the digit '") + static_cast<char>(text_at(image, extra)) +
                         "' right after the link's number joins it (a link to line " + digits +
                         "); put a space or a style code such as {/b} between");
            continue;
        }
        if (link_target(text, p, index->last_line) != 0) continue;
        const bool zero = digits.find_first_not_of('0') == std::string::npos;
        std::string problem = digits.empty() ? "has no line number"
                              : zero ? "leads to line " + digits + "; lines are numbered from 1"
                                     : "leads to line " + digits + ", but the document has " + last;
        // A link with a menu digit before it is named by that entry.
        const std::uint8_t entry = menu_digit_of(text, p, title.body_start);
        r.report(p, Severity::error,
                 entry ? std::string("menu entry ") + static_cast<char>(entry) + " " + problem
                       : "this link " + problem);
    }
    review_reach(r, text, *index, title.body_start, end);
    // Control bytes are looked for only when the title line allows printing.
    if (title.permission != PrintPermission::none)
        review_printed_bytes(r, text, title.body_start, end);
    if (style_on_at > 0) {
        const std::uint8_t b = text_at(image, style_on_at);
        r.report(style_on_at, Severity::warning,
                 markup_of(style_code(b)) +
                     " is still on at the end of the document; close it with " +
                     markup_of(style_closer(b)));
    }
}

// False when has_errors finds an error in diagnostics, which may also hold ones added before the
// call.
bool check_source(std::string_view source, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, const SourceOptions& options) {
    CompiledText compiled;
    compile_source(source, image, diagnostics, &compiled, options);
    // Without a header there is no text to look at.
    if (compiled.end.line > 0) review_document(compiled, image, diagnostics);
    return !has_errors(diagnostics);
}

}  // namespace pellix
