// The update as a whole, and entering and leaving; the pieces are in the
// writer_* files, one concern each.
#include "console/terminal/screen_writer.h"

#include <cstring>

#include "console/terminal/writer_motion.h"
#include "console/terminal/writer_pen.h"
#include "console/terminal/writer_rows.h"
#include "console/terminal/writer_scroll.h"
#include "console/terminal/writer_sequence.h"

namespace pellix {

using writer::Seq;

namespace {

constexpr char underline_cursor[] = "\033[3 q";
constexpr char default_cursor[] = "\033[0 q";
constexpr int underline_cursor_style = 3;

// All or nothing: a sequence that overflowed while being built (s.ok false) or would pass
// out.limit leaves out untouched. This is what lets append_enter and append_leave promise that
// nothing was appended on false.
bool append_all(WriterOutput& out, const Seq& s) {
    if (!s.ok || out.length + s.n > out.limit) return false;
    std::memcpy(out.bytes + out.length, s.b, s.n);
    out.length += s.n;
    return true;
}

void add_region_reset(Seq& s, const TerminalDescription& d, const WriterState& st) {
    if (st.region_changed && has(d, Cap::csr))
        writer::add_expanded(s, d, Cap::csr, 0, st.region_lines - 1);
}

}  // namespace

bool compose_update(const TerminalDescription& d, const ScreenSetup& setup, const Frame& frame,
                    WriterState& state, WriterOutput& out) {
    // The sink starts at out.length, so the update follows whatever out already holds. Only the
    // copy back below records the new length.
    writer::Sink sink{out.bytes, out.length, out.limit};
    writer::Ctx c{d, setup, frame, state, sink, writer::shown_kind(d, setup.kind)};
    // Fails before writing anything, with state untouched, when less than update_reserve is free.
    if (!writer::room(c, update_reserve)) return false;
    // A new size may have reset the terminal's region and moved its cursor.
    if (state.valid && !(state.setup == setup)) invalidate(state);
    // A change of bright-backgrounds mode repaints too, since bit 7 of every shown cell then means
    // something else. Otherwise the scroll hint is only tried.
    if (!state.valid || state.bright_backgrounds != frame.bright_backgrounds) {
        writer::start_repaint(c);
    } else {
        writer::apply_hint(c);
    }
    // With first_row 2, a cursor on cell row 1 lies above the terminal's top line and is treated
    // as not wanted.
    const bool cursor_wanted = frame.cursor_visible && frame.cursor_row >= setup.first_row &&
                               frame.cursor_row <= screen_rows && frame.cursor_col >= 1 &&
                               frame.cursor_col <= screen_columns;
    // Hides when the cursor is shown or unknown, and records 0 even without civis, so the check is
    // not repeated every update.
    if (!cursor_wanted && state.cursor_shown != 0) {
        if (has(d, Cap::civis)) writer::put_cap(c, Cap::civis);
        state.cursor_shown = 0;
    }
    bool whole = true;
    // Stops at the first row write_row cannot finish; later rows wait for the next call.
    for (int row = setup.first_row; row <= screen_rows && whole; ++row)
        whole = writer::write_row(c, row);
    // The room check before the cursor step keeps the move and cnorm from being cut.
    whole = whole && writer::room(c, update_reserve);
    if (whole && cursor_wanted) {
        writer::move_to(c, frame.cursor_row - setup.first_row, frame.cursor_col - 1);
        if (state.cursor_shown != 1) {
            if (has(d, Cap::cnorm)) writer::put_cap(c, Cap::cnorm);
            state.cursor_shown = 1;
        }
    }
    out.length = sink.length;
    // whole false without cut is a clean partial update. cut means a piece was truncated, so state
    // is dropped.
    if (c.cut) {
        // A piece went missing: nothing the state says can be trusted.
        invalidate(state);
        return false;
    }
    return whole;
}

// shown and row_known stay as they are but are not trusted once valid is false. region_changed
// stays too, so a region of ours is still reset later.
void invalidate(WriterState& state) {
    state.valid = false;
    state.pen_known = false;
    state.line_set = -1;
    state.cursor_line = state.cursor_column = -1;
    state.cursor_shown = -1;
    state.region_top = state.region_bottom = -1;
}

// Once the reset is out, region and cursor position are forgotten, since setting a region may move
// the cursor. Without region_changed nothing is appended and the call still succeeds.
bool append_region_reset(const TerminalDescription& d, WriterState& state, WriterOutput& out) {
    Seq s;
    add_region_reset(s, d, state);
    if (!append_all(out, s)) return false;
    if (state.region_changed) {
        state.region_changed = false;
        state.region_top = state.region_bottom = -1;
        state.cursor_line = state.cursor_column = -1;
    }
    return true;
}

// State is forgotten only after the bytes fit, so the first update after entering repaints.
bool append_enter(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out) {
    Seq s;
    if (has(d, Cap::smcup)) writer::add_cap(s, d, Cap::smcup);
    if (has(d, Cap::smkx)) writer::add_cap(s, d, Cap::smkx);
    if (has(d, Cap::enacs)) writer::add_cap(s, d, Cap::enacs);
    const ModeBytes on = mode_switches(modes, true);
    writer::add(s, on.bytes, on.length);
    if (modes.shape_cursor) {
        if (has(d, Cap::Ss)) {
            writer::add_expanded(s, d, Cap::Ss, underline_cursor_style);
        } else {
            writer::add(s, underline_cursor, sizeof underline_cursor - 1);
        }
    }
    if (!append_all(out, s)) return false;
    invalidate(state);
    return true;
}

bool append_leave(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out) {
    Seq s;
    add_region_reset(s, d, state);
    if (has(d, Cap::sgr0)) writer::add_cap(s, d, Cap::sgr0);
    if (has(d, Cap::cnorm)) writer::add_cap(s, d, Cap::cnorm);
    // sizeof minus one leaves the literal's terminating NUL out.
    if (modes.shape_cursor) writer::add(s, default_cursor, sizeof default_cursor - 1);
    const ModeBytes off = mode_switches(modes, false);
    writer::add(s, off.bytes, off.length);
    if (has(d, Cap::rmkx)) writer::add_cap(s, d, Cap::rmkx);
    if (has(d, Cap::rmcup)) {
        writer::add_cap(s, d, Cap::rmcup);
    } else if (state.setup.lines > 0) {
        // The picture stays: the shell goes on below it, on the last line.
        writer::add_expanded(s, d, Cap::cup, state.setup.lines - 1, 0);
    }
    // On false, region_changed stays set, so another attempt sends the region reset again.
    if (!append_all(out, s)) return false;
    state.region_changed = false;
    invalidate(state);
    return true;
}

}  // namespace pellix
