// The printer on Windows: a device (LPT1, \\.\LPT1, a \\server\printer
// share) or a file, as PELLIX_PRINTER names it. Spooler commands are a
// Linux target: on Windows a share is how a spooler is reached.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "print/print_stream.h"

namespace pellix {

namespace {

constexpr const char* default_printer = "LPT1";

bool starts_with_nocase(const char* s, const char* prefix) {
    for (; *prefix != '\0'; ++s, ++prefix) {
        if (std::toupper(static_cast<unsigned char>(*s)) != *prefix) return false;
    }
    return true;
}

// LPT1..LPT9, COM1..COM9, PRN, also with a trailing colon; a device path
// (\\.\LPT1) or a printer share (\\server\printer).
bool is_device_name(const char* name) {
    if (std::strncmp(name, "\\\\", 2) == 0) return true;
    const bool port = (starts_with_nocase(name, "LPT") || starts_with_nocase(name, "COM")) &&
                      name[3] >= '1' && name[3] <= '9';
    const char* rest = port ? name + 4 : starts_with_nocase(name, "PRN") ? name + 3 : nullptr;
    return rest != nullptr && (rest[0] == '\0' || (rest[0] == ':' && rest[1] == '\0'));
}

// A file named by the user is created and appended to; a device never is
// made, and a missing one is a printer that is not there.
int open_port(const PrintTargets& targets) {
    const char* path = targets.printer;
    const bool device = is_device_name(path);
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 device || !targets.printer_named ? OPEN_EXISTING : OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (!device) SetFilePointer(h, 0, nullptr, FILE_END);
    // Binary: the job's bytes go out as they are, line ends included.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

}  // namespace

PrintTargets print_targets_from_environment() {
    PrintTargets targets;
    const char* named = std::getenv("PELLIX_PRINTER");
    targets.printer_named = named != nullptr && named[0] != '\0';
    targets.printer = targets.printer_named ? named : default_printer;
    return targets;
}

PrinterKind printer_kind(const char* target) {
    if (target[0] == '|') return PrinterKind::command;
    if (is_device_name(target)) return PrinterKind::device;
    return GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES ? PrinterKind::missing
                                                                 : PrinterKind::file;
}

bool printer_ready(PrintStream& s, const PrintTargets& targets) {
    if (targets.memory != nullptr) return targets.memory->printer_ready;
    if (printer_kind(targets.printer) == PrinterKind::command) return false;
    if (s.fd < 0) s.fd = open_port(targets);
    return s.fd >= 0;
}

bool open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length) {
    s.to_file = false;
    s.error_pending = false;
    if (targets.memory != nullptr) {
        s.memory = targets.memory;
        s.memory->job_to_file = false;
    } else if (s.fd < 0) {
        s.fd = open_port(targets);
        if (s.fd < 0) return false;
    }
    write_page_length(s, page_length);
    return true;
}

CommandEnd poll_command(PrintStream&) {
    return CommandEnd{};
}

void end_command(PrintStream&) {}

}  // namespace pellix
