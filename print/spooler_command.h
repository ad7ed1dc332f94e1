// What a spooler command will run, told from its text without running it.
#pragma once

#include <string_view>

namespace pellix {

// The program that `/bin/sh -c command` looks up in PATH (or runs from its
// path, when the name holds a slash): the first word, after any NAME=value
// assignments and an `exec`. Empty when the shell runs the command itself
// (a builtin or a reserved word) or when quotes, expansions or redirections
// leave it open; the command's exit status tells then.
std::string_view spooler_program(std::string_view command);

}  // namespace pellix
