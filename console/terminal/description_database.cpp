// The descriptions read from the reader's terminfo database by our own
// reader of the compiled format (terminfo_entry.h): the viewer links no
// terminfo library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/terminal/terminal_description.h"
#include "console/terminal/terminfo_entry.h"

namespace pellix {

namespace {

// Each Cap's index among terminfo's standard strings; -1 for an extended
// one, looked up by its name.
constexpr short cap_index[cap_count] = {
    10,   // cup
    12,   // home
    2,    // cr
    17,   // cuf1
    14,   // cub1
    19,   // cuu1
    11,   // cud1
    112,  // cuf
    111,  // cub
    114,  // cuu
    107,  // cud
    8,    // hpa
    127,  // vpa
    3,    // csr
    129,  // ind
    130,  // ri
    109,  // indn
    113,  // rin
    53,   // il1
    22,   // dl1
    110,  // il
    106,  // dl
    6,    // el
    7,    // ed
    5,    // clear
    39,   // sgr0
    27,   // bold
    26,   // blink
    34,   // rev
    36,   // smul
    359,  // setaf
    360,  // setab
    25,   // smacs
    38,   // rmacs
    155,  // enacs
    146,  // acsc
    151,  // smam
    152,  // rmam
    13,   // civis
    16,   // cnorm
    28,   // smcup
    40,   // rmcup
    89,   // smkx
    88,   // rmkx
    -1,   // Ss
};

// One entry's file, read whole. A FIFO or a device in the database is
// passed over without waiting on it; so is a file too large to be an entry.
struct EntryFile {
    unsigned char bytes[terminfo_entry_max];
    std::size_t size = 0;
};

bool read_entry_file(const char* path, EntryFile& file) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<unsigned long long>(st.st_size) <= sizeof file.bytes;
    file.size = 0;
    while (ok && file.size < static_cast<std::size_t>(st.st_size)) {
        const ssize_t n = ::read(fd, file.bytes + file.size, sizeof file.bytes - file.size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        file.size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

// Reads name's entry in folder: under its first letter (x/xterm), or that
// letter in hex (78/xterm) as on file systems that ignore case. False where
// neither is there or reads as an entry.
bool open_entry(const SearchFolder& folder, const char* name, EntryFile& file,
                TerminfoEntry& entry) {
    const auto first = static_cast<unsigned char>(name[0]);
    char letter[2][3] = {{static_cast<char>(first), '\0'}, {}};
    std::snprintf(letter[1], sizeof letter[1], "%02x", first);
    for (const char* sub : letter) {
        char path[4096];
        const int n =
            std::snprintf(path, sizeof path, "%.*s%s/%s/%s", static_cast<int>(folder.length),
                          folder.text, folder.suffix, sub, name);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) continue;
        if (read_entry_file(path, file) &&
            read_terminfo_entry(file.bytes, file.size, entry) == EntryStatus::ok)
            return true;
    }
    return false;
}

// The first entry of the search that reads; a folder that is not there,
// cannot be entered or holds no such entry is passed over.
bool find_entry(const char* name, const TerminfoPlaces& places, EntryFile& file,
                TerminfoEntry& entry) {
    // A name is one file's name, never a path.
    if (std::strchr(name, '/') != nullptr) return false;
    const SearchFolders folders = terminfo_search_order(places);
    for (int i = 0; i < folders.count; ++i) {
        if (open_entry(folders.folder[i], name, file, entry)) return true;
    }
    return false;
}

}  // namespace

DescriptionStatus load_description(const char* term_name, TerminalDescription& out) {
    return load_description(term_name, terminfo_places_from_environment(), out);
}

DescriptionStatus load_description(const char* term_name, const TerminfoPlaces& places,
                                   TerminalDescription& out) {
    out = TerminalDescription{};
    if (term_name == nullptr) term_name = std::getenv("TERM");
    if (term_name == nullptr || term_name[0] == '\0') return DescriptionStatus::no_term;
    std::strncpy(out.name, term_name, sizeof out.name - 1);
    // 32 KiB, more than a stack frame should hold; loading is once, at start-up.
    static EntryFile file;
    TerminfoEntry entry;
    if (!find_entry(term_name, places, file, entry)) return DescriptionStatus::unknown_terminal;
    return description_from_entry(entry, out);
}

DescriptionStatus description_from_entry(const TerminfoEntry& e, TerminalDescription& out) {
    DescriptionStatus status = DescriptionStatus::ok;
    for (int i = 0; i < cap_count; ++i) {
        const auto cap = static_cast<Cap>(i);
        const EntryString value = cap_index[i] >= 0 ? entry_string(e, cap_index[i])
                                                    : entry_extended_string(e, cap_name(cap));
        if (!set_capability(out, cap, value.text, value.length))
            status = DescriptionStatus::too_large;
    }
    const int colours = entry_number(e, terminfo_index::colors);
    out.colours = colours > 0 ? colours : 0;
    out.bce = entry_flag(e, terminfo_index::bce);
    out.am = entry_flag(e, terminfo_index::am);
    out.xenl = entry_flag(e, terminfo_index::xenl);
    out.meta_key = entry_flag(e, terminfo_index::km);
    out.mouse = entry_string(e, terminfo_index::kmous).text != nullptr;
    out.xterm_like = entry_extended_flag(e, "XT");
    return status == DescriptionStatus::ok ? check_description(out) : status;
}

}  // namespace pellix
