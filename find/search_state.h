// What Find keeps from one command to the next.
#pragma once

#include <cstdint>

#include "console/pstring.h"

namespace pellix {

inline constexpr int find_text_capacity = 28;

struct SearchState {
    PString find_text;                  // at most find_text_capacity characters, codes 32..125
    PString find_upper;                 // find_text with a..z folded to A..Z; valid during a search
    std::uint16_t find_resume_pos = 0;  // last byte of the most recent match
    bool entry_accepted = false;        // the most recent text entry ended with Enter
};

}  // namespace pellix
