/*
 * Checks parse_colour_argument against a table of command-line texts, each paired with the 32-bit
 * value it must give or with nullopt where the text must be refused.
 */
#include <gtest/gtest.h>

#include "viewer/colour_argument.h"

namespace pellix {
namespace {

TEST(ColourArgument, ParsesByTheCommandLineRules) {
    struct Case {
        const char* text;
        // nullopt marks a text the parser must reject. The cases show that a $ prefix reads hex,
        // so $12 gives 18, and that $FFFFFFFF keeps all 32 bits and comes out as -1.
        std::optional<std::int32_t> value;
    } const cases[] = {
        {"0", 0},
        {"18", 18},
        {"+7", 7},
        {"007", 7},
        {"-0", 0},
        {"$12", 18},
        {"$a", 10},
        {"$A", 10},
        {"   5", 5},
        {"19", 19},
        {"-1", -1},
        {"$13", 19},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"$FFFFFFFF", -1},
        {"$000000000012", 18},  // leading zeros are no extra bits
        {"7x", std::nullopt},
        {"$", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"5 ", std::nullopt},
        {"- 5", std::nullopt},
        {"$-5", std::nullopt},
        {"0x12", std::nullopt},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_colour_argument(c.text), c.value);
    }
}

}  // namespace
}  // namespace pellix
