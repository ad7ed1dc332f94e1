// A network printer of the AppSocket kind for end-to-end tests: listens on
// a loopback port and appends everything it receives to a file.
// Usage: socket-sink OUTPUT PORT_FILE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: socket-sink OUTPUT PORT_FILE\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("socket-sink");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "ab");
    std::FILE* port = std::fopen(argv[2], "w");
    if (out == nullptr || port == nullptr) {
        std::perror("socket-sink");
        return 1;
    }
    std::fprintf(port, "%d\n", ntohs(addr.sin_port));
    std::fclose(port);
    for (;;) {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) continue;
        char buf[65536];
        ssize_t n = 0;
        while ((n = read(c, buf, sizeof buf)) > 0) {
            std::fwrite(buf, 1, static_cast<std::size_t>(n), out);
            std::fflush(out);
        }
        close(c);
    }
}
