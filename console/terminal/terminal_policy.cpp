#include "console/terminal/terminal_policy.h"

#include <cstdlib>

namespace pellix {

TerminalPolicy decide_policy(const TerminalDescription& d, const EnvironmentValues& env) {
    TerminalPolicy p;
    p.utf8 = env.utf8_locale;
    p.blink_is_bright = blink_is_bright(d);
    // NO_COLOR counts only with a value; the description's colours otherwise.
    const bool no_colour = env.no_color != nullptr && env.no_color[0] != '\0';
    p.kind = no_colour ? 1 : d.colours >= 16 ? 3 : d.colours >= 8 ? 2 : 1;
    p.modes = plan_modes(d, env.tmux != nullptr);
    // Anything but a positive number of milliseconds keeps the default.
    const int delay = env.escdelay != nullptr ? std::atoi(env.escdelay) : 0;
    p.escape_delay_ms = delay > 0 ? delay : default_escape_delay_ms;
    return p;
}

}  // namespace pellix
