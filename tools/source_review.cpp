#include "tools/source_review.h"

#include <memory>

#include "document/document.h"

namespace pellix {

namespace {

const char* style_name(std::uint8_t b) {
    return b == 3 ? "{u}" : b == 6 ? "{b}" : "{i}";
}
const char* style_closer(std::uint8_t b) {
    return b == 3 ? "{/u}" : b == 6 ? "{/b}" : "{/i}";
}

struct Review {
    const CompiledText& compiled;
    const DocumentImage& image;
    std::vector<SourceDiagnostic>& diagnostics;

    SourcePosition at(int p) const {  // p is a 1-based text position
        const auto i = static_cast<std::size_t>(p - 1);
        return i < compiled.origin.size() ? compiled.origin[i] : compiled.end;
    }
    void report(int p, Severity severity, std::string message) {
        const SourcePosition s = at(p);
        diagnostics.push_back(diagnostic_at(s.line, s.column, std::move(message), severity));
    }
};

const MarkupLink* markup_link_at(const CompiledText& compiled, int p) {
    for (const MarkupLink& link : compiled.links) {
        if (link.marker == static_cast<std::size_t>(p - 1)) return &link;
    }
    return nullptr;
}

// The digit of the menu entry a marker belongs to ('1'..'9' just before it,
// style codes between allowed), or 0.
std::uint8_t menu_digit_before(const DocumentImage& image, int marker, int body_start) {
    int q = marker - 1;
    while (q >= body_start && is_style_code(text_at(image, q)))
        --q;
    const std::uint8_t b = q >= body_start ? text_at(image, q) : 0;
    return b >= '1' && b <= '9' ? b : 0;
}

}  // namespace

void review_document(const CompiledText& compiled, const DocumentImage& image,
                     std::vector<SourceDiagnostic>& diagnostics) {
    Review r{compiled, image, diagnostics};
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    build_index(image, title.body_start, end, *index);
    const int last_line = index->last_line;
    const std::string last = std::to_string(last_line) + (last_line == 1 ? " line" : " lines");

    // The title row shows every byte as a glyph.
    for (int p = 2; p + 1 < title.body_start; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (b == link_marker || is_style_code(b)) {
            r.report(p, Severity::warning,
                     "the title row shows style codes and links as symbols; they do not work "
                     "in the title line");
            break;
        }
    }

    int style_on_at = 0;  // position of a style code still on
    for (int p = title.body_start; p <= end; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (is_style_code(b)) {
            style_on_at = is_style_on(b) ? p : 0;
            continue;
        }
        if (b != link_marker) continue;
        const MarkupLink* markup = markup_link_at(compiled, p);
        if (markup && !markup->resolved) continue;  // its label was reported
        int q = p + 1;
        std::string digits;
        while (q <= end && is_digit(text_at(image, q)))
            digits.push_back(static_cast<char>(text_at(image, q++)));
        if (markup && digits.size() > markup->digits) {
            const int extra = p + 1 + static_cast<int>(markup->digits);
            r.report(extra, Severity::error,
                     std::string("the digit '") + static_cast<char>(text_at(image, extra)) +
                         "' right after the link's number joins it (a link to line " + digits +
                         "); put a space or a style code such as {/b} between");
            continue;
        }
        long n = 0;
        for (char d : digits) {
            if (n <= last_line) n = n * 10 + (d - '0');
        }
        if (!digits.empty() && n >= 1 && n <= last_line) continue;
        std::string problem = digits.empty() ? "has no line number"
                              : n == 0
                                  ? "leads to line " + digits + "; lines are numbered from 1"
                                  : "leads to line " + digits + ", but the document has " + last;
        const std::uint8_t entry = menu_digit_before(image, p, title.body_start);
        r.report(p, Severity::error,
                 entry ? std::string("menu entry ") + static_cast<char>(entry) + " " + problem
                       : "this link " + problem);
    }
    if (style_on_at > 0) {
        const std::uint8_t b = text_at(image, style_on_at);
        r.report(style_on_at, Severity::warning,
                 std::string(style_name(b)) +
                     " is still on at the end of the document; close it "
                     "with " +
                     style_closer(b));
    }
}

bool check_source(std::string_view source, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics) {
    CompiledText compiled;
    compile_source(source, image, diagnostics, &compiled);
    // Without a header there is no text to look at.
    if (compiled.end.line > 0) review_document(compiled, image, diagnostics);
    return !has_errors(diagnostics);
}

}  // namespace pellix
