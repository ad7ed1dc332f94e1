// The printer on Windows: the print spooler's default printer when
// PELLIX_PRINTER is unset, "printer:NAME" for another of its printers, both
// sent the job's bytes as they are (the RAW datatype); or a file, a device
// (LPT1, \\.\LPT1) or a printer share (\\server\printer). A file or a
// device is a HANDLE opened for overlapped writes, and its event the one a
// pending write signals: a device that stalls leaves the write pending while
// the job watches the keyboard, and Esc cancels it. The spooler takes a
// job's bytes into its queue at once. Spooler commands are a POSIX target.
#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <cstring>

#include "print/print_sink.h"

namespace pellix {

namespace {

constexpr char spooler_prefix[] = "printer:";

const char* printer_path(const PrintTargets& targets) {
    return targets.printer != nullptr ? targets.printer : "";
}

// Which of the spooler's printers the target names: the default one when
// none is named. False when it names none of them.
bool spooler_printer(const PrintTargets& targets, wchar_t* name, DWORD size) {
    if (targets.printer == nullptr) return GetDefaultPrinterW(name, &size) != 0;
    if (std::strncmp(targets.printer, spooler_prefix, sizeof spooler_prefix - 1) != 0) return false;
    const char* given = targets.printer + sizeof spooler_prefix - 1;
    return given[0] != '\0' && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, given, -1, name,
                                                   static_cast<int>(size)) > 0;
}

bool names_spooler(const PrintTargets& targets) {
    return targets.printer == nullptr ||
           std::strncmp(targets.printer, spooler_prefix, sizeof spooler_prefix - 1) == 0;
}

// The spooler's printer a sink holds, and whether a job is open on it. One
// sink is open at a time, so one record serves.
struct Spooled {
    bool held = false;
    bool job = false;
};
Spooled spooled;

bool hold_spooler(PrintSink& sink, const PrintTargets& targets) {
    wchar_t name[256];
    HANDLE printer = nullptr;
    if (!spooler_printer(targets, name, 256) || !OpenPrinterW(name, &printer, nullptr))
        return false;
    spooled = Spooled{true, false};
    sink.kind = SinkKind::system;
    sink.handle = reinterpret_cast<std::intptr_t>(printer);
    sink.event = -1;
    return true;
}

// The job's bytes go to the printer untouched: the stream already holds the
// printer's own codes.
bool start_spooled_job(PrintSink& sink) {
    if (spooled.job) return true;
    wchar_t title[] = L"pellix";
    wchar_t raw[] = L"RAW";
    DOC_INFO_1W doc{title, nullptr, raw};
    if (StartDocPrinterW(reinterpret_cast<HANDLE>(sink.handle), 1,
                         reinterpret_cast<LPBYTE>(&doc)) == 0)
        return false;
    spooled.job = true;
    return true;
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
// must be there. (The spooler's printers are not opened here.)
HANDLE open_port(const PrintTargets& targets) {
    const char* path = printer_path(targets);
    const bool make = !is_windows_device(path);
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 make ? OPEN_ALWAYS : OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    return h;  // a file is appended to: its writes start at its size
}

}  // namespace

bool system_printer_ready(PrintSink& sink, const PrintTargets& targets) {
    if (names_spooler(targets)) return sink.kind != SinkKind::closed || hold_spooler(sink, targets);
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
    if (names_spooler(targets)) {
        if (sink.kind == SinkKind::closed && !hold_spooler(sink, targets)) return false;
        if (start_spooled_job(sink)) return true;
        system_sink_close(sink);
        return false;
    }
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
    if (spooled.held) {
        DWORD taken = 0;
        const DWORD chunk = static_cast<DWORD>(n < 0x10000 ? n : 0x10000);
        if (n > 0 && !WritePrinter(h, const_cast<std::uint8_t*>(bytes), chunk, &taken))
            return SinkWrite{0, true};
        return SinkWrite{taken, n > 0 && taken == 0};
    }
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
    if (spooled.held) {
        // A job ended by Esc still goes, cut where it was, as to any printer.
        if (spooled.job && EndDocPrinter(h) == 0) ok = false;
        if (ClosePrinter(h) == 0) ok = false;
        spooled = Spooled{};
        sink.handle = sink.event = -1;
        return ok;
    }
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
