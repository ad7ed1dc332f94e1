// The viewer allocates nothing once it runs: every table has a fixed size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "console/terminal/screen_writer.h"
#include "tests/support/viewer_fixture.h"

namespace {
// Allocations are counted only while this is true, so gtest's own work and each test's setup
// outside the counted span never add to the total.
bool counting = false;
long allocations = 0;
}  // namespace

// Counts the request, then takes it from malloc; a zero-size request asks for one byte so a
// distinct pointer comes back, and a failed malloc aborts instead of throwing.
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    std::abort();
}
// The nothrow form counts too, and hands back null when malloc fails.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
// Array forms forward to the scalar forms, so each array allocation is counted once, there.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// Every form is replaced, so that no pair of new and delete mixes two allocators.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace pellix::test {
namespace {

TEST(NoAllocation, WholeRunsAllocateNothing) {
    // The run and the queued keys are made before counting starts; only what start_viewer does
    // with them is counted.
    auto run = std::make_unique<ViewerRun>();
    run->load(DocumentSpec{"#Title\n1{link 40} menu\n" + numbered_lines(120)});
    headless_reset();
    ASSERT_TRUE(headless_push_keys(
        "<PgDn> <Down> <Up> <End> <Home> <F1> <Pause> x <Pause> 1 <Alt-1> <Alt-0> 9 "
        "f L i n e <Space> 1 <Enter> r r <Ins> f <Home> x <Enter> <Esc>"));
    counting = true;
    // headless_run takes the viewer start as a callable, so the whole run from first paint to Esc
    // happens inside the counted span.
    const HeadlessResult r = headless_run([&] {
        return start_viewer(run->console, run->viewer, run->image, CommandLine{1, "5"},
                            PrintTargets{});
    });
    counting = false;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(allocations, 0);
}

// Updates of every kind: a first frame, a line move, a frame cut into parts.
TEST(NoAllocation, ScreenUpdatesAllocateNothing) {
    // Every buffer the writer needs is allocated here, before counting begins.
    auto d = std::make_unique<TerminalDescription>();
    ASSERT_EQ(load_description("xterm-256color", *d), DescriptionStatus::ok);
    auto state = std::make_unique<WriterState>();
    auto out = std::make_unique<WriterOutput>();
    auto cells = std::make_unique<Cell[]>(screen_cells);
    const ScreenSetup setup;
    Frame frame;
    frame.cells = cells.get();
    counting = true;
    bool complete = compose_update(*d, setup, frame, *state, *out);
    // A different byte and attribute in each cell makes the next update differ from the first
    // frame everywhere.
    for (int i = 0; i < screen_cells; ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(i), static_cast<Attribute>(i * 7)};
    frame.scroll = ScrollHint{2, 24, 1};
    // Joining with the earlier result keeps a first incomplete update from being hidden by a later
    // complete one.
    complete = compose_update(*d, setup, frame, *state, *out) && complete;
    out->length = 0;
    // A limit of twice update_reserve is too small for a whole redraw after invalidate, so
    // compose_update returns false and the loop empties the output and calls again until the frame
    // is finished.
    out->limit = 2 * update_reserve;
    invalidate(*state);
    while (!compose_update(*d, setup, frame, *state, *out))
        out->length = 0;
    counting = false;
    EXPECT_TRUE(complete);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace pellix::test
