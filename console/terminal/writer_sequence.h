// The screen writer's groundwork: candidate byte sequences built before one
// is chosen, the sink an update goes into, and the update in progress.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"

namespace pellix::writer {

// The most one piece of a cell's bytes can take; a cell needs at most 16.
inline constexpr std::size_t piece_limit = TerminalDescription::max_string;
static_assert(update_reserve >= 16 * piece_limit, "room for the largest cell");

// A candidate byte sequence. ok is false once a piece was missing or too long.
struct Seq {
    char b[4 * piece_limit];
    std::size_t n = 0;
    bool ok = true;
};

void add(Seq& s, const char* p, std::size_t n);
void add_cap(Seq& s, const TerminalDescription& d, Cap cap, int times = 1);
void add_expanded(Seq& s, const TerminalDescription& d, Cap cap, int p1, int p2 = 0);
// The shorter of two, a missing one never chosen.
const Seq& shorter(const Seq& a, const Seq& b);
// n steps: the one-step form repeated, or the counted form.
Seq steps(const TerminalDescription& d, Cap one, Cap counted, int n);

// Where an update's bytes go. With no bytes it only counts: what an update
// would cost, told by the very code that writes it.
struct Sink {
    char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t limit = 0;
};
Sink counting_sink();

// One update in progress.
struct Ctx {
    const TerminalDescription& d;
    const ScreenSetup& setup;
    const Frame& frame;
    WriterState& st;
    Sink& out;
    AdapterKind kind;  // what this terminal can show of setup.kind
    std::size_t sgr_end = static_cast<std::size_t>(-1);  // where a pure SGR ends, to merge
    bool sgr_empty = false;                              // ... and whether it has no parameters
    bool cut = false;                                    // a piece did not fit: the state is unsure
};

bool room(const Ctx& c, std::size_t n);
void put(Ctx& c, const char* p, std::size_t n);
void put_seq(Ctx& c, const Seq& s);
void put_cap(Ctx& c, Cap cap);

inline bool is_blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

}  // namespace pellix::writer
