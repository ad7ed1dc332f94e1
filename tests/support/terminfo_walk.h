// The terminal descriptions installed in the system's terminfo folders.
#pragma once

#include <map>
#include <string>

namespace pellix::test {

// Every entry's name, with the file it is read from: the first of the
// system folders (in their search order) that has it.
std::map<std::string, std::string> installed_entries();

}  // namespace pellix::test
