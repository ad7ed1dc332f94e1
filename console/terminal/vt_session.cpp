/*
 * Runs one terminal session as plain state. vt_init copies the description and policy, vt_place
 * lays the screen out for the window, vt_enter and vt_resume add the bytes that take the terminal
 * over, and vt_frame turns each console frame into update bytes or a one-time notice that the
 * window is too small. vt_feed decodes incoming bytes into keys and mode answers. All output goes
 * into a WriterOutput that the caller owns and sends. The clock comes in as `now`, and the
 * deadlines for a half-read key sequence and for mode answers go back out. s.writer is what each
 * frame is compared against, so invalidating it forces a full repaint.
 */
#include "console/terminal/vt_session.h"

#include <cstring>

#include "console/terminal/terminal_layout.h"

namespace pellix {

namespace {

// Copies all n bytes or none. When they would pass out.limit, out is left as it was and the result
// is false.
bool append(WriterOutput& out, const char* bytes, std::size_t n) {
    if (out.length + n > out.limit) return false;
    std::memcpy(out.bytes + out.length, bytes, n);
    out.length += n;
    return true;
}

// A capability the description lacks adds nothing.
void append_cap(const TerminalDescription& d, Cap cap, WriterOutput& out) {
    if (has(d, cap)) append(out, capability(d, cap), capability_length(d, cap));
}

// After the notice the screen no longer matches what the writer recorded, so it is invalidated and
// the first frame that fits repaints every row.
void append_notice(VtSession& s, WriterOutput& out) {
    append_region_reset(s.description, s.writer, out);
    append_cap(s.description, Cap::sgr0, out);
    append_cap(s.description, Cap::civis, out);
    append_cap(s.description, Cap::clear, out);
    char notice[128];
    append(out, notice, small_window_notice(s.setup, notice, sizeof notice));
    invalidate(s.writer);
    s.notice_shown = true;
}

}  // namespace

void vt_init(VtSession& s, const TerminalDescription& d, const TerminalPolicy& p) {
    s.description = d;
    s.setup.kind = p.kind;
    s.setup.utf8 = p.utf8;
    s.setup.blink_is_bright = p.blink_is_bright;
    s.input.utf8 = p.utf8;
    s.modes = p.modes;
    s.escape_delay_ms = p.escape_delay_ms;
}

bool vt_place(VtSession& s, int lines, int columns) {
    // The layout is worked out on a copy, so an unchanged layout leaves notice_shown alone and
    // reports no change.
    ScreenSetup setup = s.setup;
    s.fits = place_screen(lines, columns, setup);
    if (setup == s.setup) return false;
    s.setup = setup;
    // A new layout that still does not fit shows its own notice.
    s.notice_shown = false;
    return true;
}

bool vt_enter(VtSession& s, long long now, WriterOutput& out) {
    if (!append_enter(s.description, s.modes, s.writer, out)) return false;
    // Asked with the first frame; the answers come with the first reads.
    const ModeBytes questions = mode_queries(s.modes);
    append(out, questions.bytes, questions.length);
    // Example: entered at 5000, the answers count until 6000.
    s.replies_due = now + reply_wait_ms;
    return true;
}

bool vt_leave(VtSession& s, WriterOutput& out) {
    return append_leave(s.description, s.modes, s.writer, out);
}

bool vt_resume(VtSession& s, WriterOutput& out) {
    s.notice_shown = false;
    return append_enter(s.description, s.modes, s.writer, out);
}

void vt_crash_bytes(const VtSession& s, WriterOutput& out) {
    // As if our region were set over the whole terminal: the reset always goes.
    WriterState scratch;
    scratch.setup = s.setup;
    scratch.region_changed = true;
    scratch.region_lines = s.setup.lines;
    // Anything already in out is dropped: it holds only the crash bytes.
    out.length = 0;
    append_leave(s.description, s.modes, scratch, out);
}

bool vt_frame(VtSession& s, const Frame& next, WriterOutput& out) {
    // Nothing of the frame is written while the window is too small. The result is true because
    // nothing remains to send.
    if (!s.fits) {
        if (!s.notice_shown) append_notice(s, out);
        return true;
    }
    s.notice_shown = false;
    Frame frame = next;
    if (s.cut) frame.scroll = ScrollHint{};
    // If out has no room for the bell, it stays pending for a later call.
    if (s.bell_pending && append(out, "\a", 1)) s.bell_pending = false;
    // A false result means out filled. s.cut then makes the repeated call with the same frame drop
    // the hint.
    s.cut = !compose_update(s.description, s.setup, frame, s.writer, out);
    return !s.cut;
}

void vt_bell(VtSession& s) {
    s.bell_pending = true;
}

void vt_forget(VtSession& s) {
    invalidate(s.writer);
}

VtEvents vt_feed(VtSession& s, const std::uint8_t* bytes, std::size_t n, long long now,
                 WriterOutput& out) {
    VtEvents e;
    for (std::size_t i = 0; i < n; ++i) {
        switch (feed_byte(s.input, bytes[i])) {
            case TerminalAction::suspend: e.suspend = true; break;
            case TerminalAction::repaint:
                e.repaint = true;
                // Forgetting the writer here makes the next vt_frame repaint every row.
                invalidate(s.writer);
                break;
            case TerminalAction::none: break;
        }
    }
    // The terminal's answers: a mode found off is switched on at once. An
    // answer later than the wait allows is no answer: it may be a paste.
    if (now >= s.replies_due) s.modes.awaiting = false;
    // Example: with replies_due 6000, a feed at 6000 or later has already ended the wait.
    TerminalReply reply;
    while (take_reply(s.input, reply)) {
        const ModeBytes now_on = note_reply(s.modes, reply);
        append(out, now_on.bytes, now_on.length);
        // The crash bytes are built from s.modes, so any switch means they must be taken again.
        e.modes_switched = e.modes_switched || now_on.length > 0;
    }
    // Each feed inside a sequence pushes the deadline on. With escape_delay_ms 25 and now 1000, a
    // lone Esc is given up at 1025 unless more bytes come.
    if (input_in_sequence(s.input)) s.sequence_deadline = now + s.escape_delay_ms;
    return e;
}

long long vt_deadline(const VtSession& s) {
    return input_in_sequence(s.input) ? s.sequence_deadline : -1;
}

void vt_time(VtSession& s, long long now) {
    if (input_in_sequence(s.input) && now >= s.sequence_deadline) input_timeout(s.input);
}

bool vt_awaiting_replies(const VtSession& s, long long now) {
    return s.modes.awaiting && now < s.replies_due;
}

void vt_feed_at_exit(VtSession& s, const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        feed_byte(s.input, bytes[i]);
    TerminalReply reply;
    // At exit only the attributes answer matters, because it ends the wait. Other answers are
    // taken and dropped.
    while (take_reply(s.input, reply)) {
        if (reply.kind == TerminalReply::Kind::attributes) s.modes.awaiting = false;
    }
}

}  // namespace pellix
