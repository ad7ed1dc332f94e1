// The terminal as the screen writer sees it: the control strings and numbers
// it needs, copied once at start-up into fixed buffers, so that writing the
// screen never asks for them again. The build picks where they come from
// (PELLIX_TERMINFO): the terminfo database, read by our own reader
// (terminfo_entry.h), or a table of common terminals built into the program
// (builtin_terminals.h). Parameters are run by our own interpreter on both
// (terminfo_params.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellix {

// String capabilities, named as in terminfo.
enum class Cap : std::uint8_t {
    cup,    // cursor to (line, column)
    home,   // cursor to (0, 0)
    cr,     // cursor to column 0
    cuf1,   // one column right
    cub1,   // one column left
    cuu1,   // one line up
    cud1,   // one line down
    cuf,    // n columns right
    cub,    // n columns left
    cuu,    // n lines up
    cud,    // n lines down
    hpa,    // cursor to column
    vpa,    // cursor to line
    csr,    // scroll region (top line, bottom line)
    ind,    // scroll up at the region's bottom
    ri,     // scroll down at the region's top
    indn,   // scroll up n lines
    rin,    // scroll down n lines
    il1,    // insert one line
    dl1,    // delete one line
    il,     // insert n lines
    dl,     // delete n lines
    el,     // erase to the end of the line
    ed,     // erase to the end of the screen
    clear,  // erase the screen, cursor home
    sgr0,   // every attribute off
    bold,
    blink,
    rev,
    smul,
    setaf,  // foreground colour n
    setab,  // background colour n
    smacs,  // line-drawing set on
    rmacs,  // line-drawing set off
    enacs,  // makes the line-drawing set available
    acsc,   // pairs: line-drawing character, what this terminal sends for it
    smam,   // automatic margins on
    rmam,   // automatic margins off
    civis,  // cursor hidden
    cnorm,  // cursor normal
    smcup,  // enter the alternate screen
    rmcup,  // leave it
    smkx,   // keypad sends application sequences
    rmkx,   // keypad back to normal
    Ss,     // cursor style n (an extended capability)
};
inline constexpr int cap_count = static_cast<int>(Cap::Ss) + 1;

// The terminfo name of a capability ("cup", "Ss", ...).
const char* cap_name(Cap cap);

// Every string lives in one text pool; an absent capability has start 0,
// which points at the NUL kept at text[0]. Invariant: each present string
// is NUL-terminated inside text and at most max_string bytes long.
struct TerminalDescription {
    static constexpr std::size_t text_capacity = 3072;
    static constexpr std::size_t max_string = 255;
    char text[text_capacity] = {};
    std::uint16_t start[cap_count] = {};
    std::uint16_t length[cap_count] = {};
    std::size_t text_used = 1;
    int colours = 0;          // 0 when the terminal has none
    bool bce = false;         // erasing paints the current background colour
    bool am = false;          // writing the last column wraps
    bool xenl = false;        // ... only once the next character comes
    bool meta_key = false;    // km: it has a Meta key
    bool mouse = false;       // kmous: it reports the mouse, and so has a wheel
    bool xterm_like = false;  // XT (extended): it takes xterm's control sequences
    char name[64] = {};       // the TERM it was loaded for
};

enum class DescriptionStatus : std::uint8_t {
    ok,
    no_term,            // TERM is unset or empty
    unknown_terminal,   // the database has no such terminal
    no_cursor_address,  // it cannot place the cursor (dumb, a printer)
    too_large,          // its strings do not fit the pool
    not_built_in,       // a program with built-in descriptions has none of that name
    expands_too_long,   // a parameterised string could give more than max_string bytes
};

// A short phrase for the message a caller shows ("unknown terminal type").
const char* status_text(DescriptionStatus status);

// Where compiled descriptions are looked for: the values of TERMINFO, HOME
// and TERMINFO_DIRS (null or empty where unset).
struct TerminfoPlaces {
    const char* terminfo = nullptr;
    const char* home = nullptr;
    const char* terminfo_dirs = nullptr;
};
TerminfoPlaces terminfo_places_from_environment();

// One folder of the search: text[0, length) followed by suffix.
struct SearchFolder {
    const char* text = "";
    std::size_t length = 0;
    const char* suffix = "";
};
// The folders in the order they are searched: $TERMINFO, $HOME/.terminfo,
// each part of $TERMINFO_DIRS (an empty part stands for the system folders),
// then the system folders. The system folders always fit; parts of
// TERMINFO_DIRS beyond the room left are not searched.
struct SearchFolders {
    static constexpr int capacity = 32;
    SearchFolder folder[capacity];
    int count = 0;
};
SearchFolders terminfo_search_order(const TerminfoPlaces& places);

// Loads the terminal named term_name from the first folder of the search
// that has it; a folder that cannot be read is passed over. With built-in
// descriptions, from the program's table; places are not read.
DescriptionStatus load_description(const char* term_name, const TerminfoPlaces& places,
                                   TerminalDescription& out);
// The same for TERM's terminal when term_name is null, searching where the
// environment says.
DescriptionStatus load_description(const char* term_name, TerminalDescription& out);

// Puts one capability in by hand (how load_description fills the pool, and
// how tests describe a terminal of their own). An empty value removes it.
// False when the pool is full or the value is too long: it is left absent.
bool set_capability(TerminalDescription& d, Cap cap, const char* value);
// The same for length bytes at value, which need not end in a NUL.
bool set_capability(TerminalDescription& d, Cap cap, const char* value, std::size_t length);

// Whether the viewer runs cap's parameters (cup, setaf, ...) rather than
// sending it as it is.
bool takes_parameters(Cap cap);

// What a loaded description is fit for: ok, or the first reason the viewer
// cannot use it (no cursor address; a parameterised string whose result
// could pass max_string, which the screen writer could not send whole).
DescriptionStatus check_description(const TerminalDescription& d);

inline bool has(const TerminalDescription& d, Cap cap) {
    return d.start[static_cast<int>(cap)] != 0;
}
inline const char* capability(const TerminalDescription& d, Cap cap) {
    return d.text + d.start[static_cast<int>(cap)];
}
inline std::size_t capability_length(const TerminalDescription& d, Cap cap) {
    return d.length[static_cast<int>(cap)];
}

// Expands a parameterised capability with up to two numbers into out (no
// allocation, no global state: run_terminfo). Returns the byte count, or 0
// when the capability is absent or its result does not fit.
std::size_t expand(const TerminalDescription& d, Cap cap, int p1, int p2, char* out,
                   std::size_t size);

}  // namespace pellix
