// The printer in a browser page: every job goes into memory, which the page
// takes when the job closes (a download for a file, the print dialog for the
// printer). Nothing here opens a device or starts a command.
#include "print/print_stream.h"

namespace pellix {

PrintTargets print_targets_from_environment() {
    return PrintTargets{};
}

PrinterKind printer_kind(const char*) {
    return PrinterKind::missing;
}

bool printer_ready(PrintStream&, const PrintTargets& targets) {
    return targets.memory != nullptr && targets.memory->printer_ready;
}

bool open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length) {
    s.to_file = false;
    s.error_pending = false;
    s.memory = targets.memory;
    if (s.memory != nullptr) s.memory->job_to_file = false;
    write_page_length(s, page_length);
    return true;
}

CommandEnd poll_command(PrintStream&) {
    return CommandEnd{};
}

void end_command(PrintStream&) {}

}  // namespace pellix
