// The one output of a print job: the printer or a text file, with the
// translation of document bytes into printer codes or file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "print/print_sink.h"

namespace pellix {

struct PrintStream {
    PrintSink sink;              // open while a job runs (and after a readiness probe)
    bool to_file = false;        // false: the printer
    bool epson_codes = false;    // printer: style codes become Epson sequences
    bool style_to_file = false;  // file: style codes are written as they are
    bool error_pending = false;  // an output error not yet reported
    bool write_failed = false;   // what the last print_char found
    // What the target has not taken yet: a file's output until the buffer is
    // full, and whatever a busy printer, FIFO or spooler could not take at once.
    static constexpr std::size_t buffer_capacity = 4096;
    std::uint8_t buffer[buffer_capacity];
    std::size_t buffered = 0;
};

inline constexpr std::uint8_t byte_form_feed = 12;
// The printer's line end, CR LF: its own bytes, not the document's.
inline constexpr std::uint8_t printer_cr = 13;
inline constexpr std::uint8_t printer_lf = 10;
// The printer command that opens every printer job: ESC, this, the page length.
inline constexpr std::uint8_t page_length_command = 'C';

// Writes one document byte with the translation of the target, then sets
// write_failed from the errors since the previous check.
void print_char(PrintStream& s, std::uint8_t b);
// ESC and the sequence, when Epson codes are on; otherwise nothing.
void send_printer_code(PrintStream& s, std::string_view sequence);
void print_page_header(PrintStream& s, std::uint16_t page_number);
void write_byte(PrintStream& s, std::uint8_t b);
// Writes the page length command that opens a printer job.
void write_page_length(PrintStream& s, std::uint8_t page_length);
void write_line_end(PrintStream& s);

// The printer: readiness, then opening it for a job with the page length.
// open_printer is false when the printer cannot take the job after all (a
// spooler command that cannot be started).
bool printer_ready(PrintStream& s, const PrintTargets& targets);
bool open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length);

bool file_exists(const PrintTargets& targets, const char* name);
bool create_output_file(PrintStream& s, const PrintTargets& targets, const char* name);

// Targets never make a write wait: what they cannot take at once stays in the
// stream. stream_waits: the job must let the target take it before printing
// on; stream_holds_bytes: anything at all is left to hand over.
bool stream_waits(const PrintStream& s);
bool stream_holds_bytes(const PrintStream& s);
// Hands the target what it takes now.
void push_out(PrintStream& s);
// What a wait for the target to take more watches (none for memory).
inline WaitHandle stream_wait_handle(const PrintStream& s) {
    return sink_wait_handle(s.sink);
}

// Closes the stream, handing over what is left as far as the target takes it
// now. False when output was lost (an error, or bytes left behind).
bool close_stream(PrintStream& s);

// The spooler command behind the stream, once its input is closed.
CommandEnd poll_command(PrintStream& s);
// Ends the spooler command and all it started, and reaps it.
void end_command(PrintStream& s);

// The PC's parallel-printer status byte from the Linux port status register
// (error and acknowledge lines inverted); has_busy_line is false for USB
// printers, which report no busy line.
inline std::uint8_t pc_printer_status(std::uint8_t port_status, bool has_busy_line) {
    if (!has_busy_line) port_status |= 0x80;
    return static_cast<std::uint8_t>(port_status ^ 0x48);
}
inline bool status_means_ready(std::uint8_t pc_status) {
    return (pc_status & 0xB8) == 0x90;
}

}  // namespace pellix
