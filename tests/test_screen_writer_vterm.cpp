// The screen writer's bytes, played into a terminal emulator, must give the
// cell screen after every frame: long random runs of edits, line moves and
// updates, under the real xterm-256color and linux descriptions.
#include <gtest/gtest.h>

#include <random>

#include "console/terminal/screen_writer.h"
#include "tests/support/vterm_check.h"

namespace pellix::test {
namespace {

struct RunCase {
    EmulatorRun run;
    unsigned seed;
};

TEST(ScreenWriterEmulator, EveryFrameMatchesTheCells) {
    const RunCase cases[] = {
        {{"xterm-256color", 3, true, false, 25, 0}, 1},
        {{"xterm-256color", 3, true, false, 24, 0}, 2},
        {{"xterm-256color", 2, true, false, 25, 0}, 3},
        {{"xterm-256color", 1, true, false, 25, 0}, 4},
        {{"xterm-256color", 3, false, false, 25, 0}, 5},
        {{"xterm-256color", 1, false, false, 24, 0}, 6},
        {{"linux", 2, true, true, 25, 0}, 7},
        {{"linux", 3, false, true, 25, 0}, 8},
        {{"linux", 1, false, true, 24, 0}, 9},
        // Updates cut into parts by a small output.
        {{"xterm-256color", 3, true, false, 25, 2 * update_reserve + 100}, 10},
        {{"linux", 2, false, true, 24, 2 * update_reserve}, 11},
    };
    for (const RunCase& c : cases) {
        std::mt19937 rng(c.seed);
        const auto next = [&rng]() { return static_cast<int>(rng() & 0xFF); };
        const EmulatorResult r = run_against_emulator(c.run, next, 600);
        EXPECT_EQ(r.failure, "") << "seed " << c.seed;
        EXPECT_EQ(r.frames, 600) << "seed " << c.seed;
        // Line moves happen often enough that some must have been scrolls.
        EXPECT_GT(r.scrolled_frames, 20) << "seed " << c.seed;
    }
}

}  // namespace
}  // namespace pellix::test
