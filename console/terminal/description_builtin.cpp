// The descriptions of the program's built-in table, and parameters run by
// our own interpreter: nothing is read from the system.
#include <cstdlib>

#include "console/terminal/builtin_terminals.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminfo_params.h"

namespace pellix {

DescriptionStatus load_description(const char* term_name, TerminalDescription& out) {
    return load_description(term_name, TerminfoPlaces{}, out);
}

DescriptionStatus load_description(const char* term_name, const TerminfoPlaces&,
                                   TerminalDescription& out) {
    if (term_name == nullptr) term_name = std::getenv("TERM");
    return load_builtin_description(term_name, out);
}

std::size_t expand(const TerminalDescription& d, Cap cap, int p1, int p2, char* out,
                   std::size_t size) {
    if (!has(d, cap)) return 0;
    const int params[terminfo_param_count] = {p1, p2};
    return run_terminfo(capability(d, cap), params, out, size);
}

}  // namespace pellix
