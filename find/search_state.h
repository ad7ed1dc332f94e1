// What Find keeps from one command to the next.
#pragma once

#include <cstdint>

#include "console/pstring.h"

namespace pellix {

inline constexpr int find_text_capacity = 28;

// The cells the last match was highlighted in; shown counts the matches
// highlighted so far, so a display can tell a new one from an old one.
struct ShownMatch {
    std::uint16_t shown = 0;
    std::uint8_t row = 0, first_column = 0, last_column = 0;
};

struct SearchState {
    PString find_text;                  // at most find_text_capacity characters, codes 32..125
    PString find_upper;                 // find_text with a..z folded to A..Z; valid during a search
    std::uint16_t find_resume_pos = 0;  // last byte of the most recent match
    bool entry_accepted = false;        // the most recent text entry ended with Enter
    ShownMatch shown_match;
};

}  // namespace pellix
