// The screen writer's cursor motion: the shortest way from where the cursor
// is to where the next bytes go, within what the scroll region allows.
#pragma once

#include "console/terminal/writer_sequence.h"

namespace pellix::writer {

// The shortest move to (line, col) from the cursor as the state knows it.
Seq best_move(const Ctx& c, int line, int col);
void move_to(Ctx& c, int line, int col);
// Sets the terminal's scroll region to lines top..bottom; the cursor is
// unsure afterwards.
void set_region(Ctx& c, int top, int bottom);

}  // namespace pellix::writer
