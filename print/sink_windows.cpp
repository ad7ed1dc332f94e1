// The printer on Windows: a file, a device (LPT1, \\.\LPT1) or a printer
// share (\\server\printer), as PELLIX_PRINTER names it; unset, the first
// parallel port. The sink's handle is a file HANDLE. Spooler commands are a
// POSIX target: on Windows a share is how a spooler is reached.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "print/print_sink.h"

namespace pellix {

namespace {

constexpr const char* default_printer = "LPT1";

const char* printer_path(const PrintTargets& targets) {
    return targets.printer != nullptr ? targets.printer : default_printer;
}

HANDLE handle_of(const PrintSink& sink) {
    return reinterpret_cast<HANDLE>(sink.handle);
}

void hold(PrintSink& sink, HANDLE h) {
    sink.kind = SinkKind::system;
    sink.handle = reinterpret_cast<std::intptr_t>(h);
}

bool starts_with_nocase(const char* s, const char* prefix) {
    for (; *prefix != '\0'; ++s, ++prefix) {
        if (std::toupper(static_cast<unsigned char>(*s)) != *prefix) return false;
    }
    return true;
}

// LPT1..LPT9, COM1..COM9 or PRN (a trailing colon allowed), a device path
// (\\.\LPT1) or a share (\\server\printer): never a file to make.
bool is_windows_device(const char* name) {
    if (std::strncmp(name, "\\\\", 2) == 0) return true;
    const bool port = (starts_with_nocase(name, "LPT") || starts_with_nocase(name, "COM")) &&
                      name[3] >= '1' && name[3] <= '9';
    const char* rest = port ? name + 4 : starts_with_nocase(name, "PRN") ? name + 3 : nullptr;
    return rest != nullptr && (rest[0] == '\0' || (rest[0] == ':' && rest[1] == '\0'));
}

// A file named by the user is made if missing and appended to; a device
// must be there, and the default port is never made.
HANDLE open_port(const PrintTargets& targets) {
    const char* path = printer_path(targets);
    const bool device = is_windows_device(path);
    const bool make = targets.printer != nullptr && !device;
    const HANDLE h =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    make ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE && !device) SetFilePointer(h, 0, nullptr, FILE_END);
    return h;
}

}  // namespace

PrintTargets print_targets_from_environment() {
    PrintTargets targets;
    const char* named = std::getenv("PELLIX_PRINTER");
    if (named != nullptr && named[0] != '\0') targets.printer = named;
    return targets;
}

bool system_printer_ready(PrintSink& sink, const PrintTargets& targets) {
    if (printer_path(targets)[0] == '|') return false;
    // The probe stays open for the job.
    if (sink.kind == SinkKind::closed) {
        const HANDLE h = open_port(targets);
        if (h == INVALID_HANDLE_VALUE) return false;
        hold(sink, h);
    }
    return true;
}

bool system_open_printer(PrintSink& sink, const PrintTargets& targets) {
    if (sink.kind != SinkKind::closed) return true;
    if (printer_path(targets)[0] == '|') return false;
    const HANDLE h = open_port(targets);
    if (h == INVALID_HANDLE_VALUE) return false;
    hold(sink, h);
    return true;
}

bool system_file_exists(const char* name) {
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool system_open_file(PrintSink& sink, const char* name) {
    const HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    hold(sink, h);
    return true;
}

// The bytes as they are: no text mode turns line ends into anything else.
SinkWrite system_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    SinkWrite w;
    while (w.taken < n) {
        const DWORD chunk = static_cast<DWORD>(n - w.taken < 0x10000 ? n - w.taken : 0x10000);
        DWORD done = 0;
        if (!WriteFile(handle_of(sink), bytes + w.taken, chunk, &done, nullptr) || done == 0) {
            w.failed = true;  // a full disk, a printer gone
            break;
        }
        w.taken += done;
    }
    return w;
}

WaitHandle system_sink_wait_handle(const PrintSink&) {
    return WaitHandle{};  // writes are taken whole or fail
}

bool system_sink_close(PrintSink& sink) {
    const bool ok = sink.handle == -1 || CloseHandle(handle_of(sink)) != 0;
    sink.handle = -1;
    return ok;
}

CommandEnd system_poll_command(PrintSink&) {
    return CommandEnd{};
}

void system_end_command(PrintSink&) {}

}  // namespace pellix
