// The terminal descriptions installed in the system's terminfo folders.
#pragma once

#include <map>
#include <string>

namespace pellix::test {

// Every entry's name, with the file it is read from: the first of the
// system folders (in their search order) that has it.
std::map<std::string, std::string> installed_entries();

// Control bytes as \\xNN, for messages about what a terminal is sent.
std::string visible(const std::string& bytes);

}  // namespace pellix::test
