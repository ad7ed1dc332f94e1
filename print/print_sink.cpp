/*
 * Routes each sink call to the memory target or to the platform's system_* functions. Opening and
 * probing calls choose by whether targets.memory is set, calls on an open sink choose by
 * sink.kind, and spooler calls choose by whether process is -1. Closing resets kind and memory, so
 * later calls see a closed sink.
 */
#include "print/print_sink.h"

#include <cstdlib>

namespace pellix {

// The same setting on every platform; what an empty one means (the first
// parallel port, or the page) is the platform sink's to say.
PrintTargets print_targets_from_environment() {
    PrintTargets targets;
    const char* named = std::getenv("PELLIX_PRINTER");
    // An unset or empty variable leaves printer null.
    if (named != nullptr && named[0] != '\0') targets.printer = named;
    return targets;
}

bool sink_printer_ready(PrintSink& sink, const PrintTargets& targets) {
    if (targets.memory != nullptr) return targets.memory->printer_ready;
    return system_printer_ready(sink, targets);
}

bool sink_open_printer(PrintSink& sink, const PrintTargets& targets) {
    if (targets.memory == nullptr) return system_open_printer(sink, targets);
    memory_open_printer(sink, *targets.memory);
    // Opening memory cannot fail.
    return true;
}

bool sink_file_exists(const PrintTargets& targets, const char* name) {
    if (targets.memory != nullptr) return memory_file_exists(*targets.memory, name);
    return system_file_exists(name);
}

bool sink_open_file(PrintSink& sink, const PrintTargets& targets, const char* name) {
    if (targets.memory == nullptr) return system_open_file(sink, name);
    memory_open_file(sink, *targets.memory, name);
    return true;
}

bool sink_is_open(const PrintSink& sink) {
    return sink.kind != SinkKind::closed;
}

SinkWrite sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    switch (sink.kind) {
        case SinkKind::memory: return memory_sink_write(sink, bytes, n);
        case SinkKind::system: return system_sink_write(sink, bytes, n);
        case SinkKind::closed: break;
    }
    // A closed sink takes nothing and reports failure, so the stream drops the rest.
    return SinkWrite{0, true};
}

WaitHandle sink_wait_handle(const PrintSink& sink) {
    return sink.kind == SinkKind::system ? system_sink_wait_handle(sink) : WaitHandle{};
}

bool sink_close(PrintSink& sink) {
    bool ok = true;
    if (sink.kind == SinkKind::system) ok = system_sink_close(sink);
    // Marked closed even when the system close fails, so later writes are refused here.
    sink.kind = SinkKind::closed;
    sink.memory = nullptr;
    return ok;
}

CommandEnd sink_poll_command(PrintSink& sink) {
    // A process of -1 means no spooler command, so the state is none.
    return sink.process == -1 ? CommandEnd{} : system_poll_command(sink);
}

void sink_end_command(PrintSink& sink) {
    if (sink.process != -1) system_end_command(sink);
}

}  // namespace pellix
