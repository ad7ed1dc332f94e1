// The Markdown reader and the builder behind it: any bytes as a Markdown
// source give diagnostics within their limit, or an image the viewer's index
// takes whole; extracted, that image reads back as the very same one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "tools/extract_source.h"
#include "tools/markdown_source.h"

namespace {

void convert(std::string_view source, bool contents) {
    auto image = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> diagnostics;
    pellix::MarkdownOptions options;
    options.contents = contents;
    const bool accepted = pellix::check_markdown(source, *image, diagnostics, options);
    if (diagnostics.size() > pellix::diagnostic_limit + 1) std::abort();
    (void)pellix::format_diagnostics("fuzz", diagnostics);
    if (!accepted) return;

    // The index holds every line: nothing is cut, and the last line ends the text.
    std::uint16_t end = pellix::end_position_of(*image);
    const std::uint16_t written = end;
    const pellix::TitleInfo title = pellix::read_title_line(*image, end);
    if (title.body_start == 1) std::abort();  // a Markdown document always has its title line
    auto index = std::make_unique<pellix::DocumentIndex>();
    pellix::build_index(*image, title.body_start, end, *index);
    if (end != written) std::abort();
    for (int k = 1; k <= index->pick_count; ++k) {
        const int p = index->menu_picks.entries[k];
        if (!pellix::is_link_marker(pellix::text_at(*image, p))) std::abort();
        if (pellix::link_target(pellix::text_of(*image), p, index->last_line) == 0) std::abort();
    }

    const std::string extracted = pellix::extract_source(*image, "fuzz");
    auto again = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> again_diagnostics;
    if (!pellix::compile_source(extracted, *again, again_diagnostics)) std::abort();
    if (std::memcmp(image.get(), again.get(), sizeof(pellix::DocumentImage)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    convert(source, size % 2 == 1);
    return 0;
}
