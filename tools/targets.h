// The targets pellix build writes viewers for, in one table: which engine
// each copies, what kind of file that is, and what the viewer is named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellix {

// What holds the engine: a program the system loads itself, or a page.
enum class Container { elf, pe, html };

struct Target {
    std::string_view name;
    const char* engine;  // the engine's file name
    Container container;
    int machine;               // ELF e_machine or PE Machine; 0 for a page
    bool executable;           // the viewer gets execute permission
    std::string_view suffix;   // the viewer's file name ends so
    const char* build_folder;  // below the build folder, where the build leaves the engine
    const char* build_option;  // the build option that makes the engine; null when every build does
    // The libraries in its engine besides our own code, one a line: name
    // (licence): how the viewer carries it. Held to the engines' link maps
    // by tests/package/test_engine_links.sh; docs/licences.md says why.
    std::string_view libraries;
};

// The libraries of each kind of engine.
inline constexpr std::string_view linux_libraries =
    "libstdc++, libgcc (GCC; GPL-3+ with the GCC Runtime Library Exception): linked in\n"
    "glibc's start files, libc_nonshared (LGPL-2.1+ with permission to link them into any "
    "program): "
    "linked in\n"
    "glibc (LGPL-2.1+): the reader's own C library, loaded when the viewer starts\n";
inline constexpr std::string_view windows_libraries =
    "libstdc++, libgcc (GCC; GPL-3+ with the GCC Runtime Library Exception): linked in\n"
    "mingw-w64 runtime (ZPL-2.1, public domain and BSD-style terms): linked in\n"
    "winpthreads (MIT and BSD-3-clause): linked in\n"
    "Windows system libraries (kernel32, msvcrt, ...): the reader's own, loaded when the viewer "
    "starts\n";
inline constexpr std::string_view web_libraries =
    "Emscripten's C library, from musl (MIT and BSD-style terms), with dlmalloc (public domain): "
    "linked in\n"
    "libc++, libc++abi, compiler-rt (Apache-2.0 with the LLVM exception): linked in\n"
    "Emscripten's start-up script (MIT): in the page\n";

inline constexpr Target targets[] = {
    {"linux-x86_64", "pellix-engine", Container::elf, 62, true, "", "", nullptr, linux_libraries},
    {"linux-arm64", "pellix-engine-linux-arm64", Container::elf, 183, true, "", "linux-arm64",
     "PELLIX_ARM64", linux_libraries},
    {"linux-riscv64", "pellix-engine-linux-riscv64", Container::elf, 243, true, "", "linux-riscv64",
     "PELLIX_RISCV64", linux_libraries},
    {"windows-x86_64", "pellix-engine.exe", Container::pe, 0x8664, true, ".exe", "windows",
     "PELLIX_WINDOWS", windows_libraries},
    {"web", "pellix-engine.html", Container::html, 0, false, ".html", "", "PELLIX_WEB",
     web_libraries},
};

inline constexpr std::string_view default_target_name = "linux-x86_64";

const Target* target_named(std::string_view name);

// The build option that would make target's engine, when the build of this
// pellix had it off; null when that build made the engine.
const char* option_not_built(const Target& target);
const char* container_words(Container container);

// The target a file is a viewer or an engine for, read from its header: an
// ELF or PE program that can run (not an object file, a core dump or a DLL)
// for a machine of the table, or a web viewer page. Null for anything else.
const Target* target_of(std::string_view file);

// What a file is, for a message when it is no engine of the wanted target.
std::string describe_file(std::string_view file);

// Whether file may be the engine of target: a program of its kind, and
// whole (program_cut_short finds nothing); false with a message saying what
// it is instead.
bool engine_fits_target(std::string_view file, const Target& target, std::string& error);

// What of an ELF or PE program lies past the end of the file (a header, a
// segment, a section), as words for a message; empty when every part is
// inside. A program cut short still holds its image, but a viewer made
// from it could not start.
std::string program_cut_short(std::string_view file);

// Where the engines of other targets than the host's are installed, below
// the prefix: the same folder on every architecture, as the package that
// carries them (pellix-engines) is one for all.
inline constexpr const char* engines_folder = "lib/pellix/engines";

// Where pellix looks for a target's engine, in order, given the path of the
// running pellix: in the build tree (beside it, or in the target's folder
// below it), then the installed layout's ../lib/pellix/engines/TARGET/ and
// ../libexec/pellix/ (the host's engine).
std::vector<std::string> engine_places(const std::string& pellix_path, const Target& target);

// The Windows engine's version information holds this placeholder as its
// description (and product name), padded to pe_title_units UTF-16 units
// with the NUL; each viewer gets its document's title there.
inline constexpr std::string_view pe_title_marker = "pellix-viewer-title:";
inline constexpr std::size_t pe_title_units = 128;
// Writes title (UTF-8) over every placeholder of a Windows engine, cut to
// fit and padded with NULs; the count of places written (0 for an engine
// made before viewers carried their titles).
int set_pe_title(std::string& file, std::string_view title);

// The PE checksum field's offset in file, or 0 when file is no PE program.
std::size_t pe_checksum_offset(std::string_view file);
// The checksum of a PE file as the Windows loader computes it, the field
// itself counted as zero.
unsigned pe_checksum(std::string_view file);
// After the image is patched: a set checksum is computed again, a zero one
// (what the linker writes unless asked) stays zero.
void update_pe_checksum(std::string& file);

}  // namespace pellix
