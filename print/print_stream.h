// The one output of a print job: the printer or a text file, with the
// translation of document bytes into printer codes or file bytes.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellix {

// Where PELLIX_PRINTER (or the default first parallel port) points.
enum class PrinterKind : std::uint8_t { device, file, fifo, command, missing };

inline constexpr int file_name_capacity = 28;

// Print output kept in memory, for tests and fuzzers, which must leave the
// file system alone: the printer and every file write into one buffer, and
// bytes past `room` fail as on a full disk.
struct MemoryPrint {
    // Room for the longest job: 10,000 TABs to a file are 80,000 bytes.
    static constexpr std::size_t capacity = 1 << 17;
    std::uint8_t bytes[capacity];
    std::size_t size = 0;
    std::size_t room = capacity;
    bool printer_ready = true;
    // The files made so far, so that the next job finds them there.
    static constexpr int names_capacity = 8;
    char names[names_capacity][file_name_capacity + 1] = {};
    int name_count = 0;
    // What the job now running writes to: the printer, or the file of that
    // name. A host that hands each job on (the browser page) is told when the
    // job's stream closes, and empties the bytes itself.
    bool job_to_file = false;
    char job_name[file_name_capacity + 1] = {};
    void (*job_closed)(MemoryPrint& m, void* context) = nullptr;
    void* job_context = nullptr;
};

// Where the print jobs of a run go, fixed at start-up.
struct PrintTargets {
    const char* printer = "/dev/lp0";  // a device, a file, a FIFO, or "|command"
    bool printer_named = false;        // named by the user: a missing file is made
    MemoryPrint* memory = nullptr;     // when set, it stands for the printer and every file
};

// PELLIX_PRINTER, or the first parallel port when it is unset or empty.
PrintTargets print_targets_from_environment();

struct PrintStream {
    int fd = -1;                    // open while a job runs (and after a readiness probe)
    MemoryPrint* memory = nullptr;  // instead of fd, when printing into memory
    pid_t command = -1;             // the spooler command fed through a pipe
    bool to_file = false;           // false: the printer
    bool epson_codes = false;       // printer: style codes become Epson sequences
    bool style_to_file = false;     // file: style codes are written as they are
    bool error_pending = false;     // an output error not yet reported
    bool write_failed = false;      // what the last print_char found
    // What the target has not taken yet: a file's output until the buffer is
    // full, and whatever a busy printer, FIFO or spooler could not take at once.
    static constexpr std::size_t buffer_capacity = 4096;
    std::uint8_t buffer[buffer_capacity];
    std::size_t buffered = 0;
};

inline constexpr std::uint8_t byte_form_feed = 12;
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
// The descriptor to wait on, or -1 (memory never waits).
inline int stream_fd(const PrintStream& s) {
    return s.memory != nullptr ? -1 : s.fd;
}

// Closes the stream, handing over what is left as far as the target takes it
// now. False when output was lost (an error, or bytes left behind).
bool close_stream(PrintStream& s);

// The spooler command after its input is closed: still running, ended well,
// or failed.
enum class CommandState : std::uint8_t { none, running, succeeded, failed };
// What a look at the spooler command found; for a failed one, its exit
// status or the signal that ended it (both 0 when the system lost it).
struct CommandEnd {
    CommandState state = CommandState::none;
    int exit_status = 0;
    int signal = 0;
};
CommandEnd poll_command(PrintStream& s);
// Ends the spooler command and what it started (the whole process group):
// SIGTERM, then SIGKILL if it has not gone after a short grace, and reaps it.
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

PrinterKind printer_kind(const char* target);

}  // namespace pellix
