/*
 * Builds the plain-text document sources that viewer tests compile: plain numbered lines, a
 * 100-line document whose first line is one link, and a 120-line document whose chosen line holds
 * several menu picks.
 */
#include "tests/support/documents.h"

namespace pellix::test {

std::string numbered_lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "Line " + std::to_string(i) + "\n";
    return s;
}

std::string document_with_link_to(const std::string& target) {
    std::string text = "1{link " + target + "} Near the end\n";
    for (int i = 2; i <= 100; ++i)
        text += "Line " + std::to_string(i) + "\n";
    return text;
}

std::string document_with_picks(int count, int on_line) {
    std::string text;
    for (int line = 1; line <= 120; ++line) {
        if (line == on_line) {
            for (int n = 1; n <= count; ++n)
                text += std::to_string(n) + "{link " + std::to_string(10 * n) + "} ";
            text += "\n";
        } else {
            text += "Line " + std::to_string(line) + "\n";
        }
    }
    return text;
}

}  // namespace pellix::test
