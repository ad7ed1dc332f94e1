// Writes the built-in terminal table (builtin_terminals.h) as a C++ source:
// what load_description reads from this machine's terminfo database for
// each terminal named on the command line. A build tool run on the build
// machine; the output names no path and no time, and comes sorted, so the
// same database gives the same bytes.
//
//   make-terminal-table OUTPUT.cpp NAME...
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/terminal/terminal_description.h"

namespace {

using pellix::Cap;
using pellix::cap_count;
using pellix::DescriptionStatus;
using pellix::TerminalDescription;

struct Entry {
    std::string name;
    std::uint32_t name_at = 0;
    std::uint32_t cap_at[cap_count] = {};
    int colours = 0;
    bool bce = false, am = false, xenl = false, meta_key = false, mouse = false, xterm_like = false;
};

// One text of all strings, each once; offset 0 is the empty string.
struct Pool {
    std::string text = std::string(1, '\0');
    std::map<std::string, std::uint32_t> at;
    std::uint32_t add(const std::string& s) {
        if (s.empty()) return 0;
        const auto found = at.find(s);
        if (found != at.end()) return found->second;
        const auto offset = static_cast<std::uint32_t>(text.size());
        text += s;
        text += '\0';
        at[s] = offset;
        return offset;
    }
};

// Bytes as a C++ string literal; octal escapes are always three digits, so
// no following character can join them.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            out += escape;
        }
    }
    return out + "\"";
}

std::string table_source(const std::vector<Entry>& entries, const Pool& pool) {
    std::string s =
        "// Made by make-terminal-table from the build machine's terminfo database.\n"
        "#include \"console/terminal/builtin_terminals.h\"\n\n"
        "namespace pellix {\n\n"
        "const char builtin_terminal_text[] =\n";
    // One string a line: the text pool split where its strings end.
    std::size_t from = 0;
    while (from < pool.text.size()) {
        const std::size_t end = pool.text.find('\0', from);
        s += "    " + literal(pool.text.substr(from, end + 1 - from)) + "\n";
        from = end + 1;
    }
    s += "    ;\n\nconst BuiltinTerminal builtin_terminals[] = {\n";
    for (const Entry& e : entries) {
        s += "    {" + std::to_string(e.name_at) + ",  // " + e.name + "\n     {";
        for (int i = 0; i < cap_count; ++i)
            s += (i > 0 ? ", " : "") + std::to_string(e.cap_at[i]);
        s += "},\n     " + std::to_string(e.colours);
        for (const bool flag : {e.bce, e.am, e.xenl, e.meta_key, e.mouse, e.xterm_like})
            s += flag ? ", true" : ", false";
        s += "},\n";
    }
    s += "};\n\nconst int builtin_terminal_count = " + std::to_string(entries.size()) +
         ";\n\n}  // namespace pellix\n";
    return s;
}

bool write_file(const char* path, const std::string& text) {
    const std::string temporary = std::string(path) + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-terminal-table OUTPUT.cpp NAME...\n");
        return 2;
    }
    const std::set<std::string> names(argv + 2, argv + argc);
    std::vector<Entry> entries;
    Pool pool;
    for (const std::string& name : names) {
        auto d = std::make_unique<TerminalDescription>();
        // The system's folders only: what a builder has in ~/.terminfo or
        // $TERMINFO must not change the table.
        const DescriptionStatus status = pellix::load_description(name.c_str(), {}, *d);
        if (status == DescriptionStatus::unknown_terminal) continue;  // not on this machine
        if (status != DescriptionStatus::ok && status != DescriptionStatus::no_cursor_address) {
            std::fprintf(stderr, "make-terminal-table: %s: %s\n", name.c_str(),
                         pellix::status_text(status));
            return 1;
        }
        Entry e;
        e.name = name;
        e.name_at = pool.add(name);
        for (int i = 0; i < cap_count; ++i) {
            const auto cap = static_cast<Cap>(i);
            e.cap_at[i] = pool.add(
                std::string(pellix::capability(*d, cap), pellix::capability_length(*d, cap)));
        }
        e.colours = d->colours;
        e.bce = d->bce;
        e.am = d->am;
        e.xenl = d->xenl;
        e.meta_key = d->meta_key;
        e.mouse = d->mouse;
        e.xterm_like = d->xterm_like;
        entries.push_back(e);
    }
    if (entries.empty() || pool.text.size() > 0xFFFF) {
        std::fprintf(stderr, "make-terminal-table: %s\n",
                     entries.empty() ? "none of the terminals is in this machine's database"
                                     : "the strings do not fit 64 KiB");
        return 1;
    }
    if (!write_file(argv[1], table_source(entries, pool))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
