// The screen writer's attributes and colours: what a cell's attribute looks
// like on this terminal, and the fewest SGR bytes that take the pen there.
#pragma once

#include "console/terminal/writer_sequence.h"

namespace pellix::writer {

// What this terminal can show of an adapter kind.
AdapterKind shown_kind(const TerminalDescription& d, AdapterKind kind);
// The look a cell gets here: what the terminal can show of its attribute.
TerminalLook cell_look(const Ctx& c, Attribute attr);
// A blank of this attribute can be made by erasing.
bool erasable(const Ctx& c, Attribute attr);
// Takes the pen to `want`, through a reset where an attribute must go off.
void set_pen(Ctx& c, const TerminalLook& want);

}  // namespace pellix::writer
