// The sixteen PC colours by name, and an attribute byte written as
// "white on blue": background * 16 + foreground.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pellix {

// Colour n's name, as extract writes it: 0 black .. 15 white.
inline constexpr std::string_view colour_names[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// What the header's error messages say may be written: the names.
std::string colour_name_help();

// An attribute read from names, or where and why it could not be.
struct NamedAttribute {
    bool ok = false;
    std::uint8_t attribute = 0;
    std::size_t error_at = 0;  // byte offset in the text of the word at fault
    std::string error;         // what is wrong there; source bytes escaped
};

// "FOREGROUND [on BACKGROUND]", any case, words between blanks; the
// background is black when not given.
NamedAttribute read_colour_names(std::string_view text);

// The attribute as read_colour_names reads it back: "white on blue".
std::string colour_words(std::uint8_t attribute);

}  // namespace pellix
