// Questions to the terminal description, kept apart: <term.h> defines every
// capability name (bell, insert_line, ...) as a macro.
#pragma once

namespace pellix {

struct TerminfoColours {
    bool found = false;  // the terminal is described at all
    int colours = 0;
    int pairs = 0;
};

TerminfoColours query_terminfo_colours();

}  // namespace pellix
