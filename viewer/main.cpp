#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/platform.h"
#include "page/colour_scheme.h"
#include "viewer/colour_argument.h"
#include "viewer/plain_text.h"
#include "viewer/viewer.h"

namespace {

// The program's name as a message starts with it: the command without its
// folders, and without the ".exe" a Windows program is started with.
std::string_view program_name(const char* command) {
    std::string_view name = command != nullptr && command[0] != '\0' ? command : "viewer";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() > 4) {
        const std::string_view end = name.substr(name.size() - 4);
        bool exe = true;
        for (std::size_t i = 0; i < 4; ++i)
            exe = exe && std::tolower(static_cast<unsigned char>(end[i])) == ".exe"[i];
        if (exe) name.remove_suffix(4);
    }
    return name;
}

// Output into a pipe or a file: the text itself, as pagers do.
int write_document_text(const char* command, int argument_count, const char* argument) {
    bool valid = true;
    if (argument_count == 1) {
        const auto n = pellix::parse_colour_argument(argument);
        valid = n && *n >= 0 && *n < pellix::colour_scheme_count;
    }
    if (!valid) {
        std::printf("\nValid colours 0..%d\n", pellix::colour_scheme_count - 1);
    } else {
        pellix::write_plain_text(
            pellix::program_image,
            [](const char* bytes, std::size_t n, void*) { std::fwrite(bytes, 1, n, stdout); },
            nullptr);
    }
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    const std::string_view name = program_name(command);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(),
                 std::strerror(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int argument_count = argc - 1;
    const char* first_argument = argc > 1 ? argv[1] : nullptr;
    if (!pellix::platform_output_is_display())
        return write_document_text(argv[0], argument_count, first_argument);
    // Static: the line table alone is 14 KB, and nothing is allocated later.
    static pellix::Console console;
    static pellix::Viewer viewer;
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argument_count, first_argument},
                                pellix::print_targets_from_environment());
}
