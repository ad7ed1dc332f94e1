#include <cstdio>

#include "console/keys.h"
#include "page/prompts.h"
#include "print/print_dialog.h"

namespace pellix {

namespace {

constexpr int wait_step_ms = 50;  // how often a waiting job looks at the keyboard

// What a wait of the job came to: done, cancelled by Esc, or the program is
// to end (a break, a stop signal, the terminal gone).
struct JobWait {
    bool cancelled = false;
    Exit exit;
    bool stops() const { return cancelled || static_cast<bool>(exit); }
};

// One look at the keyboard, as the job takes it between bytes: Esc cancels,
// any other code is dropped.
JobWait look_at_keyboard(Console& c) {
    if (!key_available(c)) return JobWait{};
    const Key key = read_key_code(c);
    if (key.exit) return JobWait{false, key.exit};
    return JobWait{key.code == key_esc, Exit{}};
}

// Until the target has taken what the stream holds (all of it, or enough to
// print on), watching the keyboard: a printer that is off, a FIFO nobody
// reads or a spooler that reads nothing must never hang the viewer.
JobWait let_target_take(Console& c, PrintStream& s, bool all) {
    for (;;) {
        push_out(s);
        if (all ? !stream_holds_bytes(s) : !stream_waits(s)) return JobWait{};
        wait_key_or_output(c, stream_wait_handle(s), wait_step_ms);
        if (const JobWait w = look_at_keyboard(c); w.stops()) return w;
    }
}

// After its input has ended, until the spooler command has ended too; how
// it ended is left in end.
JobWait let_command_finish(Console& c, PrintStream& s, CommandEnd& end) {
    for (end = poll_command(s); end.state == CommandState::running; end = poll_command(s)) {
        wait_key_or_output(c, WaitHandle{}, wait_step_ms);
        if (const JobWait w = look_at_keyboard(c); w.stops()) return w;
    }
    return JobWait{};
}

// Cancelled, or the program ends: nothing more goes out, and no spooler
// process is left behind.
Exit abandon(Console& c, const Page& page, PrintStream& stream, const JobWait& w) {
    if (!w.exit) paint_command_bar(c, page);
    end_command(stream);
    close_stream(stream);
    return w.exit;
}

// The stream handed over whole and closed, and the spooler waited for.
// ok is false when output was lost on the way.
struct Finish {
    bool ok = true;
    JobWait wait;
    CommandEnd command;
};
Finish finish(Console& c, PrintStream& stream) {
    Finish f;
    f.wait = let_target_take(c, stream, true);
    if (f.wait.stops()) return f;
    f.ok = close_stream(stream);
    f.wait = let_command_finish(c, stream, f.command);
    return f;
}

Exit report_disk_full(Console& c, const Page& page) {
    if (const Exit e = bell(c)) return e;
    return flash_message(c, page, "Out of disk space");
}

// A spooler that failed has most likely lost the job: the reader is told
// how it ended. A printer device's failed writes are not reported: as on a
// PC, a job does not stop for them.
Exit report_command_end(Console& c, const Page& page, const CommandEnd& end) {
    if (end.state != CommandState::failed) return Exit{};
    if (const Exit e = bell(c)) return e;
    return flash_message(c, page, command_failure_message(end));
}

}  // namespace

Exit run_print_job(Console& c, const Page& page, PrintJob& job, PrintStream& stream) {
    const ViewState& s = page.view;
    job.lines_on_page = 0;
    job.mid_line = false;
    job.page_number = 1;
    // Lets a busy target take what it holds before the job prints on.
    auto keep_up = [&] {
        return stream_waits(stream) ? let_target_take(c, stream, false) : JobWait{};
    };
    if (!job.to_file) print_page_header(stream, 1);
    // A page length below 12 wraps and never matches: no page breaks then.
    const auto break_at = static_cast<std::uint16_t>(s.page_length - page_margin_lines);
    for (int i = job.range_start; i <= job.range_end; ++i) {
        if (const JobWait w = keep_up(); w.stops()) return abandon(c, page, stream, w);
        if (const JobWait w = look_at_keyboard(c); w.stops()) return abandon(c, page, stream, w);
        if (job.lines_on_page == break_at && !job.mid_line) {
            if (!job.to_file) write_byte(stream, byte_form_feed);
            ++job.page_number;
            if (job.pause_each_page) {
                const Answer go_on = ask_yes_no(c, page, "Continue with next page");
                if (go_on.exit) return abandon(c, page, stream, JobWait{false, go_on.exit});
                if (!go_on.yes) {
                    const Finish f = finish(c, stream);
                    if (f.wait.stops()) return abandon(c, page, stream, f.wait);
                    return report_command_end(c, page, f.command);
                }
                show_printing_banner(c);
            }
            if (!job.to_file) print_page_header(stream, job.page_number);
            job.lines_on_page = 0;
            if (const JobWait w = keep_up(); w.stops()) return abandon(c, page, stream, w);
        }
        if (is_link_marker(text_at(s, i))) {
            // The marker and its digits are left out; style codes behind the
            // marker are printed.
            const LinkSpan link = link_span(s.text, i);
            for (int q = link.styles_begin; q < link.digits_begin; ++q)
                print_char(stream, text_at(s, q));
            i = link.end;
            // A link at the very end of the range: nothing after it is printed.
            if (i > job.range_end) break;
        }
        const std::uint8_t current = text_at(s, i);
        print_char(stream, current);
        if (job.to_file && stream.write_failed) {
            const Exit e = report_disk_full(c, page);
            close_stream(stream);
            return e;
        }
        job.mid_line = !is_line_end(current);
        if (is_line_end(current)) ++job.lines_on_page;
    }
    if (!job.to_file) {
        for (int line = job.lines_on_page + 1; line <= last_page_fill_lines; ++line) {
            write_line_end(stream);
            if (const JobWait w = keep_up(); w.stops()) return abandon(c, page, stream, w);
        }
    }
    const Finish f = finish(c, stream);
    if (f.wait.stops()) return abandon(c, page, stream, f.wait);
    // A tail lost at the last hand-over or close is a failure too.
    if (!f.ok && job.to_file) return report_disk_full(c, page);
    return report_command_end(c, page, f.command);
}

PString command_failure_message(const CommandEnd& end) {
    char text[48] = "   PRINTER COMMAND FAILED   ";
    if (end.signal != 0) {
        std::snprintf(text, sizeof text, "   PRINTER COMMAND FAILED (signal %d)   ", end.signal);
    } else if (end.exit_status != 0) {
        std::snprintf(text, sizeof text, "   PRINTER COMMAND FAILED (exit %d)   ", end.exit_status);
    }
    return PString(text);
}

}  // namespace pellix
