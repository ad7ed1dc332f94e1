// Runs the whole viewer headlessly on a document image and a key sequence
// taken from the input (layout in viewer_input.h), and checks the console,
// the index and the search state before every key.
//
// The print dialog creates files named by the keys, so every run happens in
// a folder of its own under /tmp, the printer is a plain file there, and no
// key can type '/'.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless/headless.h"
#include "document/document.h"
#include "fuzz/viewer_input.h"
#include "page/page.h"
#include "print/print_stream.h"
#include "viewer/viewer.h"

namespace pellix::fuzz {
namespace {

// --- the folder the runs work in ---------------------------------------------

std::string sandbox;  // absolute, empty until the first run
std::string printer_file;

void remove_sandbox();

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "viewer-fuzzer: %s\n", what);
    remove_sandbox();
    std::abort();
}

void remove_sandbox() {
    if (sandbox.empty()) return;
    const std::string folder = sandbox;
    sandbox.clear();  // once only, also when a check fails on the way
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlinkat(dirfd(d), e->d_name, 0);
        }
        closedir(d);
    }
    rmdir(folder.c_str());
}

void enter_sandbox() {
    if (!sandbox.empty()) return;
    char folder[] = "/tmp/pellix-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) fail("cannot make the temporary folder");
    sandbox = folder;
    printer_file = sandbox + "/printer";
    const int fd = open(printer_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot make the printer file");
    close(fd);
    // Never a spooler command: the printer is this plain file.
    setenv("PELLIX_PRINTER", printer_file.c_str(), 1);
    if (printer_kind(printer_target()) != PrinterKind::file) fail("the printer is not a file");
    if (chdir(sandbox.c_str()) != 0) fail("cannot enter the temporary folder");
    std::atexit(remove_sandbox);
}

// Files a run created go, and the printer starts empty again, so that no run
// depends on the ones before it.
void empty_sandbox() {
    DIR* d = opendir(".");
    if (d == nullptr) fail("the temporary folder is gone");
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (std::strcmp(e->d_name, "printer") == 0) {
            if (truncate(e->d_name, 0) != 0) fail("cannot empty the printer file");
        } else if (unlinkat(dirfd(d), e->d_name, 0) != 0) {
            fail("cannot remove a file the run made");
        }
    }
    closedir(d);
}

// A run that ends inside the print dialog leaves its stream open (the real
// program would have ended); such descriptors are closed after the run.
constexpr int fd_window = 16;

struct OpenFds {
    int first = 0;
    bool open[fd_window] = {};
};

OpenFds note_open_fds() {
    OpenFds o;
    o.first = dup(2);
    if (o.first < 0) fail("no descriptor left");
    close(o.first);
    for (int i = 0; i < fd_window; ++i)
        o.open[i] = fcntl(o.first + i, F_GETFD) != -1;
    return o;
}

void close_new_fds(const OpenFds& before) {
    for (int i = 0; i < fd_window; ++i) {
        if (!before.open[i] && fcntl(before.first + i, F_GETFD) != -1) close(before.first + i);
    }
}

// --- the checks --------------------------------------------------------------

struct Run {
    Console console;
    Viewer viewer;
    DocumentImage* image = nullptr;  // a block of its own size: reads past it are caught
    bool started = false;            // the index was checked and copied
    std::uint16_t end_position = 0, body_start = 0;
    DocumentIndex index;
};

Run run;

static_assert(sizeof(Console::cells) / sizeof(Cell) == screen_cells);

void check_console(const Console& c) {
    const Window& w = c.window;
    if (w.left < 1 || w.left > w.right || w.right > screen_columns || w.top < 1 ||
        w.top > w.bottom || w.bottom > screen_rows) {
        fail("the window is not inside the screen");
    }
    if (c.cursor_col < w.left || c.cursor_col > w.right || c.cursor_row < w.top ||
        c.cursor_row > w.bottom) {
        fail("the cursor is not inside the window");
    }
}

// Everything build_index promises, recounted from the text.
void check_index(const ViewState& s) {
    const DocumentIndex& x = s.index;
    const std::uint16_t* entries = x.line_table.entries;
    if (s.end_position > text_capacity) fail("end_position beyond the text area");
    if (s.body_start < 1 || s.body_start > s.end_position + 1) fail("body_start outside the text");
    if (x.last_line >= line_table_capacity) fail("last_line beyond the line table");
    if (entries[1] != s.body_start) fail("line 1 does not start the body");
    int line_ends = 0;
    for (int p = s.body_start; p <= s.end_position; ++p)
        line_ends += text_at(s, p) == byte_cr;
    const bool open_last_line = s.end_position == 0 || text_at(s, s.end_position) != byte_cr;
    if (x.last_line != line_ends + (open_last_line ? 1 : 0))
        fail("last_line is not the line count");
    for (int k = 2; k <= x.last_line + 1; ++k) {
        if (entries[k] < entries[k - 1]) fail("line starts decrease");
    }
    for (int k = 2; k <= x.last_line; ++k) {
        if (entries[k] > s.end_position + 1 || text_at(s, entries[k] - 1) != byte_cr)
            fail("a line does not start after a line end");
    }
    if (x.pick_count > menu_pick_capacity) fail("more picks than the table holds");
    for (int n = 1; n <= x.pick_count; ++n) {
        const std::uint16_t p = x.menu_picks.entries[n];
        if (p < s.body_start || p > s.end_position) fail("a pick outside the text");
        if (text_at(s, p) != link_marker) fail("a pick that is no link marker");
        if (n > 1 && p <= x.menu_picks.entries[n - 1]) fail("picks out of order");
    }
}

bool same_index(const DocumentIndex& a, const DocumentIndex& b) {
    return std::memcmp(a.line_table.entries, b.line_table.entries, sizeof a.line_table.entries) ==
               0 &&
           a.last_line == b.last_line && a.pick_count == b.pick_count &&
           std::memcmp(a.menu_picks.entries, b.menu_picks.entries, sizeof a.menu_picks.entries) ==
               0;
}

void check_search(const SearchState& search) {
    if (search.find_text.length > find_text_capacity) fail("find text longer than its field");
    for (int i = 0; i < search.find_text.length; ++i) {
        const std::uint8_t b = search.find_text.bytes[i];
        if (b < 32 || b > 125) fail("find text holds a byte that cannot be typed");
    }
}

// Before a key is taken start-up is over, so the index is there to check.
void check_before_key(void*) {
    check_console(run.console);
    check_search(run.viewer.search);
    const ViewState& s = run.viewer.page.view;
    // The index is made once at start-up and nothing may change it later.
    if (!run.started) {
        check_index(s);
        run.started = true;
        run.end_position = s.end_position;
        run.body_start = s.body_start;
        run.index = s.index;
    } else if (s.end_position != run.end_position || s.body_start != run.body_start ||
               !same_index(s.index, run.index)) {
        fail("the index changed after start-up");
    }
    // A whole page is shown, and its top line is a line of the document.
    const int top_line = s.bottom_line - (text_rows - 1);
    if (top_line < 1 || top_line > (s.index.last_line > 1 ? s.index.last_line : 1))
        fail("the page is not inside the document");
}

// A run may also end before its first key (a colour argument out of range).
void check_after_run() {
    if (run.started) {
        check_before_key(nullptr);
    } else {
        check_console(run.console);
    }
}

// --- the input ---------------------------------------------------------------

struct Reader {
    const std::uint8_t* data;
    std::size_t size, pos = 0;
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
};

void read_image(Reader& in, bool raw, DocumentImage& image) {
    if (raw) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(&image);
        for (std::size_t i = 0; i < sizeof image; ++i)
            bytes[i] = in.byte();
        return;
    }
    const std::uint16_t length = in.word();
    image.length[0] = static_cast<std::uint8_t>(length);
    image.length[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(image.marker, marker_bytes, sizeof image.marker);
    image.status_colour = in.byte();
    image.text_colour = in.byte();
    image.highlight_colour = in.byte();
    std::memset(image.text_area, in.byte(), text_capacity);
    const int offset = in.word() % text_capacity;
    int count = in.word();
    if (count > text_capacity - offset) count = text_capacity - offset;
    for (int i = 0; i < count; ++i)
        image.text_area[offset + i] = in.byte();
}

void queue_keys(Reader& in) {
    while (in.pos < in.size) {
        std::uint8_t code = in.byte();
        if (code == key_escape) {
            if (in.pos == in.size) break;
            const std::uint8_t n = in.byte();
            if (n != key_escape) {
                char pause[16];
                if (n == 0) {
                    std::snprintf(pause, sizeof pause, "<Pause>");
                } else {
                    std::snprintf(pause, sizeof pause, "<Polls:%u>", static_cast<unsigned>(n));
                }
                headless_push_keys(pause);
                continue;
            }
        }
        if (code == key_break) {
            headless_push_break();
            continue;
        }
        if (code == key_slash) code = key_slash_replacement;
        headless_push_code(code);
    }
}

// Keeps corpus folders, crash files and the dictionary where the
// caller meant them: every run works in the temporary folder.
void make_paths_absolute(int* argc, char*** argv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) fail("cannot read the current folder");
    auto absolute = [&](std::string_view path) {
        if (path.empty() || path[0] == '/') return std::string(path);
        return std::string(cwd) + "/" + std::string(path);
    };
    constexpr std::string_view path_flags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=", "-seed_inputs="};
    bool artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        if (i == 0) {
            // libFuzzer wants its own name unchanged.
        } else if (arg[0] != '-') {
            arg = absolute(arg);
        } else {
            for (std::string_view flag : path_flags) {
                if (arg.rfind(flag, 0) != 0) continue;
                arg = std::string(flag) + absolute(std::string_view(arg).substr(flag.size()));
                artifact_prefix = artifact_prefix || flag == path_flags[0];
            }
        }
        args.push_back(arg);
    }
    if (!artifact_prefix) args.push_back(std::string(path_flags[0]) + cwd + "/");
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    pellix::fuzz::make_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix;
    using namespace pellix::fuzz;
    enter_sandbox();
    if (run.image == nullptr) run.image = new DocumentImage;

    Reader in{data, size};
    const std::uint8_t setup_bits = in.byte();
    HeadlessSetup setup;
    setup.kind = static_cast<AdapterKind>((setup_bits & 3) == 0 ? 3 : setup_bits & 3);
    setup.start_attr = in.byte();
    setup.before_key = check_before_key;
    const int colour = (setup_bits >> 2) & 31;
    char argument[4];
    std::snprintf(argument, sizeof argument, "%d", colour - 1);
    read_image(in, (setup_bits & raw_image_bit) != 0, *run.image);

    headless_reset(setup);
    queue_keys(in);
    run.started = false;
    const OpenFds fds = note_open_fds();
    const HeadlessResult result = headless_run([&] {
        return start_viewer(run.console, run.viewer, *run.image,
                            CommandLine{colour == 0 ? 0 : 1, argument});
    });
    check_after_run();
    if (result.end == RunEnd::exited && result.exit_code != 0 && result.exit_code != 255)
        fail("an exit code the viewer never uses");
    close_new_fds(fds);
    empty_sandbox();
    return 0;
}
