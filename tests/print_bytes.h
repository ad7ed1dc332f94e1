// What a print job's bytes begin with, for the print tests.
#pragma once

#include <cstdio>
#include <string>

namespace pellix::test {

inline std::string header(int page) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%73d.", page);
    std::string h = buf;
    for (int i = 0; i < 6; ++i)
        h += "\r\n";
    return h;
}

inline std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "Line " + std::to_string(i) + "\r\n";
    return s;
}

inline const std::string job_start =
    "\x1b"
    "C"
    "\x42";  // ESC "C" 66

}  // namespace pellix::test
