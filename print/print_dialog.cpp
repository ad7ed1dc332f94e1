/*
 * Asks the P command's questions on row 25, opens the target and hands over to run_print_job.
 * print_dialog asks printer or file (only when both are permitted), then whole body or screen
 * only, probes the printer, then follows open_file_target or open_printer_target. Each step
 * returns a Step: go_on false with an exit ends the program, and go_on false without one ends the
 * command quietly, after the stream is closed. Dialog bundles the references the helpers share,
 * and entry_accepted keeps the last field entry's outcome.
 */
#include "print/print_dialog.h"

#include <cstdio>

#include "console/keys.h"
#include "page/prompts.h"

namespace pellix {

namespace {

constexpr Attribute prompt_attr = 0x1E;  // make_attr(14, 1): yellow on blue

// A single-key prompt: raw codes, a..z folded, until one of the set arrives.
Key ask_key(Console& c, const char* prompt, const char* set) {
    write_at(c, 1, status_row, prompt_attr, prompt);
    c.key_wait = KeyWait::answer;
    c.answers = set;
    // Codes not in set are dropped and the loop reads again; the set is written in capitals, which
    // is why the code is folded first.
    for (;;) {
        Key key = read_key_code(c);
        if (key.exit) return key;
        key.code = upper_case(key.code);
        for (const char* s = set; *s != '\0'; ++s) {
            if (static_cast<std::uint8_t>(*s) != key.code) continue;
            c.key_wait = KeyWait::any;
            return key;
        }
    }
}

// What the dialog's questions ask of the console, the page and the field
// editor, and where an entry's outcome is left.
struct Dialog {
    Console& c;
    Page& page;
    FieldEditor& editor;
    bool& entry_accepted;
    const PrintTargets& targets;
};

// A step of the dialog: whether it goes on, or why the program is to end.
struct Step {
    bool go_on = false;
    Exit exit;
};

// The page-length field is offered until it holds a number from 13 to 199.
Step ask_page_length(Dialog& d) {
    // page_length is a reference into the view, so a value stored here is still there for the next
    // job.
    std::uint8_t& page_length = d.page.view.page_length;
    write_at(d.c, 1, status_row, prompt_attr, "Printing page length:  ");
    for (;;) {
        char initial[8];
        std::snprintf(initial, sizeof initial, "%u", static_cast<unsigned>(page_length));
        const FieldEntry entry =
            edit_field(d.c, d.editor, 24, status_row, initial, 5, d.page.colours.text_attr);
        if (entry.exit) return Step{false, entry.exit};
        d.entry_accepted = entry.accepted;
        // Step{} is go_on false with no exit: the command ends without ending the program.
        if (!entry.accepted) return Step{};
        long n = 0;
        // Text that is not a whole number puts 66 back in the field and asks again.
        if (!parse_whole_number(entry.text, n)) {
            page_length = default_page_length;
            continue;
        }
        // Numbers that do not fit the 8-bit length are refused, not wrapped.
        if (n >= 0 && n <= 255) page_length = static_cast<std::uint8_t>(n);
        // 300 leaves page_length unchanged and asks again; 200 is stored but still asked again,
        // since only 13..199 ends the loop.
        if (n >= 13 && n <= 199) return Step{true, Exit{}};
    }
}

Step open_file_target(Dialog& d, PrintStream& stream) {
    Console& c = d.c;
    const Answer style = ask_yes_no(c, d.page, "Send special style characters to file");
    if (style.exit) return Step{false, style.exit};
    stream.style_to_file = style.yes;
    write_at(c, 1, status_row, prompt_attr, "Send to file: ");
    const FieldEntry entry = edit_field(c, d.editor, 15, status_row, "OUTFILE", file_name_capacity,
                                        d.page.colours.text_attr);
    if (entry.exit) return Step{false, entry.exit};
    d.entry_accepted = entry.accepted;
    if (!entry.accepted) return Step{};
    // At most file_name_capacity bytes are copied, leaving room for the terminating zero.
    char name[file_name_capacity + 1];
    int n = 0;
    for (; n < entry.text.length && n < file_name_capacity; ++n)
        name[n] = static_cast<char>(entry.text.bytes[n]);
    name[n] = '\0';
    // ask_yes_no writes over row 25 without clearing it, so the bar is painted first to remove the
    // file-name prompt and entry.
    paint_command_bar(c, d.page);
    if (file_exists(d.targets, name)) {
        const Answer overwrite = ask_yes_no(c, d.page, "File already exists.  Overwrite");
        // Answering no ends the command quietly, since overwrite.exit is empty then.
        if (overwrite.exit || !overwrite.yes) return Step{false, overwrite.exit};
    }
    if (!create_output_file(stream, d.targets, name))
        return Step{false, flash_message(c, d.page, "File not found")};
    write_at(c, 1, status_row, prompt_attr, "  SENDING TO FILE ");
    return Step{true, Exit{}};
}

Exit report_not_ready(Console& c, const Page& page) {
    if (const Exit e = bell(c)) return e;
    return flash_message(c, page, "   PRINTER NOT READY   ");
}

Step open_printer_target(Dialog& d, PrintJob& job, PrintStream& stream) {
    // A screen-only job asks neither page length nor pausing; it prints with the page_length
    // stored from earlier.
    if (!job.screen_only) {
        if (const Step length = ask_page_length(d); !length.go_on) return length;
        paint_command_bar(d.c, d.page);
        const Answer pause = ask_yes_no(d.c, d.page, "Pause after each page");
        if (pause.exit) return Step{false, pause.exit};
        job.pause_each_page = pause.yes;
    }
    const Answer epson = ask_yes_no(d.c, d.page, "Send standard Epson printer codes");
    if (epson.exit) return Step{false, epson.exit};
    stream.epson_codes = epson.yes;
    show_printing_banner(d.c);
    if (!open_printer(stream, d.targets, d.page.view.page_length))
        return Step{false, report_not_ready(d.c, d.page)};
    return Step{true, Exit{}};
}

}  // namespace

bool parse_whole_number(const PString& text, long& value) {
    int i = 0;
    // "  -12" gives -12; an empty text, a lone sign or a trailing blank fails, since the digits
    // must run to the very end.
    while (i < text.length && text.bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.length && (text.bytes[i] == '+' || text.bytes[i] == '-'))
        negative = text.bytes[i++] == '-';
    const int first_digit = i;
    long n = 0;
    for (; i < text.length && text.bytes[i] >= '0' && text.bytes[i] <= '9'; ++i) {
        // Once n reaches 1000000 further digits are not added, so a long digit run cannot
        // overflow; the value stays above 255 and the page-length entry refuses it.
        if (n < 1000000) n = n * 10 + (text.bytes[i] - '0');
    }
    if (i == first_digit || i != text.length) return false;
    value = negative ? -n : n;
    return true;
}

void show_printing_banner(Console& c) {
    write_at(c, 1, status_row, prompt_attr, "  PRINTING (press Esc to cancel)  ");
}

Exit print_dialog(Console& c, Page& page, FieldEditor& editor, bool& entry_accepted,
                  const PrintTargets& targets) {
    const ViewState& s = page.view;
    Dialog d{c, page, editor, entry_accepted, targets};
    PrintJob job;
    PrintStream stream;
    job.range_start = s.body_start;
    job.range_end = s.end_position;
    if (page.print_permission == PrintPermission::printer_or_file) {
        const Key k = ask_key(c, "Send to <P>rinter or <F>ile ? ", "PF\033");
        if (k.exit) return k.exit;
        // Esc is in the set so it can end the command here without ending the program.
        if (k.code == key_esc) return Exit{};
        job.to_file = k.code == 'F';
        paint_command_bar(c, page);
    }
    const Key k = ask_key(c, "<S>creen only or <W>hole manuscript ? ", "SW\033");
    if (k.exit) return k.exit;
    if (k.code == key_esc) return Exit{};
    job.screen_only = k.code == 'S';
    if (job.screen_only) {
        const int top = s.bottom_line > text_rows - 1 ? s.bottom_line - (text_rows - 1) : 1;
        job.range_start = line_start(s, top);
        // Past the last line the table holds no further line start.
        job.range_end = s.bottom_line + 1 <= s.index.last_line
                            ? static_cast<std::uint16_t>(line_start(s, s.bottom_line + 1) - 1)
                            : s.end_position;
    }
    paint_command_bar(c, page);
    stream.to_file = job.to_file;
    // The printer is probed before its questions, so a printer that is not ready ends the command
    // before a page length is asked.
    if (!job.to_file && !printer_ready(stream, targets)) {
        const Exit e = report_not_ready(c, page);
        close_stream(stream);
        return e;
    }
    const Step opened =
        job.to_file ? open_file_target(d, stream) : open_printer_target(d, job, stream);
    if (!opened.go_on) {
        close_stream(stream);  // a readiness probe may hold the port
        return opened.exit;
    }
    return run_print_job(c, page, job, stream);
}

}  // namespace pellix
