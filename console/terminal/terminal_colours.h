// How a cell attribute is shown on a terminal of each adapter kind.
#pragma once

#include <cstdint>

namespace pellix {

// A look in the terminal's terms: colours as ANSI numbers 0-15 (-1 the
// terminal's own, as monochrome uses), the rest as attributes.
struct TerminalLook {
    std::int8_t fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool invisible = false;  // show a blank whatever the character
    friend bool operator==(const TerminalLook&, const TerminalLook&) = default;
};

// PC colour number to ANSI colour number (the table is its own inverse).
inline constexpr std::int8_t ansi_colour[16] = {0, 4,  2,  6,  1, 5,  3,  7,
                                                8, 12, 10, 14, 9, 13, 11, 15};

// kind: 1 monochrome, 2 eight colours, 3 sixteen; bright_backgrounds: bit 7
// is a background bit rather than blink; blink_is_bright: the terminal (the
// Linux console) shows the blink attribute as a bright background.
TerminalLook terminal_look(std::uint8_t attr, std::uint8_t kind, bool bright_backgrounds,
                           bool blink_is_bright);

}  // namespace pellix
