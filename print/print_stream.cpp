#include "print/print_stream.h"

#include <cstdio>
#include <cstring>

#include "document/text.h"

namespace pellix {

namespace {

// Hands the target what it takes now, never waiting: a busy printer, a full
// FIFO or a spooler that does not read leaves the rest in the buffer, and the
// job waits for it where it can also watch the keyboard.
void take_what_fits(PrintStream& s) {
    const SinkWrite w = sink_write(s.sink, s.buffer, s.buffered);
    std::size_t done = w.taken < s.buffered ? w.taken : s.buffered;
    if (w.failed) {
        s.error_pending = true;
        done = s.buffered;  // what failed is dropped
    }
    std::memmove(s.buffer, s.buffer + done, s.buffered - done);
    s.buffered -= done;
}

bool is_open(const PrintStream& s) {
    return sink_is_open(s.sink);
}

// After an error, writes are dropped until the next check reports it.
void put(PrintStream& s, const std::uint8_t* bytes, std::size_t n) {
    if (s.error_pending) return;
    if (!is_open(s)) {
        s.error_pending = true;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (s.buffered == PrintStream::buffer_capacity) {
            take_what_fits(s);
            // The job empties a blocked buffer before it prints more, so a
            // full one that the target still refuses is a lost write.
            if (s.buffered == PrintStream::buffer_capacity) s.error_pending = true;
            if (s.error_pending) return;
        }
        s.buffer[s.buffered++] = bytes[i];
    }
    // Printer output reaches the device at every write; a file's at the end.
    if (!s.to_file) take_what_fits(s);
}

}  // namespace

void write_page_length(PrintStream& s, std::uint8_t page_length) {
    for (std::uint8_t b : {std::uint8_t{27}, page_length_command, page_length})
        write_byte(s, b);
}

void write_byte(PrintStream& s, std::uint8_t b) {
    put(s, &b, 1);
}

void write_line_end(PrintStream& s) {
    static constexpr std::uint8_t crlf[2] = {printer_cr, printer_lf};
    put(s, crlf, 2);
}

void send_printer_code(PrintStream& s, std::string_view sequence) {
    if (!s.epson_codes) return;
    write_byte(s, 27);
    put(s, reinterpret_cast<const std::uint8_t*>(sequence.data()), sequence.size());
}

void print_char(PrintStream& s, std::uint8_t b) {
    if (is_line_end(b)) {
        write_line_end(s);
    } else if (is_tab(b)) {
        static constexpr std::uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        put(s, blanks, 8);
    } else if (const StyleCode* style = style_code(b)) {
        if (s.to_file) {
            if (s.style_to_file) write_byte(s, b);
        } else {
            send_printer_code(s, style->epson);
        }
    } else {
        write_byte(s, b);
    }
    s.write_failed = s.error_pending;
    s.error_pending = false;
}

void print_page_header(PrintStream& s, std::uint16_t page_number) {
    char header[80];
    std::snprintf(header, sizeof header, "%73u.", static_cast<unsigned>(page_number));
    put(s, reinterpret_cast<const std::uint8_t*>(header), std::strlen(header));
    for (int i = 0; i < 6; ++i)
        write_line_end(s);
}

bool stream_holds_bytes(const PrintStream& s) {
    return s.buffered > 0 && !s.error_pending;
}

bool stream_waits(const PrintStream& s) {
    return stream_holds_bytes(s) && (!s.to_file || s.buffered == PrintStream::buffer_capacity);
}

void push_out(PrintStream& s) {
    if (is_open(s) && !s.error_pending) take_what_fits(s);
}

bool close_stream(PrintStream& s) {
    push_out(s);
    bool ok = !s.error_pending && s.buffered == 0;
    if (!sink_close(s.sink)) ok = false;
    s.buffered = 0;
    s.error_pending = false;
    return ok;
}

bool printer_ready(PrintStream& s, const PrintTargets& targets) {
    return sink_printer_ready(s.sink, targets);
}

bool open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length) {
    s.to_file = false;
    s.error_pending = false;
    if (!sink_open_printer(s.sink, targets)) return false;
    write_page_length(s, page_length);
    return true;
}

bool file_exists(const PrintTargets& targets, const char* name) {
    return sink_file_exists(targets, name);
}

bool create_output_file(PrintStream& s, const PrintTargets& targets, const char* name) {
    if (name[0] == '\0') return false;
    s.to_file = true;
    s.buffered = 0;
    s.error_pending = false;
    return sink_open_file(s.sink, targets, name);
}

CommandEnd poll_command(PrintStream& s) {
    return sink_poll_command(s.sink);
}

void end_command(PrintStream& s) {
    sink_end_command(s.sink);
}

}  // namespace pellix
