// The screen writer's scrolling: a block of rows the console moved is moved
// on the terminal too, when that and the rows left to write cost fewer bytes
// than writing the rows where they are.
#pragma once

#include "console/terminal/writer_sequence.h"

namespace pellix::writer {

// Acts on the frame's scroll hint.
void apply_hint(Ctx& c);

}  // namespace pellix::writer
