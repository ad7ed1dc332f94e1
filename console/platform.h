// The platform back end, chosen at link time: the terminal (our own screen
// writer on terminfo) for the programs, the page in a browser, a headless one
// with scripted keys for the tests. The console core calls these; nothing
// else does. Every back end passes the cases of tests/platform/.
//
// The input is gone when the terminal is closed or the input ends; a stop
// request is a signal to end. From then on, once the keys read before are
// taken, every wait and read gives the exit code (1, or 128 + the signal).
#pragma once

#include <cstdint>

#include "console/console.h"

namespace pellix {

struct PlatformDisplay {
    std::uint8_t start_attr = 0x07;  // attribute under the cursor at start
    Exit failed;                     // there is no display to use
};

// What the display is; fixed from platform_open on.
struct DisplayClass {
    bool colour = true;
    bool ega_class = true;
};

// Whether standard output is the display a viewer shows itself on; when it
// is not (a file, a pipe, the null device), the program writes the
// document's text there instead. Asked before platform_open.
bool platform_output_is_display();
PlatformDisplay platform_open();
DisplayClass platform_classify();
// Makes the display show the console's cells, cursor and shape.
void platform_show(const Console& c);
// True when a key code is waiting, and also once the input is gone or a stop
// request came: platform_take_key then says so.
bool platform_key_waiting();
// Blocks until a key code is waiting, and takes nothing; or gives the exit
// code when the input is gone or a stop request came and no code is left.
Exit platform_wait_key();
// Blocks for one key code (extended keys arrive as 0 then the scan code),
// or gives the exit code when the input is gone or a stop request came.
Key platform_take_key();
// Drops the codes waiting and what was typed but not yet read; a break
// request stays noted.
void platform_flush_keys();
// True once a break request (Ctrl-C) has been seen.
bool platform_break_noted();
void platform_bell();
// Waits ms; keys typed meanwhile stay queued. Ends early with the exit code
// only when the input is gone or a stop request came.
Exit platform_delay(std::uint16_t ms);
// Until a key is waiting, the target behind `output` (if any) can take more,
// or ms have passed.
void platform_wait_key_or_output(WaitHandle output, std::uint16_t ms);
// Shows the last state and gives the display back before the program ends.
void platform_close(const Console& c, int exit_code);

}  // namespace pellix
