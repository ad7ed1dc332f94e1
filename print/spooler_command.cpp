#include "print/spooler_command.h"

namespace pellix {

namespace {

// Words the shell takes as its own before it searches PATH: those of
// POSIX shells, and a few of bash's, which may stand behind /bin/sh.
constexpr std::string_view shell_words[] = {
    ".",       ":",        "alias",  "bg",     "break", "case",    "cd",     "command",  "continue",
    "declare", "do",       "done",   "echo",   "elif",  "else",    "esac",   "eval",     "exec",
    "exit",    "export",   "false",  "fc",     "fg",    "fi",      "for",    "function", "getopts",
    "hash",    "if",       "in",     "jobs",   "kill",  "let",     "local",  "printf",   "pwd",
    "read",    "readonly", "return", "select", "set",   "shift",   "source", "test",     "then",
    "time",    "times",    "trap",   "true",   "type",  "typeset", "ulimit", "umask",    "unalias",
    "unset",   "until",    "wait",   "while",
};

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n';
}

// Characters that mean the same to the shell inside a word as outside one.
bool is_plain(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::string_view("_./+,:@%-=").find(ch) != std::string_view::npos;
}

// Characters that end a command name as a blank does.
bool ends_command(char ch) {
    return is_blank(ch) || ch == ';' || ch == '&' || ch == '|';
}

bool is_assignment(std::string_view word) {
    const std::size_t eq = word.find('=');
    if (eq == 0 || eq == std::string_view::npos) return false;
    if (word[0] >= '0' && word[0] <= '9') return false;
    for (std::size_t i = 0; i < eq; ++i) {
        const char ch = word[i];
        if (!(ch == '_' || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
              (ch >= '0' && ch <= '9')))
            return false;
    }
    return true;
}

bool is_shell_word(std::string_view word) {
    for (std::string_view w : shell_words) {
        if (w == word) return true;
    }
    return false;
}

}  // namespace

std::string_view spooler_program(std::string_view command) {
    std::size_t i = 0;
    bool after_exec = false;
    for (;;) {
        while (i < command.size() && is_blank(command[i]))
            ++i;
        const std::size_t start = i;
        while (i < command.size() && is_plain(command[i]))
            ++i;
        const std::string_view word = command.substr(start, i - start);
        if (word.empty() || (i < command.size() && !ends_command(command[i]))) return {};
        if (is_assignment(word)) {
            // Only blanks may part an assignment from the command it is for.
            if (i < command.size() && !is_blank(command[i])) return {};
            continue;
        }
        if (word == "exec" && !after_exec) {
            after_exec = true;
            continue;
        }
        if (word[0] == '-' || is_shell_word(word)) return {};
        return word;
    }
}

}  // namespace pellix
