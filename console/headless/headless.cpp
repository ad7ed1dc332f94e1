#include "console/headless/headless.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "console/headless/key_notation.h"
#include "console/keys.h"
#include "console/platform.h"

namespace pellix {

namespace {

struct QueuedKey {
    std::uint8_t code;
    bool is_break;
    bool is_pause = false;  // the user has not typed the following keys yet
    // A pause of so many looks for a key (a running print job looks before
    // every byte), or of so many milliseconds of the virtual clock; 0 and 0:
    // until the program waits for a key.
    std::uint32_t polls = 0;
    std::uint32_t ms = 0;
    std::uint64_t ends_at = 0;  // on the clock, once the pause is the next key
    bool timed = false;
};

constexpr std::size_t queue_capacity = 1 << 16;

struct Headless {
    HeadlessSetup setup;
    QueuedKey queue[queue_capacity];
    std::size_t head = 0, tail = 0;
    std::size_t ends_at = queue_capacity + 1;  // where the input goes away
    bool break_noted = false;
    HeadlessStats stats;
    bool exhausted = false;  // a wait found the script empty
    Cell shown[screen_cells];
    Cell shown_at_delay[screen_cells];
};

Headless state;

void push(const QueuedKey& k) {
    if (state.tail < queue_capacity && state.tail < state.ends_at) state.queue[state.tail++] = k;
}

bool input_gone() {
    return state.head >= state.ends_at;
}

// A pause ends when the program waits for a key: it is over by then.
void skip_pauses() {
    while (state.head < state.tail && state.queue[state.head].is_pause)
        ++state.head;
}

// The input as a program sees it once the script is over: gone.
constexpr Exit script_over{1};
constexpr Exit input_lost{1};

Exit starve() {
    state.exhausted = true;
    return script_over;
}

}  // namespace

void headless_reset(const HeadlessSetup& setup) {
    state.setup = setup;
    state.head = state.tail = 0;
    state.ends_at = queue_capacity + 1;
    state.break_noted = false;
    state.exhausted = false;
    state.stats = HeadlessStats{};
}

void headless_push_code(std::uint8_t code) {
    push(QueuedKey{code, false});
}

void headless_push_break() {
    push(QueuedKey{key_break, true});
}

void headless_push(const ScriptedKey& k) {
    push(QueuedKey{k.code, k.is_break, k.is_pause, k.polls, k.ms});
}

bool headless_push_keys(std::string_view keys) {
    static KeyScript script;  // large: kept off the stack
    if (!parse_key_notation(keys, script)) return false;
    for (std::size_t i = 0; i < script.count; ++i)
        headless_push(script.steps[i]);
    return true;
}

void headless_end_input() {
    if (state.ends_at > state.tail) state.ends_at = state.tail;
}

std::size_t headless_keys_left() {
    return state.tail - state.head;
}

const HeadlessStats& headless_stats() {
    return state.stats;
}

HeadlessResult headless_result(int exit_code) {
    if (state.exhausted) return HeadlessResult{RunEnd::keys_exhausted, -1};
    return HeadlessResult{RunEnd::exited, exit_code};
}

bool platform_output_is_display() {
    return true;
}

PlatformDisplay platform_open() {
    PlatformDisplay d;
    d.start_attr = state.setup.start_attr;
    return d;
}

DisplayClass platform_classify() {
    return DisplayClass{state.setup.kind != 1, state.setup.kind == 3};
}

void platform_show(const Console& c) {
    ++state.stats.shows;
    std::copy(std::begin(c.cells), std::end(c.cells), state.shown);
}

Cell headless_cell_at_last_delay(int column, int row) {
    return state.shown_at_delay[(row - 1) * screen_columns + (column - 1)];
}

std::string headless_row_at_last_delay(int r) {
    std::string s;
    for (int col = 0; col < screen_columns; ++col) {
        s.push_back(static_cast<char>(state.shown_at_delay[(r - 1) * screen_columns + col].ch));
    }
    return s;
}

bool platform_key_waiting() {
    if (input_gone()) return true;
    if (state.head == state.tail) return false;
    QueuedKey& next = state.queue[state.head];
    if (next.is_pause && next.ms > 0) {
        if (!next.timed) {
            next.timed = true;
            next.ends_at = state.stats.clock_ms + next.ms;
        }
        if (state.stats.clock_ms < next.ends_at) return false;
        ++state.head;
        return platform_key_waiting();
    }
    if (next.is_pause) {
        if (next.polls > 0 && --next.polls == 0) ++state.head;
        return false;
    }
    // A break request is noted as soon as the console sees it arrive.
    if (state.queue[state.head].is_break) state.break_noted = true;
    return true;
}

Exit platform_wait_key() {
    skip_pauses();
    if (input_gone()) return input_lost;
    if (!platform_key_waiting()) return starve();
    return Exit{};
}

Key platform_take_key() {
    if (state.setup.before_key != nullptr) state.setup.before_key(state.setup.before_key_context);
    skip_pauses();
    if (input_gone()) return Key{0, false, input_lost};
    if (state.head == state.tail) return Key{0, false, starve()};
    const QueuedKey k = state.queue[state.head++];
    if (k.is_break) state.break_noted = true;
    ++state.stats.keys_taken;
    return Key{k.code, false, Exit{}};
}

void platform_flush_keys() {
    state.head = state.tail;
}

bool platform_break_noted() {
    return state.break_noted;
}

void platform_bell() {
    ++state.stats.bells;
}

Exit platform_delay(std::uint16_t ms) {
    state.stats.clock_ms += ms;
    std::copy(std::begin(state.shown), std::end(state.shown), state.shown_at_delay);
    return input_gone() ? input_lost : Exit{};
}

void platform_wait_key_or_output(WaitHandle, std::uint16_t ms) {
    // A key already there ends the wait before it begins; looking does not
    // count as one of a pause's looks.
    if (input_gone() || (state.head < state.tail && !state.queue[state.head].is_pause)) return;
    // Time passes on the virtual clock; a moment of the real one keeps a
    // test that waits for another process from spinning.
    state.stats.clock_ms += ms;
    ::usleep(1000);
}

void platform_close(const Console& c, int) {
    platform_show(c);
}

}  // namespace pellix
