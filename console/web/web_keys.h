// A browser's keyboard events as PC key codes: the same codes the terminal
// back end gives for the same keys. No I/O: the page hands over what the
// event says (its key and code names, the modifiers held).
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix {

// The modifiers of a keyboard event, as bits.
inline constexpr int web_shift = 1, web_ctrl = 2, web_alt = 4, web_meta = 8;

struct WebKey {
    bool known = false;  // false: the page leaves the event to the browser
    bool extended = false;
    std::uint8_t code = 0;
    bool is_break = false;  // Ctrl-C
};

// Keys of the viewer only: Ctrl with a letter other than C, and anything
// with the Meta key, is left to the browser.
// key: KeyboardEvent.key ("PageDown", "a", "é"); code: KeyboardEvent.code
// ("Digit1", "KeyH"), which Alt combinations are read by, since Alt changes
// the key's character on some layouts.
WebKey web_key(std::string_view key, std::string_view code, int modifiers);

}  // namespace pellix
