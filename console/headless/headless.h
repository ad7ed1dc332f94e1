// The headless back end: a scripted key queue, a virtual clock, a bell counter.
// Ending the program returns control to headless_run, so one test process can
// run many viewers one after another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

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
// Queues keys written in the notation of tests: "a b <PgDn> <F1> <Alt-1> <Esc>".
// <#127> is the raw code 127. <Polls:N> holds the following keys back for N
// looks (key_available) or until the program waits. <Pause> marks keys typed only once the program
// waits again (after a help panel appeared, say): until then they are not reported as waiting.
// Returns false (and queues nothing) on an unknown key name.
bool headless_push_keys(std::string_view keys);
std::size_t headless_keys_left();
const HeadlessStats& headless_stats();
// Row r (1..25) as the display showed it when the last delay began, so a
// test can read a timed message after it has gone.
std::string headless_row_at_last_delay(int r);

// Runs body (which normally never returns) until the program ends or starves.
HeadlessResult headless_run(void (*body)(void*), void* context);

template <typename F>
HeadlessResult headless_run(F&& f) {
    return headless_run([](void* ctx) { (*static_cast<F*>(ctx))(); }, &f);
}

}  // namespace pellix
