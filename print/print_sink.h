// Where a print job's bytes go: one interface over every kind of target.
//
// A PrintSink is a plain record naming one open target; the functions below
// act on it. Two families of targets stand behind them:
//   - memory (print/sink_memory.cpp), in every build: tests and fuzzers print
//     into a MemoryPrint and never touch the file system;
//   - the system's: one file per platform defines the system_* functions
//     declared at the end, and the build links exactly one of them, as it
//     links one console back end:
//       print/sink_posix.cpp    a device, a file, a FIFO, or "|command" fed
//                               through a pipe to /bin/sh;
//       print/sink_page.cpp     the browser page, which takes each job when
//                               it closes (a download, or the print dialog);
//       print/sink_windows.cpp  the spooler's printers (raw bytes), a
//                               file, a device (LPT1, \\.\LPT1) or a
//                               \\server\printer share.
// The sink_* functions route each call by the record: a target with memory
// goes to memory, any other to the system. Nothing else looks at the kind.
//
// Every system sink keeps these rules:
//   - Nothing waits. A FIFO without a reader fails to open at once; a write
//     hands over what the target takes now (perhaps nothing) and says how
//     much. The job then waits on the handle system_sink_wait_handle gives,
//     with the keyboard watched, so that Esc ends every wait.
//   - Failures are values: never an exit, a message or a signal that ends
//     the viewer (a spooler that quits early is a failed write, not SIGPIPE).
//     The job tells the reader ("PRINTER NOT READY", "Out of disk space",
//     "PRINTER COMMAND FAILED (exit N)").
//   - A spooler command's chatter never reaches the screen, and ending it ends
//     all it started and reaps it: no process is left behind.
//   - No allocation: the viewer allocates nothing once started.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "print/sink_memory.h"

namespace pellix {

// Where the print jobs of a run go, fixed at start-up.
struct PrintTargets {
    // As PELLIX_PRINTER names it (a device, a file, a FIFO, "|command"), or
    // null for the system's default printer (the first parallel port).
    const char* printer = nullptr;
    MemoryPrint* memory = nullptr;  // when set, it stands for the printer and every file
};

enum class SinkKind : std::uint8_t { closed, memory, system };

// One open target. Field values other than kind and memory belong to the
// system sink file that set them; -1 is "none" for each.
struct PrintSink {
    SinkKind kind = SinkKind::closed;
    MemoryPrint* memory = nullptr;  // kind memory: where the bytes go
    std::intptr_t handle = -1;      // the open output: a descriptor, a HANDLE
    std::intptr_t process = -1;     // the spooler command it feeds: a process id or HANDLE
    std::intptr_t event = -1;       // what a wait watches where it is not the handle itself
};

// What one write handed over: taken bytes are gone to the target, in order;
// failed means the target refuses the rest for good (an error, a full disk).
struct SinkWrite {
    std::size_t taken = 0;
    bool failed = false;
};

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

// --- the sink, for any target ----------------------------------------------
// Whether the printer can take a job now. May open the sink and leave it
// open for the job (closing a FIFO's probe would give its reader an end of
// file); a printer that is not ready leaves it closed.
bool sink_printer_ready(PrintSink& sink, const PrintTargets& targets);
// Opens the printer for a job, or keeps the probe's sink. False when it
// cannot take the job after all (a spooler command that cannot start).
bool sink_open_printer(PrintSink& sink, const PrintTargets& targets);
bool sink_file_exists(const PrintTargets& targets, const char* name);
// Makes (or empties) the file and opens the sink on it; name is not empty.
bool sink_open_file(PrintSink& sink, const PrintTargets& targets, const char* name);
bool sink_is_open(const PrintSink& sink);
// Hands over what the target takes now, never waiting.
SinkWrite sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n);
// What a wait watches for the target to take more; none for targets that
// never refuse (memory), where the wait is only the keyboard and the time.
WaitHandle sink_wait_handle(const PrintSink& sink);
// Closes the output (a spooler command runs on: poll it). False when the
// close itself failed. The sink is closed afterwards either way.
bool sink_close(PrintSink& sink);
// The spooler command after its input closed; none when there is none.
CommandEnd sink_poll_command(PrintSink& sink);
// Ends the spooler command and what it started (the whole process group), a
// grace of about half a second after the polite request, and reaps it.
void sink_end_command(PrintSink& sink);

// PELLIX_PRINTER, or the default printer when it is unset or empty.
PrintTargets print_targets_from_environment();

// --- what each system sink file defines ------------------------------------
// The same contracts as the sink_* functions above, for targets without
// memory; targets.printer may be null (the default printer).
bool system_printer_ready(PrintSink& sink, const PrintTargets& targets);
bool system_open_printer(PrintSink& sink, const PrintTargets& targets);
bool system_file_exists(const char* name);
bool system_open_file(PrintSink& sink, const char* name);
SinkWrite system_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n);
WaitHandle system_sink_wait_handle(const PrintSink& sink);
bool system_sink_close(PrintSink& sink);
CommandEnd system_poll_command(PrintSink& sink);
void system_end_command(PrintSink& sink);

}  // namespace pellix
