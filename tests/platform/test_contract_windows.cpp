// The platform contract against the Windows console back end: the
// cross-built contract-runner.exe runs each case under wine, in a
// pseudo-terminal that wine makes its console of. The runner types into
// that console itself; this harness gives it the console and reads its
// result, which comes through a file (wine's helper processes would hold a
// pipe open past the runner's end).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/platform/contract.h"
#include "tests/platform/contract_names.h"

namespace pellix::contract {
namespace {

std::string run_under_wine(const char* name) {
    char result_path[] = "/tmp/pellix-contract-XXXXXX";
    const int result_fd = ::mkstemp(result_path);
    if (result_fd < 0) return "no file for the result";
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        ::close(result_fd);
        ::unlink(result_path);
        return "no pseudo-terminal";
    }
    if (pid == 0) {
        ::dup2(result_fd, STDERR_FILENO);
        // The build's prefix, quiet; UTF-8, as the viewers run.
        ::setenv("WINEPREFIX", PELLIX_WINE_PREFIX, 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::execlp("wine", "wine", PELLIX_WINDOWS_CONTRACT_RUNNER, name, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(result_fd);
    // Whatever the console draws is read and dropped, so that wine never
    // waits on a full terminal.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char bytes[4096];
            if (::read(master, bytes, sizeof bytes) <= 0) ::poll(nullptr, 0, 10);
        }
    }
    ::close(master);
    std::ifstream in(result_path);
    std::string result;
    std::getline(in, result);
    if (!result.empty() && result.back() == '\r') result.pop_back();  // a Windows line end
    ::unlink(result_path);
    if (result.empty()) return "the runner gave no result (status " + std::to_string(status) + ")";
    return result;
}

class WindowsContract : public ::testing::TestWithParam<int> {};

TEST_P(WindowsContract, Holds) {
    EXPECT_EQ(run_under_wine(cases[GetParam()].name), "pass");
}

INSTANTIATE_TEST_SUITE_P(Platform, WindowsContract, ::testing::Range(0, case_count), case_name);

}  // namespace
}  // namespace pellix::contract
