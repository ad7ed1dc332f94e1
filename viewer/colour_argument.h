// The command-line colour number: leading spaces, an optional sign, then
// decimal digits or '$' and hexadecimal digits, all of it used, within 32 bits.
#pragma once

#include <cstdint>
#include <optional>

namespace pellix {

std::optional<std::int32_t> parse_colour_argument(const char* text);

}  // namespace pellix
