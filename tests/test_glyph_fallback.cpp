/*
 * Checks the terminal fallback for code-page glyphs. ascii_glyph_for must give a visible printable
 * ASCII character for each code other than the blank ones. line_glyph_for must map box-drawing,
 * shade and arrow codes to a line-set shape that agrees with the ASCII character.
 */
#include <gtest/gtest.h>

#include "console/terminal/glyph_fallback.h"

namespace pellix {
namespace {

TEST(GlyphFallback, NeverABlankWhereAGlyphShouldBe) {
    // Code 0 stays out of the loop because it is expected to map to a blank; it is checked after
    // the loop.
    for (int code = 1; code < 256; ++code) {
        if (code == ' ' || code == 0xFF) continue;  // the two blank glyphs
        const char c = ascii_glyph_for(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(c > ' ' && c < 0x7F) << "code " << code;
    }
    EXPECT_EQ(ascii_glyph_for(0), ' ');
    EXPECT_EQ(ascii_glyph_for('A'), 'A');
    EXPECT_EQ(ascii_glyph_for(0x82), 'e');  // accent dropped
}

TEST(GlyphFallback, LinesUseTheTerminalsLineSet) {
    struct Case {
        std::uint8_t code;
        LineGlyph glyph;
        char ascii;
    } const cases[] = {
        {0xC4, LineGlyph::hline, '-'},    {0xCD, LineGlyph::hline, '-'},
        {0xB3, LineGlyph::vline, '|'},    {0xBA, LineGlyph::vline, '|'},
        {0xC9, LineGlyph::ulcorner, '+'}, {0xD9, LineGlyph::lrcorner, '+'},
        {0xCE, LineGlyph::plus, '+'},     {0xB2, LineGlyph::ckboard, '#'},
        {0xDB, LineGlyph::block, '#'},    {0x18, LineGlyph::uarrow, '^'},
        {0x19, LineGlyph::darrow, 'v'},   {'a', LineGlyph::none, 'a'},
    };
    // Each code goes through both functions, so the shape and the ASCII form must agree, e.g. 0xCD
    // gives hline and '-'.
    for (const Case& c : cases) {
        EXPECT_EQ(line_glyph_for(c.code), c.glyph) << int(c.code);
        EXPECT_EQ(ascii_glyph_for(c.code), c.ascii) << int(c.code);
    }
    // Every box-drawing code has a line shape.
    for (int code = 0xB3; code <= 0xDA; ++code) {
        EXPECT_NE(line_glyph_for(static_cast<std::uint8_t>(code)), LineGlyph::none) << code;
    }
}

}  // namespace
}  // namespace pellix
