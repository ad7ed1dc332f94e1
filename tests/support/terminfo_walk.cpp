/*
 * Walks the system terminfo folders in their search order and maps each entry's file name to its
 * path. It also renders byte strings for messages, keeping printable ASCII and writing any other
 * byte as a \xNN escape.
 */
#include "tests/support/terminfo_walk.h"

#include <cstdio>
#include <filesystem>

#include "console/terminal/terminal_description.h"

namespace pellix::test {

std::map<std::string, std::string> installed_entries() {
    std::map<std::string, std::string> entries;
    const SearchFolders system = terminfo_search_order(TerminfoPlaces{});
    for (int i = 0; i < system.count; ++i) {
        const std::string folder(system.folder[i].text, system.folder[i].length);
        std::error_code ec;
        // The error code is not checked. A missing or unreadable folder makes directory_iterator
        // the end iterator, so that folder adds no entries.
        for (const auto& letter : std::filesystem::directory_iterator(folder, ec)) {
            if (!letter.is_directory(ec)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(letter.path(), ec))
                entries.emplace(entry.path().filename().string(), entry.path().string());
        }
    }
    return entries;
}

std::string visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // DEL (0x7F) is escaped as well. For example, ESC followed by "[" comes out as \x1B[.
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

}  // namespace pellix::test
