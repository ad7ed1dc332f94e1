// Document sources the tests and the fuzz seeds are made of.
#pragma once

#include <string>

namespace pellix::test {

// n lines "Line 1".."Line n", each ended by a line end.
std::string numbered_lines(int n);
// A menu entry 1 on line 1 leading to target, then lines 2..100.
std::string document_with_link_to(const std::string& target);
// 120 lines whose line on_line holds count menu picks, pick n leading to
// line 10n.
std::string document_with_picks(int count, int on_line = 2);

}  // namespace pellix::test
