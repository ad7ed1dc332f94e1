// One case of the platform contract against the back end this program is
// linked with, driven by a harness that plays the reader: each request goes
// out as a line on descriptor 3 ("type 61 62", "lose") and is done once the
// harness answers with a byte on descriptor 4. The last line on 3 is the
// result: "pass" or "fail" and what broke.
// Usage: contract-runner CASE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/platform/contract.h"

namespace pellix::contract {

namespace {

constexpr int request_fd = 3, answer_fd = 4;

bool send_line(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(request_fd, line.data() + done, line.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A harness that does not answer leaves nothing to test: the case ends here.
void request(const std::string& line) {
    char answer = 0;
    if (!send_line(line + "\n") || ::read(answer_fd, &answer, 1) != 1) {
        std::fprintf(stderr, "contract-runner: the harness did not answer\n");
        ::_exit(3);
    }
}

}  // namespace

void driver_type(const char* bytes) {
    std::string line = "type";
    for (const char* p = bytes; *p != '\0'; ++p) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(*p));
        line += hex;
    }
    request(line);
}

void driver_lose_input() {
    request("lose");
}

// The write end of an empty pipe, which takes output at once.
WaitHandle driver_output_ready() {
    static int fds[2] = {-1, -1};
    if (fds[1] < 0 && ::pipe(fds) != 0) return WaitHandle{};
    return WaitHandle{fds[1]};
}

// The write end of a pipe filled up, which no one reads.
WaitHandle driver_output_blocked() {
    static int fds[2] = {-1, -1};
    if (fds[1] >= 0) return WaitHandle{fds[1]};
    if (::pipe(fds) != 0) return WaitHandle{};
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const char block[4096] = {};
    while (::write(fds[1], block, sizeof block) > 0) {
    }
    return WaitHandle{fds[1]};
}

}  // namespace pellix::contract

int main(int argc, char** argv) {
    return pellix::contract::run_named_case(argc, argv, [](const std::string& line) {
        return pellix::contract::send_line(line + "\n");
    });
}
