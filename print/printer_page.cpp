// The printer in a browser page: every job goes into memory, which the page
// takes when the job closes (a download for a file, the print dialog for the
// printer). Nothing here opens a device or starts a command.
#include "print/print_stream.h"

namespace pellix {

std::uint8_t pc_printer_status(std::uint8_t port_status, bool has_busy_line) {
    if (!has_busy_line) port_status |= 0x80;
    return static_cast<std::uint8_t>(port_status ^ 0x48);
}

PrintTargets print_targets_from_environment() {
    return PrintTargets{};
}

PrinterKind printer_kind(const char*) {
    return PrinterKind::missing;
}

bool printer_ready(PrintStream&, const PrintTargets& targets) {
    return targets.memory != nullptr && targets.memory->printer_ready;
}

void open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length) {
    s.to_file = false;
    s.error_pending = false;
    s.memory = targets.memory;
    if (s.memory != nullptr) s.memory->job_to_file = false;
    const std::uint8_t page_command[3] = {27, page_length_command, page_length};
    for (std::uint8_t b : page_command)
        write_byte(s, b);
}

CommandState poll_command(PrintStream&) {
    return CommandState::none;
}

void end_command(PrintStream&) {}

}  // namespace pellix
