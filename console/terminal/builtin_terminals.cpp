/*
 * Looks a terminal up in the generated table by binary search on its name and fills a
 * TerminalDescription from that entry.
 */
#include "console/terminal/builtin_terminals.h"

#include <cstring>

namespace pellix {

const BuiltinTerminal* find_builtin_terminal(const char* name) {
    int low = 0;
    // high is one past the last entry, and halving works only because the table is sorted in
    // strcmp order of names.
    int high = builtin_terminal_count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(builtin_name(builtin_terminals[middle]), name);
        if (order == 0) return &builtin_terminals[middle];
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

DescriptionStatus load_builtin_description(const char* name, TerminalDescription& out) {
    out = TerminalDescription{};
    if (name == nullptr || name[0] == '\0') return DescriptionStatus::no_term;
    // The copy stops one byte short of the field, so the zero from the reset above keeps the name
    // terminated.
    std::strncpy(out.name, name, sizeof out.name - 1);
    const BuiltinTerminal* t = find_builtin_terminal(name);
    if (t == nullptr) return DescriptionStatus::not_built_in;
    DescriptionStatus status = DescriptionStatus::ok;
    for (int i = 0; i < cap_count; ++i) {
        // A capability that does not fit marks too_large, yet the loop fills the rest;
        // check_description runs only when every one fit.
        if (!set_capability(out, static_cast<Cap>(i), builtin_terminal_text + t->cap[i]))
            status = DescriptionStatus::too_large;
    }
    out.colours = t->colours;
    out.bce = t->bce;
    out.am = t->am;
    out.xenl = t->xenl;
    out.meta_key = t->meta_key;
    out.mouse = t->mouse;
    out.xterm_like = t->xterm_like;
    return status == DescriptionStatus::ok ? check_description(out) : status;
}

}  // namespace pellix
