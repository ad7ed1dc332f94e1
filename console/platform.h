// The platform back end, chosen at link time: the terminal (ncursesw) for the
// programs, a headless one with scripted keys for the tests. The console core
// calls these; nothing else does.
#pragma once

#include <cstdint>

namespace pellix {

struct Console;

struct PlatformDisplay {
    bool colour = true;
    bool ega_class = true;
    std::uint8_t start_attr = 0x07;  // attribute under the cursor at start
};

PlatformDisplay platform_open();
// Makes the display show the console's cells, cursor and shape.
void platform_show(const Console& c);
bool platform_key_waiting();
// Blocks until a key code is waiting; takes nothing.
void platform_wait_key();
// Blocks for one key code; extended keys arrive as 0 then the scan code.
std::uint8_t platform_take_key();
void platform_flush_keys();
// True once a break request (Ctrl-C) has been seen.
bool platform_break_noted();
void platform_bell();
void platform_delay(std::uint16_t ms);
[[noreturn]] void platform_exit(const Console& c, int exit_code);

}  // namespace pellix
