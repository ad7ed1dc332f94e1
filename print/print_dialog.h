// The P command: the questions on row 25, then the job that sends the body
// or the visible page to the printer or into a file.
#pragma once

#include <cstdint>

#include "console/field_editor.h"
#include "page/page.h"
#include "print/print_stream.h"

namespace pellix {

struct PrintJob {
    bool to_file = false;
    bool screen_only = false;
    std::uint16_t range_start = 1;  // first position printed
    std::uint16_t range_end = 0;    // last position printed, inclusive
    bool pause_each_page = false;
    std::uint16_t page_number = 1;
    std::uint16_t lines_on_page = 0;  // line ends printed since the page's header
    bool mid_line = false;            // a byte printed since the last line end
};

inline constexpr std::uint8_t default_page_length = 66;
inline constexpr int page_margin_lines = 12;     // header and bottom margin
inline constexpr int last_page_fill_lines = 60;  // the last page is filled up to here

// The P command. The page-length and file-name entries leave their outcome in
// entry_accepted, which a later Repeat looks at.
Exit print_dialog(Console& c, Page& page, FieldEditor& editor, bool& entry_accepted,
                  const PrintTargets& targets);
void show_printing_banner(Console& c);
// Runs the job over the range; the stream is open and is closed on every way out.
Exit run_print_job(Console& c, const Page& page, PrintJob& job, PrintStream& stream);

// The row-25 message for a spooler command that failed: its exit status or
// the signal that ended it.
PString command_failure_message(const CommandEnd& end);

// The page-length entry: leading blanks, a sign, digits, nothing else.
bool parse_whole_number(const PString& text, long& value);

}  // namespace pellix
