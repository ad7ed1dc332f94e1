// Runs terminal programs in an 80x25 pseudo-terminal (TERM=xterm-256color,
// UTF-8) and measures what the terminal receives: time to the first full
// paint, bytes at start-up, bytes and time per key, and peak memory. With a
// second program (a pager on the same text) it reports both side by side.
//
// Usage: pty-bench VIEWER [TEXT_FILE_FOR_LESS] [REPEATS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Burst {
    std::size_t bytes = 0;
    double ms = 0;  // from the start to the last byte of the burst
};

// Reads until the output has been quiet for quiet_ms (or until timeout_ms).
Burst read_burst(int fd, Clock::time_point start, int quiet_ms = 60, int timeout_ms = 3000) {
    Burst b;
    Clock::time_point last = start;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, b.bytes == 0 ? timeout_ms : quiet_ms) <= 0) break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        last = Clock::now();
        b.bytes += static_cast<std::size_t>(n);
    }
    b.ms = std::chrono::duration<double, std::milli>(last - start).count();
    return b;
}

bool send(int fd, const std::string& bytes) {
    return bytes.empty() ||
           write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// One measured key: first `prepare` (not measured) puts the view in a known
// place, then `key` is measured, then `after` tidies up (not measured). A
// step with a count sends its key that many times, one at a time, and
// reports the mean per key: single lines differ too much in length.
struct Step {
    const char* name;
    std::string prepare, key, after;
    int count = 1;
};

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<Step> steps;
    std::string quit;
};

struct Run {
    Burst first;
    std::vector<Burst> steps;
    long max_rss_kib = 0;
};

Run run_once(const Program& p) {
    Run r;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int fd = -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("LESS");
        std::vector<char*> args;
        for (const std::string& a : p.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    r.first = read_burst(fd, start, 150);
    for (const Step& s : p.steps) {
        send(fd, s.prepare);
        if (!s.prepare.empty()) read_burst(fd, Clock::now());
        Burst total;
        for (int i = 0; i < s.count; ++i) {
            const Clock::time_point t = Clock::now();
            send(fd, s.key);
            const Burst b = read_burst(fd, t);
            total.bytes += b.bytes;
            total.ms += b.ms;
        }
        total.bytes /= static_cast<std::size_t>(s.count);
        total.ms /= s.count;
        r.steps.push_back(total);
        send(fd, s.after);
        if (!s.after.empty()) read_burst(fd, Clock::now());
    }
    send(fd, p.quit);
    read_burst(fd, Clock::now(), 100, 1000);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.max_rss_kib = usage.ru_maxrss;
    close(fd);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
    std::vector<std::string> names;
    std::vector<double> bytes, ms;
    double rss_kib = 0;
};

Figures measure(const Program& p, int repeats) {
    std::vector<Run> runs;
    for (int i = 0; i < repeats; ++i)
        runs.push_back(run_once(p));
    Figures f;
    auto add = [&](const std::string& name, auto pick) {
        std::vector<double> b, m;
        for (const Run& r : runs) {
            const Burst x = pick(r);
            b.push_back(static_cast<double>(x.bytes));
            m.push_back(x.ms);
        }
        f.names.push_back(name);
        f.bytes.push_back(median(b));
        f.ms.push_back(median(m));
    };
    add("start to first paint", [](const Run& r) { return r.first; });
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        add(p.steps[i].name, [i](const Run& r) { return r.steps[i]; });
    }
    std::vector<double> rss;
    for (const Run& r : runs)
        rss.push_back(static_cast<double>(r.max_rss_kib));
    f.rss_kib = median(rss);
    return f;
}

// The keys that differ between the programs; everything else is sent alike,
// so both are measured the same way.
struct Keys {
    std::string home, end, find, help_open, help_close;
};

const Keys viewer_keys{"\x1bOH", "\x1bOF", "fkeeper\r", "\x1bOP", "x"};
const Keys less_keys{"g", "G", "/keeper\r", "h", "q"};

std::vector<Step> steps_for(const Keys& k) {
    const std::string down = "\x1bOB", up = "\x1bOA", pg_dn = "\x1b[6~", pg_up = "\x1b[5~";
    return {{"Down (mean of 20)", k.home, down, "", 20},
            {"Up (mean of 20)", "", up, "", 20},
            {"PgDn", k.home, pg_dn, ""},
            {"PgUp", pg_dn + pg_dn, pg_up, ""},
            {"End", k.home, k.end, ""},
            {"Home", k.end, k.home, ""},
            {"Find a word", k.home, k.find, ""},
            {"help open", "", k.help_open, k.help_close},
            {"help close", k.help_open, k.help_close, ""}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty-bench VIEWER [TEXT_FILE_FOR_LESS] [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const Program viewer{"viewer", {argv[1]}, steps_for(viewer_keys), "\x1b"};
    std::vector<Figures> all{measure(viewer, repeats)};
    std::vector<std::string> labels{"viewer"};
    if (argc > 2 && argv[2][0] != '\0') {
        const Program less{"less", {"less", argv[2]}, steps_for(less_keys), "q"};
        all.push_back(measure(less, repeats));
        labels.push_back("less");
    }
    std::printf("medians of %d runs, 80x25, TERM=xterm-256color, C.UTF-8\n", repeats);
    std::printf("%-22s", "measure");
    for (const std::string& l : labels)
        std::printf(" %10s bytes %8s ms", l.c_str(), l.c_str());
    if (all.size() == 2) std::printf(" %8s", "ratio");
    std::printf("\n");
    for (std::size_t i = 0; i < all[0].names.size(); ++i) {
        std::printf("%-22s", all[0].names[i].c_str());
        for (const Figures& f : all)
            std::printf(" %16.0f %11.2f", f.bytes[i], f.ms[i]);
        // Bytes, except the first row, where time is the figure that counts.
        if (all.size() == 2) {
            const double ratio =
                i == 0 ? all[0].ms[i] / all[1].ms[i] : all[0].bytes[i] / all[1].bytes[i];
            std::printf(" %8.2f", ratio);
        }
        std::printf("\n");
    }
    std::printf("%-22s", "peak RSS (KiB)");
    for (const Figures& f : all)
        std::printf(" %16.0f %11s", f.rss_kib, "");
    if (all.size() == 2) std::printf(" %8.2f", all[0].rss_kib / all[1].rss_kib);
    std::printf("\n");
    return 0;
}
