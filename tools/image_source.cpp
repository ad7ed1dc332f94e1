/*
 * Turns document source into a DocumentImage. compile_source strips a byte order mark, checks that
 * the whole source is UTF-8 and reads the header into options, while compile_text skips the header
 * and takes its colours directly. Both go through compile_body, which reads the text through a
 * Builder and then calls finish_build. finish_build checks the title, resolves labels and checks
 * capacity before make_image writes the bytes. A call succeeds only when the error count did not
 * grow during it, so earlier diagnostics and warnings never fail it.
 */
#include "tools/image_source.h"

#include <cstring>

#include "tools/source_reader.h"

namespace pellix {

bool finish_build(Builder& b, const BuildOptions& options, DocumentImage& image,
                  std::size_t errors_before) {
    const bool title = source_reader::check_title(b, options.title, options.warn_unasked_title);
    source_reader::resolve_labels(b, title);
    source_reader::check_capacity(b, title);
    make_image(b.out.text, options.status, options.text_colour, options.highlight, image);
    // Comparing with the count from before the call lets warnings pass and ignores errors left by
    // earlier calls.
    return error_count(b.diagnostics) == errors_before;
}

namespace source_reader {
namespace {

// The text after the header, read, labelled and checked.
bool compile_body(std::string_view text, const BodyOptions& options, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled) {
    CompiledText local;
    CompiledText& out = compiled ? *compiled : local;
    // Resets a CompiledText the caller reuses, so that nothing from a previous compile remains.
    out = CompiledText{};
    const std::size_t errors_before = error_count(diagnostics);
    if (!check_utf8(text, {options.first_line, 1}, diagnostics)) {
        // The image is still filled, with no text and the asked colours, so its stored length is
        // 1.
        make_image({}, options.build.status, options.build.text_colour, options.build.highlight,
                   image);
        return false;
    }
    Builder b{diagnostics, out, 0, {}, {}};
    Reader r{text, 0, options.first_line, 1, b, options.fix_typography};
    // A byte of text takes at least a byte of source: reserved once, no growth slack.
    out.text.reserve(text.size());
    out.origin.reserve(text.size());
    read_text(r);
    return finish_build(b, options.build, image, errors_before);
}

}  // namespace
}  // namespace source_reader

void make_image(std::string_view text_bytes, std::uint8_t status, std::uint8_t text_colour,
                std::uint8_t highlight, DocumentImage& image) {
    // The compiled text may run past the capacity; only the part that fits is copied, and the
    // capacity error comes from check_capacity.
    const std::size_t n = text_bytes.size() < text_capacity ? text_bytes.size() : text_capacity;
    const std::size_t length = n + 1;
    // Stored little-endian as text bytes + 1: 300 bytes give 301 = 0x012D, so length[0] = 0x2D and
    // length[1] = 0x01.
    image.length[0] = static_cast<std::uint8_t>(length & 0xFF);
    image.length[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(image.marker, marker_bytes, sizeof image.marker);
    std::memset(image.text_area, ' ', sizeof image.text_area);
    if (n > 0) std::memcpy(image.text_area, text_bytes.data(), n);
    image.status_colour = status;
    image.text_colour = text_colour;
    image.highlight_colour = highlight;
}

bool compile_text(std::string_view text, std::uint8_t status, std::uint8_t text_colour,
                  std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled) {
    source_reader::BodyOptions options;
    options.build.status = status;
    options.build.text_colour = text_colour;
    options.build.highlight = highlight;
    return source_reader::compile_body(text, options, image, diagnostics, compiled);
}

bool compile_source(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled,
                    const SourceOptions& source_options) {
    // Some editors begin a UTF-8 file with a byte order mark.
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
    // Taken before the UTF-8 check, so that header errors count against this call as well.
    const std::size_t errors_before = error_count(diagnostics);
    if (!source_reader::check_utf8(source, {1, 1}, diagnostics)) return false;
    source_reader::BodyOptions options;
    std::size_t body_begin = 0;
    if (!source_reader::read_header(source, options, body_begin, diagnostics)) return false;
    options.fix_typography = source_options.fix_typography;
    const bool body_ok = source_reader::compile_body(source.substr(body_begin), options, image,
                                                     diagnostics, compiled);
    return body_ok && error_count(diagnostics) == errors_before;
}

}  // namespace pellix
