// The printer on Linux: a device, a file or FIFO, or a spooler command, as
// PELLIX_PRINTER names it.
#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "print/print_stream.h"
#include "print/spooler_command.h"

namespace pellix {

namespace {

constexpr const char* default_printer = "/dev/lp0";
constexpr unsigned usb_printer_major = 180;

// A missing printer under /dev is a printer that is not there (unplugged,
// or no parallel port), never a file to make.
bool is_device_path(const char* path) {
    return std::strncmp(path, "/dev/", 5) == 0;
}

// Opens a device, file or FIFO for writing without ever blocking, and keeps
// it so: a FIFO without a reader, or an offline printer, must not hang the
// viewer.
int open_port(const PrintTargets& targets) {
    const char* path = targets.printer;
    // A file named by the user is created; the default device never is.
    const bool make = targets.printer_named && !is_device_path(path) &&
                      printer_kind(path) == PrinterKind::missing;
    return ::open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
}

bool device_ready(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    int status = 0;
    // A device without the printer status request is ready once it opens.
    if (::ioctl(fd, LPGETSTATUS, &status) != 0) return true;
    const bool busy_line = major(st.st_rdev) != usb_printer_major;
    return status_means_ready(pc_printer_status(static_cast<std::uint8_t>(status), busy_line));
}

bool is_program_file(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && ::access(path, X_OK) == 0;
}

// Whether the shell will find the command's program, searched as it does:
// a name with a slash as it is, any other in each folder of PATH (an empty
// entry is the current folder). Told before the job, so that a missing
// spooler is a printer that is not ready rather than a job thrown away.
bool program_found(std::string_view program) {
    char path[PATH_MAX];
    if (program.find('/') != std::string_view::npos) {
        if (program.size() >= sizeof path) return false;
        std::memcpy(path, program.data(), program.size());
        path[program.size()] = '\0';
        return is_program_file(path);
    }
    const char* search = std::getenv("PATH");
    // Without PATH the shell has a default of its own; its exit status tells.
    if (search == nullptr) return true;
    for (;;) {
        const char* end = std::strchr(search, ':');
        const std::size_t folder =
            end ? static_cast<std::size_t>(end - search) : std::strlen(search);
        if (folder + 1 + program.size() < sizeof path) {
            std::size_t n = 0;
            if (folder > 0) {
                std::memcpy(path, search, folder);
                n = folder;
                path[n++] = '/';
            }
            std::memcpy(path + n, program.data(), program.size());
            path[n + program.size()] = '\0';
            if (is_program_file(path)) return true;
        }
        if (end == nullptr) return false;
        search = end + 1;
    }
}

bool start_command(PrintStream& s, const char* command) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    // The viewer's end never waits; the job waits for it, watching the keyboard.
    ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return false;
    }
    if (pid == 0) {
        // A group of its own, so that a cancelled job ends all it started.
        ::setpgid(0, 0);
        // The job on standard input; the spooler's chatter must not reach
        // the viewer's screen.
        ::dup2(pipe_fds[0], STDIN_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: whichever runs first, the group exists
    ::close(pipe_fds[0]);
    s.fd = pipe_fds[1];
    s.command = pid;
    return true;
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
    struct stat st {};
    if (::stat(target, &st) != 0) return PrinterKind::missing;
    if (S_ISCHR(st.st_mode)) return PrinterKind::device;
    if (S_ISFIFO(st.st_mode)) return PrinterKind::fifo;
    return PrinterKind::file;
}

bool printer_ready(PrintStream& s, const PrintTargets& targets) {
    if (targets.memory != nullptr) return targets.memory->printer_ready;
    const char* target = targets.printer;
    if (printer_kind(target) == PrinterKind::command) {
        // The command starts with the job; what it runs must be there now.
        const std::string_view program = spooler_program(target + 1);
        return ::access("/bin/sh", X_OK) == 0 && (program.empty() || program_found(program));
    }
    // The probe stays open for the job: closing it would give a FIFO's
    // reader an end of file before the job has begun.
    if (s.fd < 0) s.fd = open_port(targets);
    if (s.fd < 0) return false;
    if (printer_kind(target) == PrinterKind::device && !device_ready(s.fd)) {
        close_stream(s);
        return false;
    }
    return true;
}

bool open_printer(PrintStream& s, const PrintTargets& targets, std::uint8_t page_length) {
    const char* target = targets.printer;
    s.to_file = false;
    s.error_pending = false;
    if (targets.memory != nullptr) {
        s.memory = targets.memory;
        s.memory->job_to_file = false;
    } else if (printer_kind(target) == PrinterKind::command) {
        if (s.fd < 0 && !start_command(s, target + 1)) return false;
    } else if (s.fd < 0) {
        s.fd = open_port(targets);
        if (s.fd < 0) return false;
    }
    // Keep running when a spooler command quits early: that is a failed write.
    ::signal(SIGPIPE, SIG_IGN);
    write_page_length(s, page_length);
    return true;
}

CommandEnd poll_command(PrintStream& s) {
    if (s.command <= 0) return CommandEnd{};
    int status = 0;
    const pid_t r = ::waitpid(s.command, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return CommandEnd{CommandState::running};
    s.command = -1;
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return CommandEnd{CommandState::succeeded};
    CommandEnd end{CommandState::failed};
    if (r > 0 && WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
    if (r > 0 && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

void end_command(PrintStream& s) {
    if (s.command <= 0) return;
    ::kill(-s.command, SIGTERM);
    // A spooler gets a moment to tidy up; then it is killed.
    constexpr int grace_steps = 20, step_ms = 25;
    for (int i = 0; i < grace_steps && poll_command(s).state == CommandState::running; ++i)
        ::usleep(step_ms * 1000);
    if (s.command <= 0) return;
    ::kill(-s.command, SIGKILL);
    while (::waitpid(s.command, nullptr, 0) < 0 && errno == EINTR) {
    }
    s.command = -1;
}

}  // namespace pellix
