// The screen writer's glyphs: a cell's character as UTF-8, or outside a UTF-8
// locale as the terminal's line-drawing character or an ASCII stand-in.
#pragma once

#include "console/terminal/writer_sequence.h"

namespace pellix::writer {

// A cell's bytes and whether they belong to the line-drawing set.
struct Glyph {
    char b[4];
    std::size_t n = 0;
    bool line = false;
};

Glyph glyph_of(const Ctx& c, const Cell& cell);
// Switches the line-drawing set on or off where it is not so already.
void set_line_set(Ctx& c, bool on);

}  // namespace pellix::writer
