// The platform contract against the terminal back end: contract-runner runs
// each case in a pseudo-terminal, and this harness types into it, closes it,
// and answers the terminal's start-up question as a terminal would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/platform/contract.h"
#include "tests/platform/contract_names.h"

namespace pellix::contract {
namespace {

int unread_bytes(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct Session {
    int master = -1, slave = -1;  // the harness keeps the slave to see what is unread
    int requests = -1, answers = -1;
    pid_t pid = -1;
    std::string screen;  // everything the runner wrote to its terminal
    bool answered = false;
    std::string result;
};

// The runner asks for the device attributes at start and waits for them at
// exit: answered, it ends without waiting them out.
void read_terminal(Session& s) {
    while (s.master >= 0) {
        pollfd p{s.master, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        char bytes[4096];
        const ssize_t n = ::read(s.master, bytes, sizeof bytes);
        if (n <= 0) return;
        s.screen.append(bytes, static_cast<std::size_t>(n));
        if (!s.answered && s.screen.find("\x1b[c") != std::string::npos) {
            s.answered = write_all(s.master, "\x1b[?62;22c");
        }
    }
}

// Types bytes and returns once the runner's terminal holds them all, so that
// the runner's next look finds them.
bool type(Session& s, const std::string& hex) {
    std::istringstream in(hex);
    std::string bytes;
    unsigned b = 0;
    while (in >> std::hex >> b)
        bytes.push_back(static_cast<char>(b));
    const int before = unread_bytes(s.slave);
    if (before < 0 || !write_all(s.master, bytes)) return false;
    while (unread_bytes(s.slave) < before + static_cast<int>(bytes.size())) {
        read_terminal(s);
        ::poll(nullptr, 0, 1);
    }
    return true;
}

void lose_input(Session& s) {
    read_terminal(s);
    ::close(s.master);
    ::close(s.slave);
    s.master = s.slave = -1;
}

// Serves the runner's requests until it ends; false on a request not known.
bool serve(Session& s) {
    std::string pending;
    for (;;) {
        pollfd p[2] = {{s.requests, POLLIN, 0}, {s.master, POLLIN, 0}};
        if (::poll(p, s.master >= 0 ? 2 : 1, -1) < 0) continue;
        if (p[1].revents != 0) read_terminal(s);
        if (p[0].revents == 0) continue;
        char bytes[512];
        const ssize_t n = ::read(s.requests, bytes, sizeof bytes);
        if (n <= 0) return true;  // the runner has ended
        pending.append(bytes, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            read_terminal(s);
            if (line.rfind("type", 0) == 0) {
                if (!type(s, line.substr(4))) return false;
            } else if (line == "lose") {
                lose_input(s);
            } else if (line == "pass" || line.rfind("fail", 0) == 0) {
                s.result = line;
                continue;
            } else {
                return false;
            }
            if (!write_all(s.answers, "k")) return false;
        }
    }
}

std::string run_in_terminal(const char* name) {
    ::signal(SIGPIPE, SIG_IGN);  // a runner that ended early is told by its result
    Session s;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int requests[2], answers[2];
    if (::openpty(&s.master, &s.slave, nullptr, nullptr, &size) != 0 || ::pipe(requests) != 0 ||
        ::pipe(answers) != 0) {
        return "no pseudo-terminal or pipe";
    }
    s.pid = ::fork();
    if (s.pid == 0) {
        // A session of its own without a controlling terminal: closing the
        // terminal ends the input and sends no hang-up signal.
        ::setsid();
        ::dup2(s.slave, STDIN_FILENO);
        ::dup2(s.slave, STDOUT_FILENO);
        ::dup2(requests[1], 3);
        ::dup2(answers[0], 4);
        for (int fd = 5; fd < 64; ++fd)
            ::close(fd);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("TMUX");
        ::execl(PELLIX_CONTRACT_RUNNER, PELLIX_CONTRACT_RUNNER, name, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(requests[1]);
    ::close(answers[0]);
    s.requests = requests[0];
    s.answers = answers[1];
    const bool served = serve(s);
    if (!served) ::kill(s.pid, SIGKILL);
    int status = 0;
    ::waitpid(s.pid, &status, 0);
    for (int fd : {s.master, s.slave, s.requests, s.answers})
        if (fd >= 0) ::close(fd);
    if (!served) return "the runner asked for something unknown";
    if (s.result.empty()) {
        return "the runner gave no result (status " + std::to_string(status) + ")";
    }
    return s.result;
}

class TerminalContract : public ::testing::TestWithParam<int> {};

TEST_P(TerminalContract, Holds) {
    EXPECT_EQ(run_in_terminal(cases[GetParam()].name), "pass");
}

INSTANTIATE_TEST_SUITE_P(Platform, TerminalContract, ::testing::Range(0, case_count), case_name);

}  // namespace
}  // namespace pellix::contract
