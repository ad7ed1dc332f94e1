#include "console/keys.h"
#include "page/prompts.h"
#include "print/print_dialog.h"

namespace pellix {

namespace {

Exit report_disk_full(Console& c, const Page& page) {
    if (const Exit e = bell(c)) return e;
    return flash_message(c, page, "Out of disk space");
}

// Every way out of a running job closes the stream first.
Exit close_and_pass(PrintStream& stream, Exit e) {
    close_stream(stream);
    return e;
}

}  // namespace

Exit run_print_job(Console& c, const Page& page, PrintJob& job, PrintStream& stream) {
    const ViewState& s = page.view;
    job.lines_on_page = 0;
    job.mid_line = false;
    job.page_number = 1;
    if (!job.to_file) print_page_header(stream, 1);
    // A page length below 12 wraps and never matches: no page breaks then.
    const auto break_at = static_cast<std::uint16_t>(s.page_length - page_margin_lines);
    for (int i = job.range_start; i <= job.range_end; ++i) {
        if (key_available(c)) {
            const Key key = read_key_code(c);
            if (key.exit) return close_and_pass(stream, key.exit);
            if (key.code == key_esc) {
                paint_command_bar(c, page);
                return close_and_pass(stream, Exit{});
            }
        }
        if (job.lines_on_page == break_at && !job.mid_line) {
            if (!job.to_file) write_byte(stream, byte_form_feed);
            ++job.page_number;
            if (job.pause_each_page) {
                const Answer go_on = ask_yes_no(c, page, "Continue with next page");
                if (go_on.exit || !go_on.yes) return close_and_pass(stream, go_on.exit);
                show_printing_banner(c);
            }
            if (!job.to_file) print_page_header(stream, job.page_number);
            job.lines_on_page = 0;
        }
        if (text_at(s, i) == link_marker) {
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
            return close_and_pass(stream, e);
        }
        job.mid_line = current != byte_cr;
        if (current == byte_cr) ++job.lines_on_page;
    }
    if (!job.to_file) {
        for (int line = job.lines_on_page + 1; line <= last_page_fill_lines; ++line)
            write_line_end(stream);
    }
    // A tail lost at the last flush or close is a failure too.
    if (!close_stream(stream) && job.to_file) return report_disk_full(c, page);
    return Exit{};
}

}  // namespace pellix
