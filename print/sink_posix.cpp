// The printer on POSIX systems: a device, a file or FIFO, or a spooler
// command, as PELLIX_PRINTER names it. The sink's handle is a descriptor and
// its process the spooler's process id (and group).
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

#include "print/print_sink.h"
#include "print/print_stream.h"
#include "print/spooler_command.h"

namespace pellix {

namespace {

constexpr const char* default_printer = "/dev/lp0";
constexpr unsigned usb_printer_major = 180;

// What the printer's name stands for now.
enum class PrinterKind : std::uint8_t { device, file, fifo, command, missing };

PrinterKind printer_kind(const char* target) {
    if (target[0] == '|') return PrinterKind::command;
    struct stat st {};
    if (::stat(target, &st) != 0) return PrinterKind::missing;
    if (S_ISCHR(st.st_mode)) return PrinterKind::device;
    if (S_ISFIFO(st.st_mode)) return PrinterKind::fifo;
    return PrinterKind::file;
}

const char* printer_path(const PrintTargets& targets) {
    return targets.printer != nullptr ? targets.printer : default_printer;
}

int fd_of(const PrintSink& sink) {
    return static_cast<int>(sink.handle);
}

pid_t pid_of(const PrintSink& sink) {
    return static_cast<pid_t>(sink.process);
}

void hold(PrintSink& sink, int fd) {
    sink.kind = SinkKind::system;
    sink.handle = fd;
}

// A missing printer under /dev is a printer that is not there (unplugged,
// or no parallel port), never a file to make.
bool is_device_path(const char* path) {
    return std::strncmp(path, "/dev/", 5) == 0;
}

// Opens a device, file or FIFO for writing without ever blocking, and keeps
// it so: a FIFO without a reader, or an offline printer, must not hang the
// viewer.
int open_port(const PrintTargets& targets) {
    const char* path = printer_path(targets);
    // A file named by the user is created; the default device never is.
    const bool make = targets.printer != nullptr && !is_device_path(path) &&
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

bool start_command(PrintSink& sink, const char* command) {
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
    hold(sink, pipe_fds[1]);
    sink.process = pid;
    return true;
}

}  // namespace

bool system_printer_ready(PrintSink& sink, const PrintTargets& targets) {
    const char* target = printer_path(targets);
    if (printer_kind(target) == PrinterKind::command) {
        // The command starts with the job; what it runs must be there now.
        const std::string_view program = spooler_program(target + 1);
        return ::access("/bin/sh", X_OK) == 0 && (program.empty() || program_found(program));
    }
    // The probe stays open for the job: closing it would give a FIFO's
    // reader an end of file before the job has begun.
    if (sink.kind == SinkKind::closed) {
        const int fd = open_port(targets);
        if (fd < 0) return false;
        hold(sink, fd);
    }
    if (printer_kind(target) == PrinterKind::device && !device_ready(fd_of(sink))) {
        sink_close(sink);
        return false;
    }
    return true;
}

bool system_open_printer(PrintSink& sink, const PrintTargets& targets) {
    const char* target = printer_path(targets);
    if (sink.kind == SinkKind::closed) {
        if (printer_kind(target) == PrinterKind::command) {
            if (!start_command(sink, target + 1)) return false;
        } else {
            const int fd = open_port(targets);
            if (fd < 0) return false;
            hold(sink, fd);
        }
    }
    // Keep running when a spooler command quits early: that is a failed write.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool system_file_exists(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool system_open_file(PrintSink& sink, const char* name) {
    // Never waits: a FIFO nobody reads fails to open at once, and writes to
    // one that is read wait in the job, which watches the keyboard.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return false;
    hold(sink, fd);
    return true;
}

SinkWrite system_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    SinkWrite w;
    while (w.taken < n) {
        const ssize_t r = ::write(fd_of(sink), bytes + w.taken, n - w.taken);
        if (r > 0) {
            w.taken += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;  // a busy printer, a full FIFO or pipe: the job waits
        } else {
            w.failed = true;
            break;
        }
    }
    return w;
}

WaitHandle system_sink_wait_handle(const PrintSink& sink) {
    return WaitHandle{sink.handle};
}

bool system_sink_close(PrintSink& sink) {
    const bool ok = sink.handle < 0 || ::close(fd_of(sink)) == 0 || errno == EINTR;
    sink.handle = -1;
    return ok;
}

CommandEnd system_poll_command(PrintSink& sink) {
    int status = 0;
    const pid_t r = ::waitpid(pid_of(sink), &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return CommandEnd{CommandState::running};
    sink.process = -1;
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return CommandEnd{CommandState::succeeded};
    CommandEnd end{CommandState::failed};
    if (r > 0 && WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
    if (r > 0 && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

void system_end_command(PrintSink& sink) {
    const pid_t pid = pid_of(sink);
    ::kill(-pid, SIGTERM);
    // A spooler gets a moment to tidy up; then it is killed.
    constexpr int grace_steps = 20, step_ms = 25;
    for (int i = 0; i < grace_steps && system_poll_command(sink).state == CommandState::running;
         ++i)
        ::usleep(step_ms * 1000);
    if (sink.process == -1) return;
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    sink.process = -1;
}

}  // namespace pellix
