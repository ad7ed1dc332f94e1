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
};

inline constexpr Target targets[] = {
    {"linux-x86_64", "pellix-engine", Container::elf, 62, true, "", "", nullptr},
    {"linux-arm64", "pellix-engine-linux-arm64", Container::elf, 183, true, "", "linux-arm64",
     "PELLIX_ARM64"},
    {"linux-riscv64", "pellix-engine-linux-riscv64", Container::elf, 243, true, "", "linux-riscv64",
     "PELLIX_RISCV64"},
    {"windows-x86_64", "pellix-engine.exe", Container::pe, 0x8664, true, ".exe", "windows",
     "PELLIX_WINDOWS"},
    {"web", "pellix-engine.html", Container::html, 0, false, ".html", "", "PELLIX_WEB"},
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

// The PE checksum field's offset in file, or 0 when file is no PE program.
std::size_t pe_checksum_offset(std::string_view file);
// The checksum of a PE file as the Windows loader computes it, the field
// itself counted as zero.
unsigned pe_checksum(std::string_view file);
// After the image is patched: a set checksum is computed again, a zero one
// (what the linker writes unless asked) stays zero.
void update_pe_checksum(std::string& file);

}  // namespace pellix
