#include "console/terminal/terminfo_query.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace pellix {

TerminfoColours query_terminfo_colours() {
    TerminfoColours result;
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return result;
    result.found = true;
    result.colours = tigetnum("colors");
    result.pairs = tigetnum("pairs");
    del_curterm(cur_term);
    cur_term = nullptr;
    return result;
}

}  // namespace pellix
