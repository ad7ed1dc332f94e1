// Drives the screen writer with frames made from the input and plays its
// bytes into a terminal emulator: after every frame the emulator must show
// the cell screen (characters, colours, attributes, cursor).
//
// Input: a setup byte, then the edits and updates of tests/support/vterm_check.h.
// Setup bits: 0 linux rather than xterm-256color, 1-2 adapter kind (0 is 3),
// 3 not UTF-8, 4 24 lines, 5 updates cut into parts by a small output, 6 a
// blank first frame rather than a page of text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
#include "tests/support/vterm_check.h"

namespace {

// Both descriptions, read once: loading is no part of what is fuzzed.
const pellix::TerminalDescription& description(bool linux_console) {
    static const auto loaded = [] {
        auto both = std::make_unique<pellix::TerminalDescription[]>(2);
        if (pellix::load_description("xterm-256color", both[0]) != pellix::DescriptionStatus::ok ||
            pellix::load_description("linux", both[1]) != pellix::DescriptionStatus::ok) {
            std::fprintf(stderr, "screen-writer-fuzzer: cannot load xterm-256color and linux\n");
            std::abort();
        }
        return both;
    }();
    return loaded[linux_console ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix;
    if (size == 0) return 0;
    const std::uint8_t setup = data[0];
    test::EmulatorRun run;
    const bool linux_console = (setup & 1) != 0;
    run.term = linux_console ? "linux" : "xterm-256color";
    run.loaded = &description(linux_console);
    run.blank_start = (setup & 64) != 0;
    run.blink_is_bright = linux_console;
    const int kind = (setup >> 1) & 3;
    run.kind = static_cast<AdapterKind>(kind == 0 ? 3 : kind);
    run.utf8 = (setup & 8) == 0;
    run.lines = (setup & 16) != 0 ? 24 : 25;
    run.limit = (setup & 32) != 0 ? 2 * update_reserve : 0;
    std::size_t pos = 1;
    const auto next = [&]() { return pos < size ? static_cast<int>(data[pos++]) : -1; };
    const test::EmulatorResult r = test::run_against_emulator(run, next, 1 << 20);
    if (!r.failure.empty()) {
        std::fprintf(stderr, "screen-writer-fuzzer: %s\n", r.failure.c_str());
        std::abort();
    }
    return 0;
}
