#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/console.h"
#include "page/colour_scheme.h"
#include "viewer/colour_argument.h"
#include "viewer/plain_text.h"
#include "viewer/viewer.h"

namespace {

// The program's name as a message starts with it: the command without its
// folders.
const char* program_name(const char* command) {
    const char* name = command != nullptr && command[0] != '\0' ? command : "viewer";
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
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
    std::perror(program_name(command));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int argument_count = argc - 1;
    const char* first_argument = argc > 1 ? argv[1] : nullptr;
    if (!isatty(STDOUT_FILENO)) return write_document_text(argv[0], argument_count, first_argument);
    // Static: the line table alone is 14 KB, and nothing is allocated later.
    static pellix::Console console;
    static pellix::Viewer viewer;
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argument_count, first_argument},
                                pellix::print_targets_from_environment());
}
