// The screen writer's rows: the cells of a row that differ from what the
// terminal shows, a blank tail erased where that is shorter, and the fresh
// start of a cleared screen.
#pragma once

#include <cstddef>

#include "console/terminal/writer_sequence.h"

namespace pellix::writer {

// Writes what differs in a cell row. False when the output filled up; what
// was written is recorded.
bool write_row(Ctx& c, int row);
// Resets the attributes and the region and clears the screen in the colour
// most blanks have; the state then knows every row.
void start_repaint(Ctx& c);
// The bytes that writing rows top..bottom would send after what `from`
// knows, counted by write_row itself; `from` is left as it was.
std::size_t rows_cost(const Ctx& c, const WriterState& from, int top, int bottom);

}  // namespace pellix::writer
