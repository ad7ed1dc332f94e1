#include "print/print_dialog.h"

#include <cstdio>

#include "console/field_editor.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

constexpr Attribute prompt_attr = 0x1E;  // make_attr(14, 1): yellow on blue
constexpr std::uint8_t file_name_capacity = 28;

// A single-key prompt: raw codes, a..z folded, until one of the set arrives.
std::uint8_t ask_key(Console& c, const char* prompt, const char* set) {
    write_at(c, 1, status_row, prompt_attr, prompt);
    for (;;) {
        std::uint8_t code = read_key_code(c);
        if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 32);
        for (const char* s = set; *s != '\0'; ++s) {
            if (static_cast<std::uint8_t>(*s) == code) return code;
        }
    }
}

// The page-length field is offered until it holds a number from 13 to 199.
bool ask_page_length(Viewer& v) {
    Console& c = *v.console;
    std::uint8_t& page_length = v.view.page_length;
    write_at(c, 1, status_row, prompt_attr, "Printing page length:  ");
    for (;;) {
        char initial[8];
        std::snprintf(initial, sizeof initial, "%u", static_cast<unsigned>(page_length));
        bool accepted = false;
        const PString text =
            edit_field(c, 24, status_row, initial, 5, accepted, v.colours.text_attr);
        v.search.entry_accepted = accepted;
        if (!accepted) return false;
        long n = 0;
        if (!parse_whole_number(text, n)) {
            page_length = default_page_length;
            continue;
        }
        // Numbers that do not fit the 8-bit length are refused, not wrapped.
        if (n >= 0 && n <= 255) page_length = static_cast<std::uint8_t>(n);
        if (n >= 13 && n <= 199) return true;
    }
}

bool open_file_target(Viewer& v, PrintStream& stream) {
    Console& c = *v.console;
    const CommandBarRepaint repaint = command_bar_repaint(v);
    stream.style_to_file = ask_yes_no(c, "Send special style characters to file", repaint);
    write_at(c, 1, status_row, prompt_attr, "Send to file: ");
    bool accepted = false;
    const PString entered =
        edit_field(c, 15, status_row, "OUTFILE", file_name_capacity, accepted, v.colours.text_attr);
    v.search.entry_accepted = accepted;
    if (!accepted) return false;
    char name[file_name_capacity + 1];
    int n = 0;
    for (; n < entered.length && n < file_name_capacity; ++n)
        name[n] = static_cast<char>(entered.bytes[n]);
    name[n] = '\0';
    paint_command_bar(v);
    if (file_exists(name) && !ask_yes_no(c, "File already exists.  Overwrite", repaint))
        return false;
    if (!create_output_file(stream, name)) {
        flash_message(c, "File not found", repaint);
        return false;
    }
    write_at(c, 1, status_row, prompt_attr, "  SENDING TO FILE ");
    return true;
}

bool open_printer_target(Viewer& v, PrintJob& job, PrintStream& stream) {
    Console& c = *v.console;
    const CommandBarRepaint repaint = command_bar_repaint(v);
    if (!job.screen_only) {
        if (!ask_page_length(v)) return false;
        paint_command_bar(v);
        job.pause_each_page = ask_yes_no(c, "Pause after each page", repaint);
    }
    stream.epson_codes = ask_yes_no(c, "Send standard Epson printer codes", repaint);
    show_printing_banner(v);
    open_printer(stream, v.view.page_length);
    return true;
}

}  // namespace

bool parse_whole_number(const PString& text, long& value) {
    int i = 0;
    while (i < text.length && text.bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.length && (text.bytes[i] == '+' || text.bytes[i] == '-'))
        negative = text.bytes[i++] == '-';
    const int first_digit = i;
    long n = 0;
    for (; i < text.length && text.bytes[i] >= '0' && text.bytes[i] <= '9'; ++i) {
        if (n < 1000000) n = n * 10 + (text.bytes[i] - '0');
    }
    if (i == first_digit || i != text.length) return false;
    value = negative ? -n : n;
    return true;
}

void show_printing_banner(Viewer& v) {
    write_at(*v.console, 1, status_row, prompt_attr, "  PRINTING (press Esc to cancel)  ");
}

void print_dialog(Viewer& v) {
    Console& c = *v.console;
    const ViewState& s = v.view;
    PrintJob job;
    PrintStream stream;
    job.range_start = s.body_start;
    job.range_end = s.end_position;
    if (v.print_permission == PrintPermission::printer_or_file) {
        const std::uint8_t k = ask_key(c, "Send to <P>rinter or <F>ile ? ", "\033FP");
        if (k == key_esc) return;
        job.to_file = k == 'F';
        paint_command_bar(v);
    }
    const std::uint8_t k = ask_key(c, "<S>creen only or <W>hole manuscript ? ", "\033SW");
    if (k == key_esc) return;
    job.screen_only = k == 'S';
    if (job.screen_only) {
        const int top = s.bottom_line > text_rows - 1 ? s.bottom_line - (text_rows - 1) : 1;
        job.range_start = line_start(s, top);
        // Past the last line the table holds no further line start.
        job.range_end = s.bottom_line + 1 <= s.index.last_line
                            ? static_cast<std::uint16_t>(line_start(s, s.bottom_line + 1) - 1)
                            : s.end_position;
    }
    paint_command_bar(v);
    stream.to_file = job.to_file;
    if (!job.to_file && !printer_ready(stream)) {
        bell(c);
        flash_message(c, "   PRINTER NOT READY   ", command_bar_repaint(v));
        close_stream(stream);
        return;
    }
    const bool opened =
        job.to_file ? open_file_target(v, stream) : open_printer_target(v, job, stream);
    if (!opened) {
        close_stream(stream);  // a readiness probe may hold the port
        return;
    }
    run_print_job(v, job, stream);
}

}  // namespace pellix
