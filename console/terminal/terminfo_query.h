// Questions to the terminal description, kept apart: <term.h> defines every
// capability name (bell, insert_line, ...) as a macro.
#pragma once

#include <cstddef>

namespace pellix {

struct TerminfoColours {
    bool found = false;  // the terminal is described at all
    int colours = 0;
    int pairs = 0;
};

// Before the screen starts: looks TERM up on its own.
TerminfoColours query_terminfo_colours();

// Once the screen has started: a string capability, copied into out ("" when
// the terminal has none).
void terminfo_string(const char* capability, char* out, std::size_t size);
// Sends a control string through the screen's own output, in order with it.
void terminal_put(const char* control);

}  // namespace pellix
