// The viewer in a browser page: the same start-up and key loop as the
// programs, the colour argument from the page's address (#7), each print
// job handed to the page when it closes, and taps on the grid read by the
// viewer's own rules.
#include <emscripten.h>

#include "console/platform.h"
#include "print/job_text.h"
#include "viewer/navigation.h"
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

pellix::Console console;
pellix::Viewer viewer;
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

extern "C" {

// The key a tap on the cell (column, row) stands for, as the extended flag
// times 256 plus the code, or -1. Only while the key loop waits with no key
// queued: then the page the tap was aimed at is the page the key will meet.
EMSCRIPTEN_KEEPALIVE int pellix_web_tap(int row, int column) {
    if (console.key_wait != pellix::KeyWait::command || pellix::platform_key_waiting()) return -1;
    const pellix::TapKey k = pellix::tap_key(viewer.page, row, column);
    return k.known ? (k.extended ? 256 : 0) + k.code : -1;
}

// 1 when the document lets itself be printed, so the page offers Print.
EMSCRIPTEN_KEEPALIVE int pellix_web_can_print() {
    return viewer.page.print_permission != pellix::PrintPermission::none ? 1 : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
    jobs.job_closed = hand_job_to_page;
    pellix::PrintTargets printing;
    printing.memory = &jobs;
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr},
                                printing);
}
