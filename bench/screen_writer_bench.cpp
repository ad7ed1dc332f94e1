// The terminal screen writer: loading the terminal's description with our
// own reader (what the writer uses) and with libtinfo (for comparison), and
// composing the updates of a line move, a page and a first frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"

// After our headers: <term.h> names every capability as a macro.
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace {

using namespace pellix;

// Loads into the same description on every iteration; the status is kept observable but not
// checked.
void BM_LoadWithOurReader(benchmark::State& state) {
    auto d = std::make_unique<TerminalDescription>();
    for (auto _ : state) {
        const DescriptionStatus s = load_description("xterm-256color", *d);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadWithOurReader);

// The same strings through libtinfo, into the same pool.
void BM_LoadWithTinfo(benchmark::State& state) {
    auto d = std::make_unique<TerminalDescription>();
    for (auto _ : state) {
        int err = 0;
        TERMINAL* t = nullptr;
        if (setupterm("xterm-256color", 1, &err) != OK) {
            state.SkipWithError("setupterm failed");
            break;
        }
        // The terminal is kept so it can be freed below, and the description is cleared so
        // capabilities from the previous iteration do not carry over.
        t = cur_term;
        *d = TerminalDescription{};
        for (int i = 0; i < cap_count; ++i) {
            char* value = tigetstr(cap_name(static_cast<Cap>(i)));
            // tigetstr gives a null pointer for an absent capability and (char*)-1 for a name that
            // is not a string capability; both are skipped.
            if (value != nullptr && value != reinterpret_cast<char*>(-1))
                set_capability(*d, static_cast<Cap>(i), value);
        }
        d->colours = tigetnum("colors");
        // tigetflag gives -1 for a name that is not a boolean, so "> 0" turns both absent and
        // unknown into false.
        d->bce = tigetflag("bce") > 0;
        d->am = tigetflag("am") > 0;
        d->xenl = tigetflag("xenl") > 0;
        del_curterm(t);
        // Clearing cur_term after del_curterm keeps the next setupterm from referring to the freed
        // terminal.
        cur_term = nullptr;
        benchmark::DoNotOptimize(d->text);
    }
}
BENCHMARK(BM_LoadWithTinfo);

// The viewer's screen: a title, "Line n" rows from first, a status row.
void viewer_screen(Cell* cells, int first) {
    for (int row = 1; row <= screen_rows; ++row) {
        // By the attribute layout, 0x70 is black on light grey for the title and status rows, 0x1F
        // bright white on blue for the text rows.
        const Attribute attr = row == 1 || row == screen_rows ? 0x70 : 0x1F;
        char text[81];
        std::snprintf(text, sizeof text, "Line %d: the quick brown fox jumps over the lazy dog",
                      first + row - 2);
        for (int col = 0; col < screen_columns; ++col) {
            // Text fills rows 2..24 and at most 56 columns; past the string's terminating zero the
            // cells are blanks.
            const bool in_text = row > 1 && row < screen_rows && col < 56;
            cells[(row - 1) * screen_columns + col] =
                Cell{static_cast<std::uint8_t>(in_text && text[col] ? text[col] : ' '), attr};
        }
    }
}

struct Writer {
    TerminalDescription d;
    WriterState state;
    WriterOutput out;
    Cell pages[2][screen_cells];
    ScreenSetup setup;
};

std::unique_ptr<Writer> writer(int second_first) {
    auto w = std::make_unique<Writer>();
    load_description("xterm-256color", w->d);
    viewer_screen(w->pages[0], 1);
    viewer_screen(w->pages[1], second_first);
    Frame frame;
    frame.cells = w->pages[0];
    compose_update(w->d, w->setup, frame, w->state, w->out);
    return w;
}

// Down then Up, each with its hint.
void BM_ComposeLineMove(benchmark::State& state) {
    // With second_first 2, page 1 is page 0 moved up a line: which 1 shows page 1 with a +1 hint
    // over rows 2..24, which 0 returns with -1.
    auto w = writer(2);
    std::size_t bytes = 0;
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        Frame frame;
        frame.cells = w->pages[which];
        frame.scroll = ScrollHint{2, 24, static_cast<std::int8_t>(which ? 1 : -1)};
        // The output buffer is reused, so its length is reset to count only this update's bytes.
        w->out.length = 0;
        compose_update(w->d, w->setup, frame, w->state, w->out);
        bytes += w->out.length;
    }
    // kAvgIterations divides the total by the iteration count, giving mean bytes per update.
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComposeLineMove);

// PgDn then PgUp: every text row changes.
void BM_ComposePage(benchmark::State& state) {
    auto w = writer(24);
    std::size_t bytes = 0;
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        Frame frame;
        frame.cells = w->pages[which];
        w->out.length = 0;
        compose_update(w->d, w->setup, frame, w->state, w->out);
        bytes += w->out.length;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComposePage);

void BM_ComposeFirstFrame(benchmark::State& state) {
    auto w = writer(24);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Invalidating the state each time makes the writer treat the display as unknown and
        // compose a whole frame.
        invalidate(w->state);
        Frame frame;
        frame.cells = w->pages[0];
        w->out.length = 0;
        compose_update(w->d, w->setup, frame, w->state, w->out);
        bytes += w->out.length;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComposeFirstFrame);

}  // namespace

BENCHMARK_MAIN();
