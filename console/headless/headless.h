// The headless back end: a scripted key queue, a virtual clock, a bell counter.
// A program that waits for a key after the script has run out is told the
// input is gone, so it ends like any other, and one test process can run many
// viewers one after another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/console.h"
#include "console/headless/key_notation.h"

namespace pellix {

struct HeadlessSetup {
    AdapterKind kind = 3;  // what the display classifies as
    std::uint8_t start_attr = 0x07;
    // Called each time the program is about to take a key (also when none is
    // left), so a fuzzer can check the program's state between keys.
    void (*before_key)(void* context) = nullptr;
    void* before_key_context = nullptr;
};

enum class RunEnd : std::uint8_t {
    exited,         // the program ended with exit_code
    keys_exhausted  // the program waited for a key after the script ran out
};

struct HeadlessResult {
    RunEnd end = RunEnd::keys_exhausted;
    int exit_code = -1;
};

struct HeadlessStats {
    std::uint32_t bells = 0;
    std::uint64_t clock_ms = 0;  // advanced by delay_ms only
    std::uint32_t shows = 0;     // times the display was brought up to date
    std::uint32_t keys_taken = 0;
};

// Resets queue, clock and counters and fixes what the next platform_open reports.
void headless_reset(const HeadlessSetup& setup = {});
// Queues raw key codes; code 3 with is_break marks a break request (Ctrl-Break).
void headless_push_code(std::uint8_t code);
void headless_push_break();
void headless_push(const ScriptedKey& k);
// Queues keys written in the notation of tests (console/headless/key_notation.h).
// Returns false (and queues nothing) on an unknown key name.
bool headless_push_keys(std::string_view keys);
// The input goes away after the keys queued so far, as when a terminal's
// window is closed: from there on every wait and read gives exit code 1.
void headless_end_input();
std::size_t headless_keys_left();
const HeadlessStats& headless_stats();
// Row r (1..25) as the display showed it when the last delay began, so a
// test can read a timed message after it has gone.
std::string headless_row_at_last_delay(int r);
Cell headless_cell_at_last_delay(int column, int row);

// How a run that returned exit_code ended: keys_exhausted when the program
// was waiting for a key the script did not have.
HeadlessResult headless_result(int exit_code);

// Runs body, which gives an exit code (int), an Exit, or nothing (exit code 0).
template <typename F>
HeadlessResult headless_run(F&& body) {
    using R = decltype(body());
    if constexpr (std::is_same_v<R, void>) {
        body();
        return headless_result(0);
    } else if constexpr (std::is_same_v<R, Exit>) {
        const Exit e = body();
        return headless_result(e ? e.code : 0);
    } else {
        return headless_result(body());
    }
}

}  // namespace pellix
