// The viewer in a browser page: the same start-up and key loop as the
// programs, the colour argument from the page's address (#7), and each print
// job handed to the page when it closes.
#include <emscripten.h>

#include "print/job_text.h"
#include "viewer/viewer.h"

// clang-format off
EM_JS(void, pellix_js_file_job, (const char* name, const std::uint8_t* bytes, int size), {
    Module.page.fileJob(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, pellix_js_printer_job, (const char16_t* text, int units), {
    Module.page.printerJob(UTF16ToString(text, units * 2));
});
// clang-format on

namespace {

pellix::MemoryPrint jobs;
// The text of the longest printer job: every byte one unit.
char16_t job_text[pellix::MemoryPrint::capacity];

void hand_job_to_page(pellix::MemoryPrint& m, void*) {
    if (m.job_to_file) {
        pellix_js_file_job(m.job_name, m.bytes, static_cast<int>(m.size));
    } else {
        const std::size_t n =
            pellix::printer_job_text(m.bytes, m.size, job_text, std::size(job_text));
        pellix_js_printer_job(job_text, static_cast<int>(n));
    }
    m.size = 0;
}

}  // namespace

int main(int argc, char** argv) {
    static pellix::Console console;
    static pellix::Viewer viewer;
    jobs.job_closed = hand_job_to_page;
    pellix::PrintTargets printing;
    printing.memory = &jobs;
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr},
                                printing);
}
