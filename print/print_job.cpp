#include "console/prompts.h"
#include "print/print_dialog.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

void report_disk_full(Viewer& v) {
    bell(*v.console);
    flash_message(*v.console, "Out of disk space", command_bar_repaint(v));
}

}  // namespace

void run_print_job(Viewer& v, PrintJob& job, PrintStream& stream) {
    Console& c = *v.console;
    const ViewState& s = v.view;
    job.lines_on_page = 0;
    job.mid_line = false;
    job.page_number = 1;
    if (!job.to_file) print_page_header(stream, 1);
    // A page length below 12 wraps and never matches: no page breaks then.
    const auto break_at = static_cast<std::uint16_t>(s.page_length - page_margin_lines);
    for (int i = job.range_start; i <= job.range_end; ++i) {
        if (key_available(c) && read_key_code(c) == 27) {
            paint_command_bar(v);
            close_stream(stream);
            return;
        }
        if (job.lines_on_page == break_at && !job.mid_line) {
            if (!job.to_file) write_byte(stream, byte_form_feed);
            ++job.page_number;
            if (job.pause_each_page) {
                if (!ask_yes_no(c, "Continue with next page", command_bar_repaint(v))) {
                    close_stream(stream);
                    return;
                }
                show_printing_banner(v);
            }
            if (!job.to_file) print_page_header(stream, job.page_number);
            job.lines_on_page = 0;
        }
        if (text_at(s, i) == link_marker) {
            ++i;
            while (is_style_code(text_at(s, i)))
                print_char(stream, text_at(s, i++));
            while (is_digit(text_at(s, i)))
                ++i;
            // A link at the very end of the range: nothing after it is printed.
            if (i > job.range_end) break;
        }
        const std::uint8_t current = text_at(s, i);
        print_char(stream, current);
        if (job.to_file && stream.write_failed) {
            report_disk_full(v);
            close_stream(stream);
            return;
        }
        job.mid_line = current != byte_cr;
        if (current == byte_cr) ++job.lines_on_page;
    }
    if (!job.to_file) {
        for (int line = job.lines_on_page + 1; line <= last_page_fill_lines; ++line)
            write_line_end(stream);
    }
    // A tail lost at the last flush or close is a failure too.
    if (!close_stream(stream) && job.to_file) report_disk_full(v);
}

}  // namespace pellix
