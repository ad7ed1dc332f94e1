/*
 * Parses a colour number from the command line into a 32-bit signed value, or nothing when any
 * part of the text goes unused.
 */
#include "viewer/colour_argument.h"

namespace pellix {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> parse_colour_argument(const char* text) {
    const char* s = text;
    while (*s == ' ')
        ++s;
    bool negative = false;
    // Only one sign is taken: "--5" fails because the second '-' is not a digit.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    std::uint64_t magnitude = 0;
    int digits = 0;
    if (*s == '$') {
        for (++s; hex_value(*s) >= 0; ++s, ++digits) {
            magnitude = magnitude * 16 + static_cast<unsigned>(hex_value(*s));
            // The hexadecimal value is checked after each digit, so up to $FFFFFFFF passes,
            // leading zeros included.
            if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        }
        if (digits == 0 || *s != '\0') return std::nullopt;
        // Hexadecimal gives the 32-bit pattern itself: $FFFFFFFF is -1.
        auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        // A minus negates in unsigned 32-bit arithmetic: -$1 is -1 and -$FFFFFFFF is 1.
        return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
    }
    for (; *s >= '0' && *s <= '9'; ++s, ++digits) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
        // Decimal stops at 2147483647 with either sign, so -2147483648 is refused while $80000000
        // gives it.
        if (magnitude > 2147483647u) return std::nullopt;
    }
    if (digits == 0 || *s != '\0') return std::nullopt;
    const auto value = static_cast<std::int32_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace pellix
