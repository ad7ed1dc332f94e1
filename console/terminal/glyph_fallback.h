// What to show for a code page 437 glyph when the locale is not UTF-8: the
// terminal's own line-drawing set where it has the shape, ASCII otherwise.
#pragma once

#include <cstdint>

namespace pellix {

enum class LineGlyph : std::uint8_t {
    none,
    hline,
    vline,
    ulcorner,
    urcorner,
    llcorner,
    lrcorner,
    ltee,
    rtee,
    ttee,
    btee,
    plus,
    board,
    ckboard,
    block,
    uarrow,
    darrow,
    larrow,
    rarrow,
    degree,
    plminus,
    lequal,
    gequal,
    pi,
    sterling,
    bullet,
    diamond,
};

LineGlyph line_glyph_for(std::uint8_t code);
// A printable ASCII stand-in; blank only for the blank glyphs (0, 32, 255).
char ascii_glyph_for(std::uint8_t code);

}  // namespace pellix
