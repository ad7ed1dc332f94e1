// The printer in a browser page: every job goes into memory, and the page
// takes it when the job closes (a download for a file, the print dialog for
// the printer). Nothing here opens a device or starts a command.
#include <emscripten.h>

#include <iterator>

#include "print/job_text.h"
#include "print/print_sink.h"

// clang-format off
EM_JS(void, pellix_js_file_job, (const char* name, const std::uint8_t* bytes, int size), {
    Module.page.fileJob(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, pellix_js_printer_job, (const char16_t* text, int units), {
    Module.page.printerJob(UTF16ToString(text, units * 2));
});
// clang-format on

namespace pellix {

namespace {

MemoryPrint jobs;
// The text of the longest printer job: every byte one unit.
char16_t job_text[MemoryPrint::capacity];

void hand_job_to_page() {
    if (jobs.job_to_file) {
        pellix_js_file_job(jobs.job_name, jobs.bytes, static_cast<int>(jobs.size));
    } else {
        const std::size_t n =
            printer_job_text(jobs.bytes, jobs.size, job_text, std::size(job_text));
        pellix_js_printer_job(job_text, static_cast<int>(n));
    }
    jobs.size = 0;
}

// The page's jobs are memory, behind a sink of the system's kind so that the
// page is handed each one as it closes.
void as_system(PrintSink& sink) {
    sink.kind = SinkKind::system;
}

}  // namespace

bool system_printer_ready(PrintSink&, const PrintTargets&) {
    return true;
}

bool system_open_printer(PrintSink& sink, const PrintTargets&) {
    memory_open_printer(sink, jobs);
    as_system(sink);
    return true;
}

bool system_file_exists(const char* name) {
    return memory_file_exists(jobs, name);
}

bool system_open_file(PrintSink& sink, const char* name) {
    memory_open_file(sink, jobs, name);
    as_system(sink);
    return true;
}

SinkWrite system_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    return memory_sink_write(sink, bytes, n);
}

WaitHandle system_sink_wait_handle(const PrintSink&) {
    return WaitHandle{};
}

bool system_sink_close(PrintSink&) {
    hand_job_to_page();
    return true;
}

CommandEnd system_poll_command(PrintSink&) {
    return CommandEnd{};
}

void system_end_command(PrintSink&) {}

}  // namespace pellix
