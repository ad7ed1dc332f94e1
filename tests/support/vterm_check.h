// Plays the screen writer's updates into a terminal emulator (libvterm) and
// compares the emulator's screen with the cell screen after every frame: the
// character as Unicode, the colours and attributes each adapter kind asks for,
// the cursor. The frames come from a stream of bytes: random in the tests,
// the fuzzer's input in the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"

namespace pellix::test {

struct EmulatorRun {
    const char* term = "xterm-256color";  // loaded by name, never from TERM
    AdapterKind kind = 3;
    bool utf8 = true;
    bool blink_is_bright = false;
    std::uint16_t lines = 25;  // 24: row 1 is left out
    std::size_t limit = 0;     // output limit; 0 for the whole capacity
};

struct EmulatorResult {
    std::string failure;  // empty when every frame matched
    int frames = 0;
    int scrolled_frames = 0;  // frames whose update scrolled the terminal
    std::size_t bytes = 0;
};

// Reads bytes from next_byte (-1: no more) as edits of the cell screen and
// updates, at most max_frames of them.
EmulatorResult run_against_emulator(const EmulatorRun& run, const std::function<int()>& next_byte,
                                    int max_frames);

}  // namespace pellix::test
