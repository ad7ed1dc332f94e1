// The browser back end: the cell screen handed to the page as glyphs and
// attributes of the rows that changed, keys from the page's keyboard events
// and buttons, waits and delays as timers of the page. The key loop's waits
// suspend the engine (Asyncify) and give the page back to the browser, so
// the engine's code is the same as in the terminal.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "charset/cp437.h"
#include "console/console.h"
#include "console/platform.h"
#include "console/web/web_keys.h"

namespace pellix {

namespace {

struct WebScreen {
    Cell shown[screen_cells];
    bool painted = false;  // shown holds what the page shows
    bool bright_backgrounds = false;
    int cursor = -1;  // the cell under a visible cursor, or -1
    KeyWait key_wait = KeyWait::any;
    const char* answers = "";
    // What the page is handed: the glyph and attribute of every cell, and
    // which rows changed.
    char16_t glyphs[screen_cells];
    std::uint8_t attrs[screen_cells];
    std::uint8_t changed[screen_rows];
};

// Where the page leaves a key event's key and code names (UTF-8, ended by
// 0) before it calls in: no allocation, and nothing on the stack of an
// engine that is suspended in a wait.
struct KeyNames {
    static constexpr int capacity = 64;
    char key[capacity];
    char code[capacity];
};

struct WebInput {
    static constexpr int capacity = 64;
    std::uint8_t codes[capacity];
    int count = 0;
    bool break_seen = false;
    // Keys that came while the queue was full wait in the page, in order,
    // and come in as it frees: a paste or a burst loses none.
    bool page_holds_keys = false;
};

WebScreen screen;
WebInput input;
KeyNames key_names;

}  // namespace

}  // namespace pellix

// The page's side. Module.page is the object the page passed in when it
// started the engine.
// clang-format off
// wait: what keys are read for (KeyWait: 0 any, 1 command, 2 field, 3
// answer); answers: the codes of a question's answers.
EM_JS(void, pellix_js_show, (const char16_t* glyphs, const std::uint8_t* attrs,
                             const std::uint8_t* changed, int bright, int cursor, int wait,
                             const char* answers), {
    Module.page.show(HEAPU16.subarray(glyphs >> 1, (glyphs >> 1) + 2000),
                     HEAPU8.subarray(attrs, attrs + 2000), HEAPU8.subarray(changed, changed + 25),
                     bright != 0, cursor, wait, UTF8ToString(answers));
});
EM_JS(void, pellix_js_bell, (), { Module.page.bell(); });
EM_JS(void, pellix_js_ended, (int code), { Module.page.ended(code); });
// Gives back keys the page holds while the queue has room; 1 when some are
// still held.
EM_JS(int, pellix_js_refill, (), { return Module.page.refill() ? 1 : 0; });
EM_JS(void, pellix_js_drop_keys, (), { Module.page.dropKeys(); });
EM_ASYNC_JS(void, pellix_js_wait_key, (), {
    await new Promise(resolve => { Module.page.wake = resolve; });
});
EM_ASYNC_JS(void, pellix_js_sleep, (int ms), {
    await new Promise(resolve => setTimeout(resolve, ms));
});
// clang-format on

namespace pellix {

namespace {

void push_code(std::uint8_t code) {
    if (input.count < WebInput::capacity) input.codes[input.count++] = code;
}

// Queues a whole key, or tells the page to hold it (2) behind any it holds.
int queue_or_hold(bool extended, std::uint8_t code) {
    if (input.page_holds_keys || input.count + (extended ? 2 : 1) > WebInput::capacity) {
        input.page_holds_keys = true;
        return 2;
    }
    if (extended) push_code(0);
    push_code(code);
    return 1;
}

void take_from_page() {
    if (!input.page_holds_keys) return;
    input.page_holds_keys = false;  // the page's keys now queue again
    if (pellix_js_refill() != 0) input.page_holds_keys = true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* pellix_web_key_names() {
    return key_names.key;
}

}  // extern "C"

namespace {

WebKey key_of_event(int modifiers) {
    key_names.key[KeyNames::capacity - 1] = key_names.code[KeyNames::capacity - 1] = '\0';
    return web_key(key_names.key, key_names.code, modifiers);
}

}  // namespace

extern "C" {

// The key event whose names the page left in key_names: 0 when the browser
// is to have it; for a key of the viewer (which the page keeps from the
// browser) 1 when it is queued, 2 when the page is to hold it and give it
// again (pellix_web_key_code says what it is). A break is noted at once.
EMSCRIPTEN_KEEPALIVE int pellix_web_key(int modifiers) {
    const WebKey k = key_of_event(modifiers);
    if (!k.known) return 0;
    if (k.is_break) input.break_seen = true;
    return queue_or_hold(k.extended, k.code);
}

// A key the page's buttons send, or one it held: a plain code, or an
// extended key's scan code. 1 queued, 2 for the page to hold.
EMSCRIPTEN_KEEPALIVE int pellix_web_code(int extended, int code) {
    return queue_or_hold(extended != 0, static_cast<std::uint8_t>(code));
}

// What the key event in key_names would give, without queueing it: the
// extended flag times 256 plus the code, or -1.
EMSCRIPTEN_KEEPALIVE int pellix_web_key_code(int modifiers) {
    const WebKey k = key_of_event(modifiers);
    if (!k.known) return -1;
    return (k.extended ? 256 : 0) + k.code;
}

}  // extern "C"

bool platform_output_is_display() {
    return true;
}

PlatformDisplay platform_open() {
    screen = WebScreen{};
    input = WebInput{};
    return PlatformDisplay{};
}

DisplayClass platform_classify() {
    return DisplayClass{true, true};
}

void platform_show(const Console& c) {
    const int cursor =
        cursor_visible(c) ? (c.cursor_row - 1) * screen_columns + (c.cursor_col - 1) : -1;
    const char* answers = c.key_wait == KeyWait::answer ? c.answers : "";
    bool any = !screen.painted || c.bright_backgrounds != screen.bright_backgrounds ||
               cursor != screen.cursor || c.key_wait != screen.key_wait ||
               std::strcmp(answers, screen.answers) != 0;
    for (int row = 0; row < screen_rows; ++row) {
        const Cell* from = c.cells + row * screen_columns;
        const bool changed = !screen.painted || !std::equal(from, from + screen_columns,
                                                            screen.shown + row * screen_columns);
        screen.changed[row] = changed ? 1 : 0;
        if (!changed) continue;
        any = true;
        for (int i = row * screen_columns; i < (row + 1) * screen_columns; ++i) {
            const Cell& cell = c.cells[i];
            screen.glyphs[i] = cell.ch == 0 ? u' ' : static_cast<char16_t>(cp437_glyphs[cell.ch]);
            screen.attrs[i] = cell.attr;
        }
    }
    if (!any) return;
    std::copy(std::begin(c.cells), std::end(c.cells), screen.shown);
    screen.painted = true;
    screen.bright_backgrounds = c.bright_backgrounds;
    screen.cursor = cursor;
    screen.key_wait = c.key_wait;
    screen.answers = answers;
    pellix_js_show(screen.glyphs, screen.attrs, screen.changed, c.bright_backgrounds ? 1 : 0,
                   cursor, static_cast<int>(c.key_wait), answers);
}

bool platform_key_waiting() {
    take_from_page();
    return input.count > 0;
}

Exit platform_wait_key() {
    for (take_from_page(); input.count == 0; take_from_page())
        pellix_js_wait_key();
    return Exit{};
}

Key platform_take_key() {
    (void)platform_wait_key();
    const std::uint8_t code = input.codes[0];
    --input.count;
    std::memmove(input.codes, input.codes + 1, static_cast<std::size_t>(input.count));
    take_from_page();
    return Key{code, false, Exit{}};
}

void platform_flush_keys() {
    input.count = 0;
    if (input.page_holds_keys) pellix_js_drop_keys();
    input.page_holds_keys = false;
}

bool platform_break_noted() {
    return input.break_seen;
}

void platform_bell() {
    pellix_js_bell();
}

Exit platform_delay(std::uint16_t ms) {
    if (ms > 0) pellix_js_sleep(ms);
    return Exit{};
}

void platform_wait_key_or_output(WaitHandle, std::uint16_t ms) {
    if (input.count == 0) pellix_js_sleep(ms);
}

void platform_close(const Console& c, int exit_code) {
    platform_show(c);
    pellix_js_ended(exit_code);
}

}  // namespace pellix
