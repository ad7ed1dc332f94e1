// Compares the colour-argument parser with a plain model of its rules, written
// apart from it: on whole strings, by digit counts rather than by arithmetic
// that watches for overflow.
//
// Input: the argument's bytes up to the first NUL (a command line has none).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/colour_argument.h"

namespace pellix::fuzz {
namespace {

int digit_value(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    return static_cast<int>(digits.find(lower));
}

// Leading spaces, a sign, then decimal digits or '$' and hexadecimal digits,
// nothing else. Decimal: a magnitude up to 2147483647. Hexadecimal: up to
// eight significant digits, read as the 32-bit pattern, negated as one.
std::optional<std::int32_t> model(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text.remove_prefix(first);
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const bool hex = !text.empty() && text[0] == '$';
    if (hex) text.remove_prefix(1);
    const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (text.empty() || text.find_first_not_of(allowed) != std::string_view::npos)
        return std::nullopt;
    const std::size_t nonzero = text.find_first_not_of('0');
    const std::string_view significant =
        nonzero == std::string_view::npos ? std::string_view() : text.substr(nonzero);
    if (hex) {
        if (significant.size() > 8) return std::nullopt;
        std::uint32_t pattern = 0;
        for (char c : significant)
            pattern = pattern * 16 + static_cast<std::uint32_t>(digit_value(c));
        if (negative) pattern = ~pattern + 1;
        return std::bit_cast<std::int32_t>(pattern);
    }
    if (significant.size() > 10 || (significant.size() == 10 && significant > "2147483647"))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : significant)
        magnitude = magnitude * 10 + digit_value(c);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string shown(const std::optional<std::int32_t>& v) {
    return v ? std::to_string(*v) : std::string("refused");
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix::fuzz;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::char_traits<char>::length(text.c_str()));
    const auto parsed = pellix::parse_colour_argument(text.c_str());
    const auto expected = model(text);
    if (parsed != expected) {
        std::fprintf(stderr, "colour-argument-fuzzer: \"%s\" parsed as %s, the rules say %s\n",
                     text.c_str(), shown(parsed).c_str(), shown(expected).c_str());
        std::abort();
    }
    return 0;
}
