// The contract of console/platform.h as a table of cases, run against every
// back end: each test program links one back end and a driver that plays
// the reader (typing, the input going away) from outside the program.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace pellix::contract {

enum class Op : std::uint8_t {
    type,          // the reader types text: bytes as a terminal sends them
    lose_input,    // the input goes away (the terminal's window is closed)
    key_waiting,   // platform_key_waiting() is `flag`
    wait_key,      // platform_wait_key() gives `exit` (-1: none)
    take_key,      // platform_take_key() gives the code `value` and `exit`
    flush,         // platform_flush_keys()
    break_noted,   // platform_break_noted() is `flag`
    delay,         // platform_delay(value) gives `exit`
    wait_output,   // platform_wait_key_or_output(driver_output_ready(), value) returns
    wait_blocked,  // platform_wait_key_or_output(driver_output_blocked(), value) returns
    type_burst,    // the reader types `value` letters at once: 50 a's, 50 b's, and on
    take_burst,    // platform_take_key() gives those `value` letters, in order
};

struct Step {
    Op op;
    const char* text = "";
    int value = 0;
    int exit = -1;
    bool flag = false;
};

inline constexpr int max_steps = 12;

struct Case {
    const char* name;  // letters, digits and _ only: it names the test
    Step steps[max_steps];
};

extern const Case cases[];
extern const int case_count;

// The driver of the back end under test.
void driver_type(const char* bytes);
void driver_lose_input();
// A target that takes output at once, in the back end's own terms.
WaitHandle driver_output_ready();
// A target that takes no output until the program ends.
WaitHandle driver_output_blocked();

// Runs one case from platform_open to platform_close: "" when the back end
// kept to the contract, otherwise the first step it broke and how.
std::string run_case(const Case& c);

// A runner's main: runs the case argv[1] names and hands its result line
// ("pass", or "fail" and why) to report. Gives the runner's exit status: 0
// kept, 1 broken, 2 a wrong call, 3 the result could not be reported.
int run_named_case(int argc, char** argv, bool (*report)(const std::string& line));

}  // namespace pellix::contract
