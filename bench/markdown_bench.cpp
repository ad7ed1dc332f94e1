// A 10 KB Markdown file converted (cmark-gfm, layout, builder, review), beside
// our own format of the same document checked the same way; the aim is under
// twice the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/extract_source.h"
#include "tools/markdown_source.h"
#include "tools/source_review.h"

namespace {

// Sections of headings, paragraphs with links and styles, lists, a table
// and code, until the laid-out text is near 10,000 bytes.
std::string markdown_file() {
    std::string md = "# The Field Guide\n\nHow to use *this* guide, in **short**.\n";
    for (int s = 1; s <= 26; ++s) {
        const std::string n = std::to_string(s);
        md += "\n## Part " + n + "\n\nThis part explains step " + n +
              " with `code`, a [link to part one](#part-1) and an [address](https://example.org/" +
              n + ") that readers can type, and words enough to wrap over two lines.\n\n" +
              "- first point of " + n + "\n- second point\n  - a nested one\n\n" +
              "| key | does |\n|---|---|\n| F" + n + " | something |\n\n" + "```\nrun --part " + n +
              "\n```\n";
    }
    return md;
}

const std::string& markdown() {
    static const std::string md = markdown_file();
    return md;
}

// The same document as our own format: what extract gives of its image.
const std::string& braces() {
    static const std::string source = [] {
        auto image = std::make_unique<pellix::DocumentImage>();
        std::vector<pellix::SourceDiagnostic> diagnostics;
        if (!pellix::compile_markdown(markdown(), *image, diagnostics)) std::abort();
        return pellix::extract_source(*image);
    }();
    return source;
}

void BM_MarkdownFile(benchmark::State& state) {
    auto image = std::make_unique<pellix::DocumentImage>();
    for (auto _ : state) {
        std::vector<pellix::SourceDiagnostic> diagnostics;
        benchmark::DoNotOptimize(pellix::check_markdown(markdown(), *image, diagnostics));
    }
    state.SetLabel(std::to_string(pellix::image_length(*image) - 1) + " text bytes from " +
                   std::to_string(markdown().size()) + " of Markdown");
}
BENCHMARK(BM_MarkdownFile)->Unit(benchmark::kMicrosecond);

void BM_SameDocumentInOurFormat(benchmark::State& state) {
    auto image = std::make_unique<pellix::DocumentImage>();
    for (auto _ : state) {
        std::vector<pellix::SourceDiagnostic> diagnostics;
        benchmark::DoNotOptimize(pellix::check_source(braces(), *image, diagnostics));
    }
    state.SetLabel(std::to_string(pellix::image_length(*image) - 1) + " text bytes");
}
BENCHMARK(BM_SameDocumentInOurFormat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
