/*
 * Reads executable headers byte by byte to tell which target of the table a file serves, to check
 * that an engine is whole, and to patch a Windows engine for its viewer. target_of, built on
 * elf_machine, pe_machine and is_web_page, drives describe_file and engine_fits_target.
 * program_cut_short walks the ELF or PE tables for any part lying past the file's end. byte_at
 * does no bounds check of its own, so the size tests made before reads are what keep them inside
 * the file. set_pe_title changes bytes that the PE checksum covers, so update_pe_checksum comes
 * after it.
 */
#include "tools/targets.h"

#include <filesystem>

#include "charset/utf8.h"
#include "tools/program_file.h"
#include "tools/web_program.h"

#ifndef PELLIX_ENGINE_OPTIONS
// Without the define, built is empty, so option_not_built names the option of every target that
// has one.
#define PELLIX_ENGINE_OPTIONS ""
#endif

namespace pellix {

namespace {

// No bounds check: the caller keeps at inside file.
unsigned byte_at(std::string_view file, std::size_t at) {
    return static_cast<unsigned char>(file[at]);
}

// Little end first: bytes 0x34 0x12 give 0x1234. u32_le joins two such halves the same way.
unsigned u16_le(std::string_view file, std::size_t at) {
    return byte_at(file, at) | byte_at(file, at + 1) << 8;
}

unsigned u32_le(std::string_view file, std::size_t at) {
    return u16_le(file, at) | u16_le(file, at + 2) << 16;
}

// The machine of a runnable ELF program, else -1.
int elf_machine(std::string_view file) {
    // 20 bytes cover the identification and e_type and e_machine at 16 and 18. Anything shorter,
    // or without the magic, is no program.
    if (file.size() < 20 || !file.starts_with("\x7f"
                                              "ELF"))
        return -1;
    // e_type and e_machine, in the byte order that EI_DATA names: 1 little end first, 2 big.
    const bool big = file[5] == 2;
    auto u16 = [&](std::size_t at) {
        return big ? byte_at(file, at) << 8 | byte_at(file, at + 1) : u16_le(file, at);
    };
    const unsigned type = u16(16);
    if (type != 2 && type != 3) return -1;  // ET_EXEC, ET_DYN
    // e_machine, later matched against the table's machine numbers, such as 62 for linux-x86_64.
    return static_cast<int>(u16(18));
}

// Where the PE header ("PE\0\0") starts, or 0 when file is no PE file.
std::size_t pe_header(std::string_view file) {
    // The header's offset is read at 0x3c, so the file needs 0x40 bytes before it can be asked.
    if (file.size() < 0x40 || !file.starts_with("MZ")) return 0;
    const std::size_t at = u32_le(file, 0x3c);
    // The signature, the file header (20 bytes) and the optional header up to its checksum.
    if (at < 0x40 || at > file.size() || file.size() - at < 24 + 68) return 0;
    // The length is given because the signature holds NULs that would end a plain C string.
    if (file.substr(at, 4) != std::string_view("PE\0\0", 4)) return 0;
    return at;
}

// The machine of a runnable PE program (no DLL), else -1.
int pe_machine(std::string_view file) {
    const std::size_t pe = pe_header(file);
    if (pe == 0) return -1;
    // Characteristics sits 22 bytes past the signature's start: 4 bytes of signature, then 18 into
    // the file header, whose Machine field is at pe + 4.
    const unsigned characteristics = u16_le(file, pe + 22);
    constexpr unsigned executable_image = 0x0002, dll = 0x2000;
    if (!(characteristics & executable_image) || (characteristics & dll)) return -1;
    return static_cast<int>(u16_le(file, pe + 4));
}

// Numbers of an ELF file in the byte order its header names, from bytes
// the caller has checked are there.
struct ElfReader {
    std::string_view file;
    bool big = false;
    // Builds the number most significant byte first. Big-endian reads from at forward, and
    // little-endian reads from the last byte back. So bytes 01 02 give 0x0102 big-endian and
    // 0x0201 little-endian.
    unsigned long long get(std::size_t at, int bytes) const {
        unsigned long long v = 0;
        for (int i = 0; i < bytes; ++i) {
            const unsigned b = byte_at(file, at + (big ? i : bytes - 1 - i));
            v = v << 8 | b;
        }
        return v;
    }
};

// Whether [offset, offset + length) lies inside a file of size bytes.
bool inside(unsigned long long offset, unsigned long long length, std::size_t size) {
    // Tested as length <= size - offset once offset <= size holds, so no sum can wrap. Offset 100,
    // length 50, size 120 gives 50 > 20: outside.
    return offset <= size && length <= size - offset;
}

std::string ends_past(const std::string& part, unsigned long long offset, unsigned long long length,
                      std::size_t size) {
    return part + " (bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
           ") ends past the end of the file at " + std::to_string(size);
}

std::string elf_cut_short(std::string_view file) {
    const bool wide = byte_at(file, 4) == 2;  // ELFCLASS64
    const ElfReader r{file, byte_at(file, 5) == 2};
    // The header is 64 bytes for ELFCLASS64 and 52 for 32-bit files; its fields are read only
    // after this test.
    const std::size_t header = wide ? 64 : 52;
    if (file.size() < header) return ends_past("the ELF header", 0, header, file.size());
    const int word = wide ? 8 : 4;
    // e_phoff and e_shoff are word-sized (8 or 4 bytes) at their class's offsets; the counts and
    // entry sizes are 16-bit.
    const unsigned long long phoff = r.get(wide ? 32 : 28, word),
                             shoff = r.get(wide ? 40 : 32, word);
    const unsigned long long phentsize = r.get(wide ? 54 : 42, 2), phnum = r.get(wide ? 56 : 44, 2);
    const unsigned long long shentsize = r.get(wide ? 58 : 46, 2), shnum = r.get(wide ? 60 : 48, 2);
    // The table as a whole is checked before any entry is read, and only when it has entries.
    if (phnum > 0 && !inside(phoff, phentsize * phnum, file.size()))
        return ends_past("the program header table", phoff, phentsize * phnum, file.size());
    // Entries are read only when they have at least the standard size, so p_offset and p_filesz
    // lie inside each entry. Smaller entries leave the segments unchecked.
    for (unsigned long long i = 0; phentsize >= (wide ? 56u : 32u) && i < phnum; ++i) {
        const std::size_t at = phoff + i * phentsize;
        const unsigned long long offset = r.get(at + (wide ? 8 : 4), word);
        const unsigned long long length = r.get(at + (wide ? 32 : 16), word);
        if (!inside(offset, length, file.size()))
            return ends_past("segment " + std::to_string(i), offset, length, file.size());
    }
    // A file without a section table is whole as far as sections go.
    if (shoff == 0 || shnum == 0) return {};
    if (!inside(shoff, shentsize * shnum, file.size()))
        return ends_past("the section header table", shoff, shentsize * shnum, file.size());
    // Entries smaller than a standard section header are not read.
    if (shentsize < (wide ? 64u : 40u)) return {};
    for (unsigned long long i = 0; i < shnum; ++i) {
        const std::size_t at = shoff + i * shentsize;
        constexpr unsigned long long no_bits = 8;  // SHT_NOBITS: nothing in the file
        if (r.get(at + 4, 4) == no_bits) continue;
        const unsigned long long offset = r.get(at + (wide ? 24 : 16), word);
        const unsigned long long length = r.get(at + (wide ? 32 : 20), word);
        if (!inside(offset, length, file.size()))
            return ends_past("section " + std::to_string(i), offset, length, file.size());
    }
    return {};
}

std::string pe_cut_short(std::string_view file) {
    if (file.size() < 0x40) return ends_past("the DOS header", 0, 0x40, file.size());
    // e_lfanew; the 24 bytes from it hold the signature and the file header.
    const std::size_t pe = u32_le(file, 0x3c);
    if (!inside(pe, 24, file.size())) return ends_past("the PE header", pe, 24, file.size());
    const unsigned sections = u16_le(file, pe + 6);
    const std::size_t optional = pe + 24;
    const unsigned optional_size = u16_le(file, pe + 20);
    const std::size_t table = optional + optional_size;
    // The section table follows the optional header, 40 bytes per section. With an optional header
    // of 240 bytes and 3 sections, 360 bytes from pe + 24 must lie inside.
    if (!inside(optional, optional_size + 40ull * sections, file.size()))
        return ends_past("the optional header and the section table", optional,
                         optional_size + 40ull * sections, file.size());
    // SizeOfHeaders is at offset 60 of the optional header, so only an optional header of 64 bytes
    // or more is asked for it.
    if (optional_size >= 64) {
        const unsigned headers = u32_le(file, optional + 60);  // SizeOfHeaders
        if (!inside(0, headers, file.size()))
            return ends_past("the headers", 0, headers, file.size());
    }
    for (unsigned i = 0; i < sections; ++i) {
        const std::size_t at = table + 40u * i;
        // SizeOfRawData and PointerToRawData; a section with no raw data takes no file bytes and
        // is not checked.
        const unsigned long long length = u32_le(file, at + 16), offset = u32_le(file, at + 20);
        if (length != 0 && !inside(offset, length, file.size()))
            return ends_past("section " + std::to_string(i), offset, length, file.size());
    }
    return {};
}

}  // namespace

// Picks the reader by the magic at the start. Any other file gives an empty string, the same as a
// whole program.
std::string program_cut_short(std::string_view file) {
    if (file.starts_with("\x7f"
                         "ELF"))
        return elf_cut_short(file);
    if (file.starts_with("MZ")) return pe_cut_short(file);
    return {};
}

// Linear search of the table; null for an unknown name.
const Target* target_named(std::string_view name) {
    for (const Target& t : targets) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

// A target with no build option is made by every build. The trailing space stops an option from
// matching the front of a longer one: "PELLIX_ARM " is not found in "PELLIX_ARM64 ".
const char* option_not_built(const Target& target) {
    if (target.build_option == nullptr) return nullptr;
    // The options whose engines the build made, each followed by a space.
    const std::string_view built = PELLIX_ENGINE_OPTIONS;
    const std::string option = std::string(target.build_option) + " ";
    return built.find(option) == std::string_view::npos ? target.build_option : nullptr;
}

const char* container_words(Container container) {
    switch (container) {
        case Container::elf: return "a Linux program (ELF)";
        case Container::pe: return "a Windows program (PE)";
        case Container::html: return "a web page (HTML)";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

const Target* target_of(std::string_view file) {
    // A web page is tested first. PE is tried only when the file is not an ELF program.
    if (is_web_page(file)) return target_named("web");
    const int elf = elf_machine(file);
    const int pe = elf < 0 ? pe_machine(file) : -1;
    // The first entry whose container and machine both match wins. A -1 never equals a table
    // machine, and a page entry is never matched here.
    for (const Target& t : targets) {
        if ((t.container == Container::elf && t.machine == elf) ||
            (t.container == Container::pe && t.machine == pe))
            return &t;
    }
    return nullptr;
}

bool is_executable_program(std::string_view file) {
    const Target* t = target_of(file);
    // A web viewer page has a target but is no program.
    return t != nullptr && t->container != Container::html;
}

std::string describe_file(std::string_view file) {
    // A recognised target is described first; the tests below only explain why an ELF, PE or
    // WebAssembly file was not recognised.
    if (const Target* t = target_of(file))
        return std::string(container_words(t->container)) + " for " + std::string(t->name);
    if (file.starts_with("\x7f"
                         "ELF"))
        return elf_machine(file) < 0 ? "an ELF file that is no program (an object file or a "
                                       "core dump?), or one cut short"
                                     : "an ELF program for a machine pellix has no engine for";
    if (file.starts_with("MZ"))
        return pe_header(file) == 0 ? "a damaged or cut Windows program"
                                    : "a Windows file that is no program pellix can use (a DLL, "
                                      "or for another machine)";
    if (file.starts_with(std::string_view("\0asm", 4)))
        return "a WebAssembly module, not an engine page";
    return "no program and no web page";
}

bool engine_fits_target(std::string_view file, const Target& target, std::string& error) {
    const Target* is = target_of(file);
    // The file must be of this very table entry, compared by pointer, and then whole.
    if (is == &target) {
        const std::string cut = program_cut_short(file);
        if (cut.empty()) return true;
        error = "is cut short: " + cut +
                "; a viewer made from it could not start, so the engine "
                "must be whole";
        return false;
    }
    error = "is " + describe_file(file) + "; the engine of " + std::string(target.name) + " is " +
            container_words(target.container) + " such as " + target.engine;
    return false;
}

std::vector<std::string> engine_places(const std::string& pellix_path, const Target& target) {
    // folder is the running pellix's directory and prefix its parent. For /usr/bin/pellix and
    // linux-arm64 the places are /usr/bin/linux-arm64/pellix-engine-linux-arm64,
    // /usr/lib/pellix/engines/linux-arm64/pellix-engine-linux-arm64 and
    // /usr/libexec/pellix/pellix-engine-linux-arm64.
    const std::filesystem::path folder = std::filesystem::path(pellix_path).parent_path();
    const std::filesystem::path prefix = folder.parent_path();
    return {(folder / target.build_folder / target.engine).lexically_normal().string(),
            (prefix / engines_folder / target.name / target.engine).string(),
            (prefix / "libexec" / "pellix" / target.engine).string()};
}

std::size_t pe_checksum_offset(std::string_view file) {
    const std::size_t pe = pe_header(file);
    // The optional header follows the signature and the file header; its
    // checksum is at the same place in PE32 and PE32+.
    return pe == 0 ? 0 : pe + 24 + 64;
}

unsigned pe_checksum(std::string_view file) {
    const std::size_t field = pe_checksum_offset(file);
    unsigned long long sum = 0;
    // Adds the file as little-endian 16-bit words, skipping the two words of the checksum field so
    // that it counts as zero. A last odd byte is added alone.
    for (std::size_t at = 0; at < file.size(); at += 2) {
        if (field != 0 && (at == field || at == field + 2)) continue;
        sum += at + 1 < file.size() ? u16_le(file, at) : byte_at(file, at);
        // Folds the carry back in after each word, keeping sum near 16 bits: 0x12345 becomes
        // 0x2346.
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    // The folded sum plus the file's length in bytes.
    return static_cast<unsigned>(sum + file.size());
}

void update_pe_checksum(std::string& file) {
    const std::size_t field = pe_checksum_offset(file);
    // A zero checksum stays zero, and a file with no PE header is left alone.
    if (field == 0 || u32_le(file, field) == 0) return;
    const unsigned sum = pe_checksum(file);
    // Written little end first over the field's four bytes.
    for (int i = 0; i < 4; ++i)
        file[field + i] = static_cast<char>(sum >> (8 * i));
}

namespace {

// One UTF-16 unit, little end first, at at and at + 1.
void put_unit(std::string& file, std::size_t at, char32_t unit) {
    file[at] = static_cast<char>(unit & 0xFF);
    file[at + 1] = static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

int set_pe_title(std::string& file, std::string_view title) {
    std::string marker;
    // The ASCII marker becomes UTF-16LE by a NUL after each byte, the form the placeholder has in
    // the engine.
    for (const char ch : pe_title_marker) {
        marker += ch;
        marker += '\0';
    }
    // The title as UTF-16, cut at a whole character that fits before the NUL.
    std::u16string units;
    for (std::size_t i = 0; i < title.size();) {
        const char32_t ch = decode_utf8(title, i);
        const std::size_t need = ch >= 0x10000 ? 2 : 1;
        // Keeps room for the closing NUL, so at most 127 title units, and stops before a character
        // that would not fit whole. With 126 units used, a character needing a surrogate pair is
        // dropped along with the rest.
        if (units.size() + need > pe_title_units - 1) break;
        // Characters past U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00.
        if (ch >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(ch);
        }
    }
    int written = 0;
    // Every placeholder with a full 256 bytes left in the file is overwritten; the next search
    // starts past the region just written.
    for (std::size_t at = file.find(marker);
         at != std::string::npos && at + 2 * pe_title_units <= file.size();
         at = file.find(marker, at + 2 * pe_title_units)) {
        // Units past the title are zeros, so the NUL and the padding wipe the rest of the
        // placeholder.
        for (std::size_t u = 0; u < pe_title_units; ++u)
            put_unit(file, at + 2 * u, u < units.size() ? units[u] : 0);
        ++written;
    }
    return written;
}

}  // namespace pellix
