// The terminal's own settings the viewer changes while it runs (xterm's
// private modes for the Alt keys and the wheel, the cursor's shape), and how
// each is put back as it was found. A mode is changed only where the terminal
// said it is off: it is asked (DECRQM) with the first frame, and a mode it
// did not answer for is left alone. No I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal_description.h"

namespace pellix {

// What the terminal said of a mode.
enum class ModeFound : std::uint8_t {
    unknown,  // not answered (yet): left alone
    off,      // reset: on while the viewer runs, off again when it leaves
    on,       // set: left alone
    fixed,    // not recognised, or permanently set or reset: left alone
};

struct TerminalMode {
    std::uint16_t number = 0;  // the DEC private mode
    ModeFound found = ModeFound::unknown;
};

// The modes one terminal is asked about. Invariant: count <= capacity.
struct TerminalModes {
    static constexpr int capacity = 3;
    TerminalMode modes[capacity];
    int count = 0;
    bool shape_cursor = false;  // an underline cursor while running, the default one after
    bool awaiting = false;      // asked, and the answer that closes the answers not in yet
};

// A few control sequences. Invariant: length <= capacity.
struct ModeBytes {
    static constexpr std::size_t capacity = 64;
    char bytes[capacity] = {};
    std::size_t length = 0;
};

// What to change on this terminal: the modes it may take, from its
// description and family; none under tmux, which keeps them to itself.
TerminalModes plan_modes(const TerminalDescription& d, bool under_tmux);

// The questions about every planned mode, closed by one that every such
// terminal answers after them (the device attributes); marks the modes as
// awaiting. Empty when there is nothing to ask.
ModeBytes mode_queries(TerminalModes& m);

// Takes one answer. What comes back is to be sent now: a mode found off is
// switched on. Answers nobody waits for change nothing.
ModeBytes note_reply(TerminalModes& m, const TerminalReply& r);

// Every mode found off, switched on (in order) or back off (in reverse).
ModeBytes mode_switches(const TerminalModes& m, bool on);

// Whether the terminal shows the blink attribute as a bright background
// (the Linux console).
bool blink_is_bright(const TerminalDescription& d);

}  // namespace pellix
