// The terminal descriptions a program carries when it has no terminfo
// database to read (PELLIX_TERMINFO=builtin): a table that the build makes
// from its own machine's database (make_terminal_table), holding what
// load_description copied out of it for each of a list of common terminals.
#pragma once

#include <cstdint>

#include "console/terminal/terminal_description.h"

namespace pellix {

// One terminal. Texts are offsets into builtin_terminal_text, where offset 0
// is an empty string: an absent capability.
struct BuiltinTerminal {
    std::uint16_t name;
    std::uint16_t cap[cap_count];  // in the order of Cap, delays already dropped
    std::int32_t colours;
    bool bce, am, xenl, meta_key, mouse, xterm_like;
};

// The generated table, sorted by name.
extern const char builtin_terminal_text[];
extern const BuiltinTerminal builtin_terminals[];
extern const int builtin_terminal_count;

inline const char* builtin_name(const BuiltinTerminal& t) {
    return builtin_terminal_text + t.name;
}

// The table's entry named name, or null.
const BuiltinTerminal* find_builtin_terminal(const char* name);

// load_description for the built-in table: the same statuses, and
// not_built_in for a name the table lacks.
DescriptionStatus load_builtin_description(const char* name, TerminalDescription& out);

}  // namespace pellix
