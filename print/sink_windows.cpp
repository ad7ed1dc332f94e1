// The printer on Windows: a file, a device (LPT1, \\.\LPT1) or a printer
// share (\\server\printer), as PELLIX_PRINTER names it; unset, the first
// parallel port. The sink's handle is a file HANDLE opened for overlapped
// writes, and its event the one a pending write signals: a device that
// stalls leaves the write pending while the job watches the keyboard, and
// Esc cancels it. Spooler commands are a POSIX target: on Windows a share is
// how a spooler is reached.
#include <windows.h>

#include <cctype>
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

// The write in flight, if any. A job has one sink open at a time, so one
// record serves; the OVERLAPPED must stay put until the write ends.
struct Pending {
    OVERLAPPED overlapped{};
    const std::uint8_t* bytes = nullptr;  // the caller's, unmoved until taken
    bool active = false;
    std::uint64_t offset = 0;  // where the next write goes in a file
};
Pending pending;

void place_at(std::uint64_t offset) {
    pending.overlapped.Offset = static_cast<DWORD>(offset);
    pending.overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
}

bool hold(PrintSink& sink, HANDLE h) {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        CloseHandle(h);
        return false;
    }
    LARGE_INTEGER size{};
    pending = Pending{};
    pending.offset = GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    pending.overlapped.hEvent = event;
    sink.kind = SinkKind::system;
    sink.handle = reinterpret_cast<std::intptr_t>(h);
    sink.event = reinterpret_cast<std::intptr_t>(event);
    return true;
}

// How the write in flight ended, without waiting: still pending, or what it
// took (failed when the target refused it).
SinkWrite finish_pending(HANDLE h, bool wait) {
    DWORD done = 0;
    if (!GetOverlappedResult(h, &pending.overlapped, &done, wait ? TRUE : FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return SinkWrite{};
        pending.active = false;
        return SinkWrite{0, true};
    }
    pending.active = false;
    pending.offset += done;
    return SinkWrite{done, done == 0};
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
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 make ? OPEN_ALWAYS : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    return h;  // a file is appended to: its writes start at its size
}

}  // namespace

bool system_printer_ready(PrintSink& sink, const PrintTargets& targets) {
    if (printer_path(targets)[0] == '|') return false;
    // The probe stays open for the job.
    if (sink.kind == SinkKind::closed) {
        const HANDLE h = open_port(targets);
        if (h == INVALID_HANDLE_VALUE) return false;
        return hold(sink, h);
    }
    return true;
}

bool system_open_printer(PrintSink& sink, const PrintTargets& targets) {
    if (sink.kind != SinkKind::closed) return true;
    if (printer_path(targets)[0] == '|') return false;
    const HANDLE h = open_port(targets);
    if (h == INVALID_HANDLE_VALUE) return false;
    return hold(sink, h);
}

bool system_file_exists(const char* name) {
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

bool system_open_file(PrintSink& sink, const char* name) {
    const HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    return hold(sink, h);
}

// The bytes as they are: no text mode turns line ends into anything else.
// One write is in flight at a time, from the front of the caller's bytes,
// which stay where they are until it is taken: a write that does not end at
// once takes nothing yet, and the job waits on the event.
SinkWrite system_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    const HANDLE h = handle_of(sink);
    if (pending.active) {
        if (bytes != pending.bytes) return SinkWrite{0, true};  // the stream moved them
        return finish_pending(h, false);
    }
    if (n == 0) return SinkWrite{};
    const DWORD chunk = static_cast<DWORD>(n < 0x10000 ? n : 0x10000);
    place_at(pending.offset);
    pending.bytes = bytes;
    pending.active = true;
    if (!WriteFile(h, bytes, chunk, nullptr, &pending.overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        pending.active = false;
        return SinkWrite{0, true};  // a full disk, a printer gone
    }
    return finish_pending(h, false);
}

WaitHandle system_sink_wait_handle(const PrintSink& sink) {
    return pending.active ? WaitHandle{sink.event} : WaitHandle{};
}

// A write still in flight is the job's end by Esc: it is cancelled, and
// what it came to is waited for (the OVERLAPPED must outlive it).
bool system_sink_close(PrintSink& sink) {
    const HANDLE h = handle_of(sink);
    bool ok = true;
    if (pending.active) {
        CancelIoEx(h, &pending.overlapped);
        ok = !finish_pending(h, true).failed;
    }
    if (sink.handle != -1 && !CloseHandle(h)) ok = false;
    if (sink.event != -1) CloseHandle(reinterpret_cast<HANDLE>(sink.event));
    sink.handle = sink.event = -1;
    return ok;
}

CommandEnd system_poll_command(PrintSink&) {
    return CommandEnd{};
}

void system_end_command(PrintSink&) {}

}  // namespace pellix
