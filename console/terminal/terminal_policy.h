// What the environment asks of the terminal back end, decided from the
// values alone: the colours (NO_COLOR), the modes to change (none under
// tmux), the Esc delay (ESCDELAY) and the character set. No I/O: the back
// end reads the values and loads the description named by TERM.
#pragma once

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_modes.h"

namespace pellix {

// The environment as read; null for a variable that is not set.
struct EnvironmentValues {
    const char* no_color = nullptr;
    const char* tmux = nullptr;
    const char* escdelay = nullptr;
    bool utf8_locale = true;  // the locale's character set is UTF-8
};

inline constexpr int default_escape_delay_ms = 50;

struct TerminalPolicy {
    AdapterKind kind = 3;          // 3 sixteen colours, 2 eight, 1 monochrome
    bool utf8 = true;              // glyphs as UTF-8, else line drawing and ASCII
    bool blink_is_bright = false;  // the terminal shows blink as a bright background
    TerminalModes modes;           // the modes asked about, and changed where off
    int escape_delay_ms = default_escape_delay_ms;  // after it, a lone Esc is Esc
};

TerminalPolicy decide_policy(const TerminalDescription& d, const EnvironmentValues& env);

}  // namespace pellix
