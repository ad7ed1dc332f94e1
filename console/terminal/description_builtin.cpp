// The descriptions of the program's built-in table: nothing is read from
// the system.
#include <cstdlib>

#include "console/terminal/builtin_terminals.h"
#include "console/terminal/terminal_description.h"

namespace pellix {

DescriptionStatus load_description(const char* term_name, TerminalDescription& out) {
    return load_description(term_name, TerminfoPlaces{}, out);
}

DescriptionStatus load_description(const char* term_name, const TerminfoPlaces&,
                                   TerminalDescription& out) {
    if (term_name == nullptr) term_name = std::getenv("TERM");
    return load_builtin_description(term_name, out);
}

}  // namespace pellix
