// The engine without a terminal: page paints and line moves on the manual.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/headless/headless.h"
#include "find/find.h"
#include "page/page.h"
#include "tools/image_source.h"
#include "viewer/navigation.h"
#include "viewer/viewer.h"

namespace {

// Bundles the state every benchmark here shares: manual() builds one instance and all four
// benchmarks work on it, so each starts from wherever the previous one left the viewer.
struct Loaded {
    pellix::Console console;
    pellix::Viewer viewer;
    pellix::DocumentImage image;
};

// The manual, started headlessly and left at its first page.
Loaded& manual() {
    // Built on the first call only and kept for the whole run; the heap keeps the three objects
    // off the stack.
    static std::unique_ptr<Loaded> loaded = [] {
        auto l = std::make_unique<Loaded>();
        std::ifstream in(std::string(PELLIX_SOURCE_DIR) + "/images/manual.txt", std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        std::vector<pellix::SourceDiagnostic> diagnostics;
        pellix::compile_source(source, l->image, diagnostics);
        // The headless back end is reset before the viewer starts under headless_run, the same
        // pair BM_StartUp repeats in its loop.
        pellix::headless_reset();
        pellix::headless_run([&] {
            return pellix::start_viewer(l->console, l->viewer, l->image, pellix::CommandLine{},
                                        pellix::PrintTargets{});
        });
        return l;
    }();
    return *loaded;
}

void BM_ShowPage(benchmark::State& state) {
    Loaded& l = manual();
    std::uint16_t top = 1;
    for (auto _ : state) {
        pellix::show_page(l.console, l.viewer.page, top);
        // Cycles the top line through 1..200 (200 % 200 + 1 gives 1 again), so each iteration
        // paints a different page.
        top = static_cast<std::uint16_t>(top % 200 + 1);
        // Keeps the painted cells observable so the paint cannot be optimised away.
        benchmark::DoNotOptimize(l.console.cells);
    }
}
BENCHMARK(BM_ShowPage);

void BM_LineDownAndUp(benchmark::State& state) {
    Loaded& l = manual();
    pellix::show_page(l.console, l.viewer.page, 100);
    for (auto _ : state) {
        pellix::line_down(l.console, l.viewer.page);
        pellix::line_up(l.console, l.viewer.page);
        benchmark::DoNotOptimize(l.console.cells);
    }
}
BENCHMARK(BM_LineDownAndUp);

// A whole-text scan that finds nothing: the worst case of one Find.
void BM_ScanWholeManual(benchmark::State& state) {
    Loaded& l = manual();
    const pellix::PString pattern("NO SUCH WORD");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pellix::scan_for_match(l.viewer.page.view, pattern, 0));
    }
    // Counts the whole view per iteration, so the report gives a scan rate over the text.
    state.SetBytesProcessed(state.iterations() * l.viewer.page.view.end_position);
}
BENCHMARK(BM_ScanWholeManual);

void BM_StartUp(benchmark::State& state) {
    Loaded& l = manual();
    for (auto _ : state) {
        pellix::headless_reset();
        pellix::headless_run([&] {
            return pellix::start_viewer(l.console, l.viewer, l.image, pellix::CommandLine{},
                                        pellix::PrintTargets{});
        });
        benchmark::DoNotOptimize(l.console.cells);
    }
}
BENCHMARK(BM_StartUp);

}  // namespace

BENCHMARK_MAIN();
