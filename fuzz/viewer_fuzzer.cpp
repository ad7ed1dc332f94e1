// Runs the whole viewer headlessly on a document image and a key sequence
// taken from the input (layout in viewer_input.h), and checks the console,
// the index and the search state before every key. Print jobs, to the
// printer or to files named by the keys, go into memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/headless/headless.h"
#include "document/document.h"
#include "fuzz/viewer_input.h"
#include "page/page.h"
#include "print/print_stream.h"
#include "viewer/viewer.h"

namespace pellix::fuzz {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "viewer-fuzzer: %s\n", what);
    std::abort();
}

// --- the checks --------------------------------------------------------------

struct Run {
    Console console;
    Viewer viewer;
    MemoryPrint printed;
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
        line_ends += is_line_end(text_at(s, p));
    const bool open_last_line = s.end_position == 0 || !is_line_end(text_at(s, s.end_position));
    if (x.last_line != line_ends + (open_last_line ? 1 : 0))
        fail("last_line is not the line count");
    for (int k = 2; k <= x.last_line + 1; ++k) {
        if (entries[k] < entries[k - 1]) fail("line starts decrease");
    }
    for (int k = 2; k <= x.last_line; ++k) {
        if (entries[k] > s.end_position + 1 || !is_line_end(text_at(s, entries[k] - 1)))
            fail("a line does not start after a line end");
    }
    if (x.pick_count > menu_pick_capacity) fail("more picks than the table holds");
    for (int n = 1; n <= x.pick_count; ++n) {
        const std::uint16_t p = x.menu_picks.entries[n];
        if (p < s.body_start || p > s.end_position) fail("a pick outside the text");
        if (!is_link_marker(text_at(s, p))) fail("a pick that is no link marker");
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
    ScriptedKey k;
    while (in.pos < in.size && read_key(in.data, in.size, in.pos, k))
        headless_push(k);
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix;
    using namespace pellix::fuzz;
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
    // Fresh for every run: a full disk now and then, a busy printer now and
    // then, and no files made yet.
    run.printed.size = 0;
    run.printed.name_count = 0;
    run.printed.room = setup.start_attr & 1 ? MemoryPrint::capacity : setup.start_attr;
    run.printed.taken_per_write = setup.start_attr & 2 ? MemoryPrint::capacity : 16;
    PrintTargets printing;
    printing.memory = &run.printed;
    const HeadlessResult result = headless_run([&] {
        return start_viewer(run.console, run.viewer, *run.image,
                            CommandLine{colour == 0 ? 0 : 1, argument}, printing);
    });
    check_after_run();
    if (result.end == RunEnd::exited && result.exit_code != 0 && result.exit_code != 255)
        fail("an exit code the viewer never uses");
    if (run.printed.size > run.printed.room) fail("more printed than there was room for");
    return 0;
}
