// The three attributes the document is painted with, and the built-in schemes.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace pellix {

struct ColourScheme {
    Attribute text_attr = 0x07;
    Attribute highlight_attr = 0x0E;
    Attribute status_attr = 0x70;
};

inline constexpr int colour_scheme_count = 19;
extern const ColourScheme colour_schemes[colour_scheme_count];

// n must be 0..colour_scheme_count - 1; anything else leaves the scheme as it is.
void apply_colour_scheme(ColourScheme& scheme, int n);

}  // namespace pellix
