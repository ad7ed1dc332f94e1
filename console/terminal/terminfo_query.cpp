/*
 * Reads the terminal's description through curses: the colour query loads it for TERM on its own
 * and frees it again, while the string lookup and putp use the one the running screen holds.
 */
#include "console/terminal/terminfo_query.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace pellix {

TerminfoColours query_terminfo_colours() {
    TerminfoColours result;
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return result;
    result.found = true;
    result.colours = tigetnum("colors");
    result.pairs = tigetnum("pairs");
    // Frees the description loaded just above and clears cur_term, so no freed description is left
    // current.
    del_curterm(cur_term);
    cur_term = nullptr;
    return result;
}

void terminfo_string(const char* capability, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    const char* value = tigetstr(capability);
    // tigetstr gives -1 for a name that is no string capability and null for an absent one; out
    // stays "" for both.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return;
    std::strncpy(out, value, size - 1);
    out[size - 1] = '\0';
}

void terminal_put(const char* control) {
    putp(control);
}

}  // namespace pellix
