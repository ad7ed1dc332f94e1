// The screen writer's bytes, played into a terminal emulator, must give the
// cell screen after every frame: long random runs of edits, line moves and
// updates, under the real xterm-256color and linux descriptions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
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

// A byte stream of edits, as run_against_emulator reads them.
std::function<int()> script(const std::vector<int>& bytes) {
    return [bytes, at = std::size_t{0}]() mutable { return at < bytes.size() ? bytes[at++] : -1; };
}

constexpr int status_digits = 9, panel = 2, update = 15;

// After the first frame, a check reads what changed since the last one (in
// the cells or on the emulator's screen), not all 25 rows each time.
TEST(ScreenWriterEmulator, EachCheckReadsOnlyTheRowsThatChanged) {
    std::vector<int> bytes = {update};
    for (int k = 0; k < 100; ++k)
        bytes.insert(bytes.end(), {status_digits, k, update});
    const EmulatorResult r = run_against_emulator(EmulatorRun{}, script(bytes), 101);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(r.frames, 101);
    // The first frame, then row 25 and at most one more each time.
    EXPECT_LE(r.rows_checked, screen_rows + 2 * 100);
}

// A row the frame leaves alone is read again when the emulator changed it: a
// terminal whose erase also writes on row 1 is caught.
TEST(ScreenWriterEmulator, ARowChangedBehindTheCellsIsStillChecked) {
    auto d = std::make_unique<TerminalDescription>();
    ASSERT_EQ(load_description("xterm-256color", *d), DescriptionStatus::ok);
    ASSERT_TRUE(set_capability(*d, Cap::el, "\033[K\033[1;1HX"));
    EmulatorRun run;
    run.loaded = d.get();
    run.blank_start = true;  // the first frame needs no erase
    // A panel in rows 10-11 from column 40 to the right edge: the blank tail
    // of row 11 goes by erasing.
    const std::vector<int> bytes = {update, panel, 9, 39, 1, 49, 0x1F, update};
    const EmulatorResult r = run_against_emulator(run, script(bytes), 2);
    EXPECT_EQ(r.frames, 2);
    EXPECT_NE(r.failure.find("frame 2: row 1 column 1"), std::string::npos) << r.failure;
}

}  // namespace
}  // namespace pellix::test
