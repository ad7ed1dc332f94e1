// make-web-page: the engine page from its template, style, scripts and the
// engine's wasm. Usage: make-web-page TEMPLATE STYLE PAGE_JS ENGINE_JS WASM OUT
#include <cstdio>
#include <string>

#include "tools/program_file.h"
#include "tools/web_program.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: make-web-page TEMPLATE STYLE PAGE_JS ENGINE_JS WASM OUT\n");
        return 2;
    }
    std::string parts[5];
    for (int i = 0; i < 5; ++i) {
        std::string error;
        if (!pellix::read_file(argv[i + 1], parts[i], error)) {
            std::fprintf(stderr, "%s: error: %s\n", argv[i + 1], error.c_str());
            return 1;
        }
    }
    std::string page, error;
    if (!pellix::make_web_page(parts[0], parts[1], parts[3], parts[2], parts[4], page, error) ||
        !pellix::write_file_atomically(argv[6], page, false, error)) {
        std::fprintf(stderr, "%s: error: %s\n", argv[6], error.c_str());
        return 1;
    }
    return 0;
}
