#include "tools/source_review.h"

#include <memory>

#include "document/document.h"
#include "tools/markup.h"

namespace pellix {

namespace {

// A style code as its markup: {u}, {/u}, ...
std::string markup_of(const StyleCode* style) {
    return style ? markup_of(*style) : std::string();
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
        add_diagnostic(diagnostics, diagnostic_at(s.line, s.column, std::move(message), severity));
    }
};

const MarkupLink* markup_link_at(const CompiledText& compiled, int p) {
    for (const MarkupLink& link : compiled.links) {
        if (link.marker == static_cast<std::size_t>(p - 1)) return &link;
    }
    return nullptr;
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
        const std::uint8_t entry = menu_digit_of(text, p, title.body_start);
        r.report(p, Severity::error,
                 entry ? std::string("menu entry ") + static_cast<char>(entry) + " " + problem
                       : "this link " + problem);
    }
    if (style_on_at > 0) {
        const std::uint8_t b = text_at(image, style_on_at);
        r.report(style_on_at, Severity::warning,
                 markup_of(style_code(b)) +
                     " is still on at the end of the document; close it with " +
                     markup_of(style_closer(b)));
    }
}

bool check_source(std::string_view source, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, const SourceOptions& options) {
    CompiledText compiled;
    compile_source(source, image, diagnostics, &compiled, options);
    // Without a header there is no text to look at.
    if (compiled.end.line > 0) review_document(compiled, image, diagnostics);
    return !has_errors(diagnostics);
}

}  // namespace pellix
