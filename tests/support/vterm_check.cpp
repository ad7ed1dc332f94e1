/*
 * Checks the terminal screen writer against libvterm. A Model works out how each character code
 * and attribute should look on a given description. The writer's bytes are fed to an Emulator, and
 * compare reads its cells back against the frame's cells. run_against_emulator drives random edits
 * from a byte source; play_everyday_updates plays fixed viewer frames; emulation_gap probes
 * whether libvterm reads a description's strings as the model assumes. Each run sends the enter
 * strings, repeats compose_update until the frame is done, then sends the leave strings. Checked
 * caches matched rows so each check rereads only changed ones.
 */
#include "tests/support/vterm_check.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

extern "C" {
#include <vterm.h>
}

#include "charset/cp437.h"
#include "console/terminal/glyph_fallback.h"
#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

// PC colour number to ANSI colour number: red and blue trade places.
constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// What a cell should look like in the emulator. fg and bg -1: the
// terminal's own colours.
struct Expected {
    // Defaults to a blank. kind_look sets it to 0 to mean the cell's own character, which
    // expected_cell fills in later.
    char32_t ch = ' ';
    int fg = -1, bg = -1;
    // reverse and underline are only ever set for kind 1; the colour kinds express those looks
    // through fg and bg instead.
    bool bold = false, blink = false, reverse = false, underline = false;
};

// The VT100 line-drawing character asked for by each shape of glyph_fallback.
char line_request(LineGlyph g) {
    // This is a linear search over 26 pairs. A shape missing from the table gives 0, which
    // expected_char reads as asking for no line character.
    constexpr struct {
        LineGlyph g;
        char c;
    } table[] = {
        {LineGlyph::hline, 'q'},    {LineGlyph::vline, 'x'},    {LineGlyph::ulcorner, 'l'},
        {LineGlyph::urcorner, 'k'}, {LineGlyph::llcorner, 'm'}, {LineGlyph::lrcorner, 'j'},
        {LineGlyph::ltee, 't'},     {LineGlyph::rtee, 'u'},     {LineGlyph::ttee, 'w'},
        {LineGlyph::btee, 'v'},     {LineGlyph::plus, 'n'},     {LineGlyph::board, 'h'},
        {LineGlyph::ckboard, 'a'},  {LineGlyph::block, '0'},    {LineGlyph::uarrow, '-'},
        {LineGlyph::darrow, '.'},   {LineGlyph::larrow, ','},   {LineGlyph::rarrow, '+'},
        {LineGlyph::degree, 'f'},   {LineGlyph::plminus, 'g'},  {LineGlyph::lequal, 'y'},
        {LineGlyph::gequal, 'z'},   {LineGlyph::pi, '{'},       {LineGlyph::sterling, '}'},
        {LineGlyph::bullet, '~'},   {LineGlyph::diamond, '`'},
    };
    for (const auto& e : table) {
        if (e.g == g) return e.c;
    }
    return 0;
}

// The DEC special graphics set as libvterm shows it (with the slanted forms
// of less-or-equal and greater-or-equal).
char32_t dec_graphic(char c) {
    // The table is indexed from the backquote. For example, 'q' is 17 places on and gives 0x2500.
    // Characters outside the backquote-to-tilde range pass through as themselves.
    constexpr char32_t set[] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,  // ` a b c d e f g
        0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,  // h i j k l m n o
        0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,  // p q r s t u v w
        0x2502, 0x2A7D, 0x2A7E, 0x03C0, 0x2260, 0x00A3, 0x00B7,          // x y z { | } ~
    };
    if (c >= '`' && c <= '~') return set[c - '`'];
    return static_cast<char32_t>(c);
}

// The description is held by reference, so it must outlive the model. kind is the reduced kind
// from kind_shown, not the kind the run asked for.
struct Model {
    const TerminalDescription& d;
    AdapterKind kind;  // as this terminal can show it
    bool utf8;
    bool blink_is_bright;
    // Worked out once: the character each code shows as, and the look of
    // each attribute by the meaning of bit 7 (ch 0: the cell's character).
    char32_t chars[256] = {};
    Expected looks[2][256] = {};
};

// What a terminal with this description can show of the kind asked for.
AdapterKind kind_shown(const TerminalDescription& d, AdapterKind kind) {
    // The colour kinds (2 and 3) fall back to kind 1 unless the description has 8 colours and both
    // setaf and setab. Kind 3 also needs 16 colours, or it drops to 2. For example, asking kind 3
    // of an 8-colour description with setaf and setab gives 2.
    if (kind >= 2 && (d.colours < 8 || !has(d, Cap::setaf) || !has(d, Cap::setab))) return 1;
    if (kind == 3 && d.colours < 16) return 2;
    return kind;
}

char32_t expected_char(const Model& m, std::uint8_t ch) {
    // In UTF-8, every code shows its code page 437 glyph, except code 0, which shows as a blank.
    if (m.utf8) return ch == 0 ? U' ' : cp437_glyphs[ch];
    // Without UTF-8, a character with a line shape is looked up in acsc. acsc is a string of
    // pairs: the line character asked for, then the byte the terminal sends for it.
    const char want = line_request(line_glyph_for(ch));
    const char* acsc = capability(m.d, Cap::acsc);
    if (want != 0 && has(m.d, Cap::smacs)) {
        // The loop steps two bytes at a time and requires i + 1 to be in range, so a lone trailing
        // byte is ignored.
        for (std::size_t i = 0; i + 1 < capability_length(m.d, Cap::acsc); i += 2) {
            if (acsc[i] == want) return dec_graphic(acsc[i + 1]);
        }
    }
    return static_cast<char32_t>(ascii_glyph_for(ch));
}

// An attribute's look as its kind asks; ch is 0, or a blank where the
// attribute hides the character.
Expected kind_look(const Model& m, Attribute a, bool bright_backgrounds) {
    Expected e;
    // A ch of 0 means the cell's own character is shown. A blank is set only where the look hides
    // the text.
    e.ch = 0;
    const bool bit7 = (a & 0x80) != 0;
    // Kind 1 has no colours, so the attribute can only pick among blank, reverse, underline, bold
    // and blink.
    if (m.kind == 1) {
        const int fg = a & 7, bg = (a >> 4) & 7;
        // Foreground 0 on background 0 hides the text, and nothing else is kept. For example, 0x08
        // and 0x80 both come out as a plain blank, dropping bold and blink.
        if (fg == 0 && bg == 0) {
            e.ch = U' ';
            return e;
        }
        // Reverse is used only for foreground 0 on background 7, as in 0x70. Underline is used for
        // foreground 1, so 0x09 is expected underlined and bold.
        e.reverse = fg == 0 && bg == 7;
        e.underline = fg == 1;
        e.bold = (a & 8) != 0;
        e.blink = bit7;
        return e;
    }
    // With bright backgrounds, bit 7 is the background's fourth bit and no longer blinks: 0xC0
    // gives background 12. Without them, bit 7 blinks and the background keeps only three bits.
    const int bg = bright_backgrounds ? a >> 4 : (a >> 4) & 7;
    e.blink = bit7 && !bright_backgrounds;
    // Kind 3 maps all 16 numbers through ansi_of_pc and never uses bold. For example, 0x1F gives
    // fg 15 on bg 4.
    if (m.kind == 3) {
        e.fg = ansi_of_pc[a & 15];
        e.bg = ansi_of_pc[bg];
        return e;
    }
    // Kind 2 has 8 colours, so bit 3 of the foreground becomes bold. For example, 0x1F is fg 7
    // bold on bg 4.
    e.fg = ansi_of_pc[a & 7];
    e.bold = (a & 8) != 0;
    e.bg = ansi_of_pc[bg & 7];
    // Kind 2 cannot colour a bright background, so it shows it as blink when blink is bright. For
    // example, 0xC0 with bright backgrounds gives bg 1 with blink.
    if (bg >= 8 && m.blink_is_bright) e.blink = true;
    return e;
}

// An attribute the terminal has no string for is not shown; without a way
// to reset them, none is.
Expected shown_look(const Model& m, Attribute a, bool bright_backgrounds) {
    Expected e = kind_look(m, a, bright_backgrounds);
    // Without sgr0, nothing can be reset, so no colour or attribute is expected at all; only ch is
    // kept.
    if (!has(m.d, Cap::sgr0)) return Expected{e.ch};
    // Each flag survives only where the description has the capability that turns it on.
    e.bold = e.bold && has(m.d, Cap::bold);
    e.blink = e.blink && has(m.d, Cap::blink);
    e.reverse = e.reverse && has(m.d, Cap::rev);
    e.underline = e.underline && has(m.d, Cap::smul);
    return e;
}

// All 256 characters and 2 × 256 looks are worked out once, so checking a cell costs two table
// reads.
void fill_tables(Model& m) {
    for (int i = 0; i < 256; ++i) {
        m.chars[i] = expected_char(m, static_cast<std::uint8_t>(i));
        for (const bool bright : {false, true})
            m.looks[bright][i] = shown_look(m, static_cast<Attribute>(i), bright);
    }
}

Expected expected_cell(const Model& m, const Cell& cell, bool bright_backgrounds) {
    // A look with ch 0 takes the cell's character from the chars table. A look that hides the text
    // keeps its blank.
    Expected e = m.looks[bright_backgrounds][cell.attr];
    if (e.ch == 0) e.ch = m.chars[cell.ch];
    return e;
}

int colour_of(const VTermColor& c, bool foreground) {
    // Returns -1 for the terminal's default colour and the palette index for an indexed colour. It
    // returns -2 for RGB, which equals no expected value, so any RGB colour fails the comparison.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a colour the writer never sends
}

// Wraps a libvterm terminal and its screen. It records what the checks read: whether the cursor is
// shown, how many rectangle moves happened, how many sequences libvterm did not recognise, and
// which lines changed.
struct Emulator {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    bool cursor_visible = true;
    int moves = 0;
    int unrecognised = 0;
    bool damaged[screen_rows] = {};  // by line: a cell changed since the last check

    static int on_damage(VTermRect rect, void* user) {
        auto* em = static_cast<Emulator*>(user);
        // Lines past screen_rows are ignored. The index is the emulator's line, which compare
        // reaches as row minus first_row.
        for (int line = rect.start_row; line < rect.end_row && line < screen_rows; ++line)
            em->damaged[line] = true;
        return 1;
    }

    static int on_unknown_control(unsigned char, void* user) {
        ++static_cast<Emulator*>(user)->unrecognised;
        return 1;
    }
    static int on_unknown_sequence(const char*, std::size_t, void* user) {
        ++static_cast<Emulator*>(user)->unrecognised;
        return 1;
    }
    static int on_unknown_csi(const char*, const long[], int, const char*, char, void* user) {
        ++static_cast<Emulator*>(user)->unrecognised;
        return 1;
    }

    static int on_prop(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Emulator*>(user)->cursor_visible = val->boolean != 0;
        return 1;
    }
    static int on_moverect(VTermRect, VTermRect, void* user) {
        // run_against_emulator resets this count per frame to tell which frames libvterm scrolled
        // rather than redrew.
        ++static_cast<Emulator*>(user)->moves;
        return 0;  // the screen then copies the cells itself
    }

    Emulator(int rows, bool utf8) {
        // The width is always screen_columns. The rows may be fewer, when the writer is given
        // fewer lines than the screen has.
        vt = vterm_new(rows, screen_columns);
        vterm_set_utf8(vt, utf8 ? 1 : 0);
        screen = vterm_obtain_screen(vt);
        // Only the damage, moverect and settermprop slots are filled; all other screen callbacks
        // stay null.
        static const VTermScreenCallbacks callbacks = {
            on_damage, on_moverect, nullptr, on_prop, nullptr, nullptr, nullptr, nullptr,
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // Any control, escape or CSI, and any other sequence kind given a handler, that the screen
        // does not handle lands in unrecognised. emulation_gap reads that count.
        static const VTermParserCallbacks unknown = {
            nullptr,        on_unknown_control,  on_unknown_sequence,
            on_unknown_csi, on_unknown_sequence, on_unknown_sequence,
            nullptr,
        };
        vterm_screen_set_unrecognised_fallbacks(screen, &unknown, this);
        // The alternate screen is allowed because the writer's enter and leave strings may switch
        // to it. The hard reset starts the pen and cursor from their defaults.
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    // Only the first length bytes of the writer's buffer are fed to the emulator.
    void feed(const WriterOutput& out) { vterm_input_write(vt, out.bytes, out.length); }
};

std::string describe(const Expected& e) {
    std::ostringstream s;
    // A blank in fg 7, bold, on bg 4 reads "U+20 fg 7 bg 4 bold".
    s << "U+" << std::hex << static_cast<unsigned>(e.ch) << std::dec << " fg " << e.fg << " bg "
      << e.bg << (e.bold ? " bold" : "") << (e.blink ? " blink" : "")
      << (e.reverse ? " reverse" : "") << (e.underline ? " underline" : "");
    return s.str();
}

// The cells at the last check that matched. A row the emulator has not
// changed since and whose cells are the same still matches: a check reads
// only the others, which gives the answer of reading all.
struct Checked {
    // Laid out like the frame's cells, at (row - 1) * screen_columns + col - 1. It holds copies of
    // the rows last compared.
    Cell cells[screen_cells];
    bool bright_backgrounds = false;
    // Stays false until a compare finishes with no mismatch, so a check after a failure reads
    // every row.
    bool valid = false;
    // Counts the rows actually compared, added up over all checks.
    int rows_read = 0;
};

// The first difference between the emulator and the cells, or "".
std::string compare(const Model& m, Emulator& em, const Cell* cells, const ScreenSetup& setup,
                    const Frame& frame, Checked& checked) {
    // Every row is read on the first check, after a failure, or when bright backgrounds change,
    // because that changes every look.
    const bool all = !checked.valid || checked.bright_backgrounds != frame.bright_backgrounds;
    // Cleared here so that any early return below forces a full read the next time.
    checked.valid = false;
    for (int row = setup.first_row; row <= screen_rows; ++row) {
        const int start = (row - 1) * screen_columns;
        bool& damaged = em.damaged[row - setup.first_row];
        if (!all && !damaged &&
            std::memcmp(cells + start, checked.cells + start, sizeof(Cell) * screen_columns) == 0)
            continue;
        // The damage flag is cleared and the row copied before comparing. If a mismatch follows,
        // valid stays false, so the copy is never trusted on its own.
        damaged = false;
        ++checked.rows_read;
        std::memcpy(checked.cells + start, cells + start, sizeof(Cell) * screen_columns);
        for (int col = 1; col <= screen_columns; ++col) {
            const Cell& cell = cells[start + col - 1];
            const Expected want = expected_cell(m, cell, frame.bright_backgrounds);
            VTermScreenCell vc;
            vterm_screen_get_cell(em.screen, VTermPos{row - setup.first_row, col - 1}, &vc);
            Expected got;
            // libvterm leaves chars[0] at 0 in an empty cell, which counts here as a blank.
            got.ch = vc.chars[0] == 0 ? U' ' : vc.chars[0];
            got.fg = colour_of(vc.fg, true);
            got.bg = colour_of(vc.bg, false);
            got.bold = vc.attrs.bold;
            got.blink = vc.attrs.blink;
            got.reverse = vc.attrs.reverse;
            got.underline = vc.attrs.underline != 0;
            // A blank shows no foreground: erasing may leave any there.
            const bool blank = want.ch == U' ';
            const bool same = got.ch == want.ch && got.bg == want.bg && got.blink == want.blink &&
                              got.reverse == want.reverse && got.underline == want.underline &&
                              (blank || (got.fg == want.fg && got.bold == want.bold));
            if (!same) {
                std::ostringstream s;
                s << "row " << row << " column " << col << " (cell " << int(cell.ch) << " attr 0x"
                  << std::hex << int(cell.attr) << std::dec << "): want " << describe(want)
                  << ", emulator shows " << describe(got);
                return s.str();
            }
        }
    }
    // The cursor is wanted only when it is visible and on a row the emulator has.
    const bool wanted = frame.cursor_visible && frame.cursor_row >= setup.first_row;
    // A terminal without civis cannot hide its cursor.
    const bool can_hide = has(m.d, Cap::civis);
    // A shown cursor that should be hidden is an error only if the description has civis. A hidden
    // cursor that should show is always an error.
    if (em.cursor_visible != wanted && (wanted || can_hide))
        return wanted ? "cursor hidden" : "cursor shown";
    if (wanted) {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(em.vt), &pos);
        if (pos.row != frame.cursor_row - setup.first_row || pos.col != frame.cursor_col - 1) {
            std::ostringstream s;
            s << "cursor at line " << pos.row << " column " << pos.col << ", want row "
              << int(frame.cursor_row) << " column " << int(frame.cursor_col);
            return s.str();
        }
    }
    // Only a full match records the bright-backgrounds setting and marks the cache valid.
    checked.bright_backgrounds = frame.bright_backgrounds;
    checked.valid = true;
    return "";
}

// The edits a byte stream asks for.
struct Editor {
    // The screen the writer must reproduce. frame.cells is pointed at it, and the frame also
    // carries the cursor, bright backgrounds and the scroll hint.
    Cell cells[screen_cells];
    Frame frame;
    // Held by reference, so the function passed to run_against_emulator must outlive the editor.
    const std::function<int()>& next_byte;
    bool ended = false;

    // Returns the next byte modulo the range; for example, take(16) of byte 200 gives 8. Once the
    // source returns a negative value, ended is set and every take gives 0, so the edit in
    // progress finishes with zeros.
    int take(int modulo) {
        const int b = next_byte();
        if (b < 0) {
            ended = true;
            return 0;
        }
        return b % modulo;
    }
    Cell& at(int row, int col) { return cells[(row - 1) * screen_columns + col - 1]; }

    // A hint that matches the edits: moves of one block in one direction add up.
    void note_move(int top, int bottom, int lines) {
        ScrollHint& h = frame.scroll;
        if (h.lines == 0) {
            h = ScrollHint{static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(bottom),
                           static_cast<std::int8_t>(lines)};
        } else if (h.top == top && h.bottom == bottom && (h.lines > 0) == (lines > 0)) {
            h.lines = static_cast<std::int8_t>(h.lines + lines);
        } else {
            h = ScrollHint{};
            moved_twice = true;
        }
    }
    // Also set when case 12 plants a random hint, so that move_rows leaves it alone. Reset after
    // each update.
    bool moved_twice = false;

    // The viewer's delete_line (lines 1) or insert_line (-1) on rows top..bottom.
    void move_rows(int top, int bottom, int lines, Attribute fill) {
        Cell* base = cells + (top - 1) * screen_columns;
        // The number of rows that shift by one. For example, top 2 and bottom 24 move 22 rows.
        const int count = bottom - top;
        // Positive lines shift rows up, losing row top and freeing row bottom. Otherwise rows
        // shift down and row top is freed.
        if (lines > 0) {
            std::memmove(base, base + screen_columns, sizeof(Cell) * screen_columns * count);
        } else {
            std::memmove(base + screen_columns, base, sizeof(Cell) * screen_columns * count);
        }
        const int fresh = lines > 0 ? bottom : top;
        for (int col = 1; col <= screen_columns; ++col)
            at(fresh, col) = Cell{' ', fill};
        // The new line's text, as the viewer paints it.
        const int length = take(60);
        const std::uint8_t first = static_cast<std::uint8_t>(take(256));
        for (int col = 1; col <= length; ++col)
            at(fresh, col) = Cell{static_cast<std::uint8_t>(first + col), fill};
        // Once a move has broken the hint, no further moves in this batch are noted.
        if (!moved_twice) note_move(top, bottom, lines);
    }
};

void fill_screen(Cell* cells) {
    // A text window, a title and a status row, as the viewer starts.
    for (int row = 1; row <= screen_rows; ++row) {
        // Rows 1 and screen_rows get attribute 0x70, the rest 0x1F. Every third row and all
        // columns past 60 are blanks, so rows end in spaces the way text does.
        const Attribute attr = row == 1 || row == screen_rows ? 0x70 : 0x1F;
        for (int col = 1; col <= screen_columns; ++col) {
            const char* text = "The quick brown fox jumps over the lazy dog. ";
            const int length = static_cast<int>(std::strlen(text));
            const std::uint8_t ch = row % 3 == 0 ? ' ' : text[(col + row) % length];
            cells[(row - 1) * screen_columns + col - 1] =
                Cell{col > 60 ? std::uint8_t(' ') : ch, attr};
        }
    }
}

}  // namespace

EmulatorResult run_against_emulator(const EmulatorRun& run, const std::function<int()>& next_byte,
                                    int max_frames) {
    EmulatorResult result;
    std::unique_ptr<TerminalDescription> own;
    // A description passed in is used as it is. Otherwise run.term is loaded into one owned here
    // for the run, and a load failure is returned as the result.
    if (run.loaded == nullptr) {
        own = std::make_unique<TerminalDescription>();
        const DescriptionStatus status = load_description(run.term, *own);
        if (status != DescriptionStatus::ok) {
            result.failure = std::string("cannot load ") + run.term + ": " + status_text(status);
            return result;
        }
    }
    const TerminalDescription* d = run.loaded != nullptr ? run.loaded : own.get();
    ScreenSetup setup;
    setup.kind = run.kind;
    setup.utf8 = run.utf8;
    setup.blink_is_bright = run.blink_is_bright;
    setup.lines = run.lines;
    // With fewer lines than the screen, the writer starts at row 2 and row 1 is left off the
    // emulator.
    setup.first_row = run.lines >= screen_rows ? 1 : 2;
    // The writer gets the asked kind, but the model expects the reduced one, so the writer's
    // output must match what kind_shown reduces to.
    auto model = std::unique_ptr<Model>(
        new Model{*d, kind_shown(*d, run.kind), run.utf8, run.blink_is_bright});
    fill_tables(*model);
    auto checked = std::make_unique<Checked>();

    auto em = std::make_unique<Emulator>(run.lines, run.utf8);
    auto state = std::make_unique<WriterState>();
    // Not value-initialised: the 64 KiB are written before they are read.
    auto out = std::unique_ptr<WriterOutput>(new WriterOutput);
    if (run.limit != 0) out->limit = run.limit;
    // The cells and frame start value-initialised. blank_start leaves every cell as code 0 with
    // attribute 0.
    auto ed = std::unique_ptr<Editor>(new Editor{{}, {}, next_byte});
    if (!run.blank_start) fill_screen(ed->cells);
    // The frame reads the editor's cells in place, so each update sees the edits without a copy.
    ed->frame.cells = ed->cells;

    // The enter strings go to the emulator first and are not counted in result.bytes.
    append_enter(*d, plan_modes(*d, false), *state, *out);
    em->feed(*out);
    out->length = 0;

    while (!ed->ended && result.frames < max_frames) {
        // Edits until the next update.
        bool update = false;
        while (!update && !ed->ended) {
            // Weighted as a viewer's updates are: mostly line moves, text
            // and digits; a new look of every cell (bit 7, Ctrl-L) is rare.
            switch (ed->take(16)) {
                case 0:
                case 1: {  // a run of text
                    // 1 + take(n) gives 1 to n. A run of text stops at the right edge instead of
                    // wrapping, and its characters count up from ch.
                    const int row = 1 + ed->take(screen_rows), col = 1 + ed->take(screen_columns);
                    const int length = 1 + ed->take(24);
                    const std::uint8_t ch = static_cast<std::uint8_t>(ed->take(256));
                    const Attribute attr = static_cast<Attribute>(ed->take(256));
                    for (int k = 0; k < length && col + k <= screen_columns; ++k)
                        ed->at(row, col + k) = Cell{static_cast<std::uint8_t>(ch + k), attr};
                    break;
                }
                case 2: {  // a panel: a box of blanks in one attribute
                    const int top = 1 + ed->take(screen_rows), left = 1 + ed->take(screen_columns);
                    const int height = 1 + ed->take(12), width = 1 + ed->take(50);
                    const Attribute attr = static_cast<Attribute>(ed->take(256));
                    for (int row = top; row < top + height && row <= screen_rows; ++row) {
                        for (int col = left; col < left + width && col <= screen_columns; ++col)
                            ed->at(row, col) = Cell{
                                // The box's top row and left column get 0xC4 and the rest blanks,
                                // all in one attribute and clipped at the screen's edges.
                                static_cast<std::uint8_t>(col == left || row == top ? 0xC4 : ' '),
                                attr};
                    }
                    break;
                }
                case 3:
                case 4:
                case 5:
                case 6:
                case 7:
                case 8: {  // a line moved in the text window
                    // top is 2 to 9 and bottom is 17 to 24, so the block always lies inside rows 2
                    // to 24 and spans at least 8 rows.
                    const int top = 2 + ed->take(8), bottom = 24 - ed->take(8);
                    ed->move_rows(top, bottom, ed->take(2) == 0 ? 1 : -1,
                                  static_cast<Attribute>(ed->take(3) == 0 ? ed->take(256) : 0x1F));
                    break;
                }
                case 9: {  // the status row's digits
                    // value is 0 to 999, shown as three digits in columns 70 to 72. For example,
                    // 427 gives '4', '2', '7'.
                    const int value = ed->take(1000);
                    for (int k = 0; k < 3; ++k)
                        ed->at(screen_rows, 70 + k) =
                            Cell{static_cast<std::uint8_t>('0' + (k == 0   ? value / 100
                                                                  : k == 1 ? value / 10 % 10
                                                                           : value % 10)),
                                 0x70};
                    break;
                }
                case 10:
                    ed->frame.cursor_visible = ed->take(2) == 0;
                    // The row may be 1 even when row 1 is off the emulator; compare then expects
                    // no cursor at all.
                    ed->frame.cursor_row = static_cast<std::uint8_t>(1 + ed->take(screen_rows));
                    ed->frame.cursor_col = static_cast<std::uint8_t>(1 + ed->take(screen_columns));
                    break;
                case 11:
                    switch (ed->take(8)) {
                        // Toggling this changes every look, so the next compare reads all rows.
                        case 0: ed->frame.bright_backgrounds = !ed->frame.bright_backgrounds; break;
                        // Ctrl-L's effect on the writer's state. The next update must still leave
                        // a matching screen.
                        case 1: invalidate(*state); break;  // Ctrl-L
                        default: break;
                    }
                    break;
                case 12: {  // a hint that need not match anything
                    const int top = 1 + ed->take(screen_rows);
                    // The bottom may run past the screen and lines range from -3 to 3, including
                    // 0, so the writer has to cope with a hint that matches nothing.
                    ed->frame.scroll = ScrollHint{static_cast<std::uint8_t>(top),
                                                  static_cast<std::uint8_t>(top + ed->take(25)),
                                                  static_cast<std::int8_t>(ed->take(7) - 3)};
                    ed->moved_twice = true;
                    break;
                }
                case 13: break;  // room for an edit to come
                default: update = true; break;
            }
        }
        // Reset per frame, so scrolled_frames counts frames in which libvterm moved a rectangle.
        em->moves = 0;
        // The update works on a copy. Its scroll hint is cleared after the first part so that
        // later parts do not scroll again.
        Frame frame = ed->frame;
        int parts = 0;
        // While compose_update reports the frame unfinished, each filled buffer is fed and
        // emptied. More than 1000 parts is taken as an update that never ends.
        while (!compose_update(*d, setup, frame, *state, *out)) {
            result.bytes += out->length;
            em->feed(*out);
            out->length = 0;
            frame.scroll = ScrollHint{};
            if (++parts > 1000) {
                result.failure = "an update never completes";
                return result;
            }
        }
        result.bytes += out->length;
        em->feed(*out);
        out->length = 0;
        ++result.frames;
        if (em->moves > 0) ++result.scrolled_frames;
        result.rows_checked = checked->rows_read;
        // The hint and move tracking start fresh for the next batch; the compare below uses the
        // copy, which keeps what was sent.
        ed->frame.scroll = ScrollHint{};
        ed->moved_twice = false;
        const std::string failure = compare(*model, *em, ed->cells, setup, frame, *checked);
        if (!failure.empty()) {
            std::ostringstream s;
            // The message names the terminal, kind, encoding, line count and frame number, so a
            // failing run can be found again.
            s << run.term << " kind " << int(run.kind) << (run.utf8 ? " UTF-8" : " 8-bit")
              << " lines " << run.lines << ", frame " << result.frames << ": " << failure;
            result.failure = s.str();
            return result;
        }
    }
    // The leave strings are fed but neither counted nor compared.
    append_leave(*d, plan_modes(*d, false), *state, *out);
    em->feed(*out);
    return result;
}

namespace {

// A fresh emulator fed the strings of one probe.
struct Probe {
    // Each probe uses a fresh emulator, so one capability's leftovers cannot disturb the next
    // check.
    Emulator em;
    explicit Probe(bool utf8 = true) : em(screen_rows, utf8) {}
    VTermState* state() { return vterm_obtain_state(em.vt); }
    void feed(const char* p, std::size_t n) { vterm_input_write(em.vt, p, n); }
    void feed(const TerminalDescription& d, Cap cap) {
        feed(capability(d, cap), capability_length(d, cap));
    }
    // Expanded with the numbers where it takes any.
    void feed(const TerminalDescription& d, Cap cap, int p1, int p2 = 0) {
        // Parameters are filled into a buffer of the description's largest string size, and only
        // the length expand returns is fed.
        char b[TerminalDescription::max_string];
        feed(b, expand(d, cap, p1, p2, b, sizeof b));
    }
    bool cursor_at(int line, int column) {
        VTermPos pos;
        vterm_state_get_cursorpos(state(), &pos);
        return pos.row == line && pos.col == column;
    }
    int pen(VTermAttr attr) {
        VTermValue v;
        vterm_state_get_penattr(state(), attr, &v);
        // libvterm keeps underline as a number (its styles), but the other attributes as booleans.
        return attr == VTERM_ATTR_UNDERLINE ? v.number : v.boolean;
    }
    int colour(bool foreground) {
        VTermValue v;
        vterm_state_get_penattr(state(), foreground ? VTERM_ATTR_FOREGROUND : VTERM_ATTR_BACKGROUND,
                                &v);
        return colour_of(v.color, foreground);
    }
    char32_t char_at(int line, int column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(em.screen, VTermPos{line, column}, &cell);
        // Returns 0 for an empty cell, unlike compare, which reads 0 as a blank.
        return cell.chars[0];
    }
};

// probed_attrs and attr_caps run in parallel: bit i in pen_is stands for probed_attrs[i], which
// attr_caps[i] turns on.
constexpr VTermAttr probed_attrs[] = {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                                      VTERM_ATTR_UNDERLINE};
constexpr Cap attr_caps[] = {Cap::bold, Cap::blink, Cap::rev, Cap::smul};

// The pen has the attributes of the set bits (in the order of attr_caps)
// and these colours (-1: the terminal's own).
bool pen_is(Probe& p, unsigned set, int fg, int bg) {
    for (int i = 0; i < 4; ++i) {
        // For example, set 0b0101 wants bold and reverse on, and blink and underline off.
        if ((p.pen(probed_attrs[i]) != 0) != ((set >> i) & 1)) return false;
    }
    return p.colour(true) == fg && p.colour(false) == bg;
}

// A control sequence introducer followed by a repeat (CSI Ps b).
bool has_repeat(const char* s, std::size_t n) {
    // For each ESC [, the scan skips parameter and intermediate bytes (0x20 to 0x3F) and asks
    // whether the final byte is 'b', as in ESC [ 5 b.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (s[i] != '\033' || s[i + 1] != '[') continue;
        std::size_t k = i + 2;
        while (k < n && s[k] >= 0x20 && s[k] <= 0x3F)
            ++k;
        if (k < n && s[k] == 'b') return true;
    }
    return false;
}

// Strings that move the cursor, scroll, erase or set the look: what the
// emulator must understand for its cells to be compared. The others (modes,
// the alternate screen, the cursor's visibility) may carry sequences for
// things libvterm has not got, such as a window's title or the cursor's shape.
bool draws(Cap cap) {
    // Sequences libvterm does not recognise are allowed only in the capabilities listed here. In
    // any other capability, emulation_gap gives up.
    switch (cap) {
        case Cap::smcup:
        case Cap::rmcup:
        case Cap::smkx:
        case Cap::rmkx:
        case Cap::enacs:
        case Cap::smam:
        case Cap::rmam:
        case Cap::civis:
        case Cap::cnorm:
        case Cap::Ss: return false;
        default: return true;
    }
}

}  // namespace

// Returns "" when libvterm reads every string as the model expects, or else the first reason it
// would not. The checks run in order: raw bytes, addressing, relative moves, scroll region, wrap,
// pen, cursor visibility, line set.
std::string emulation_gap(const TerminalDescription& d, bool utf8) {
    for (int i = 0; i < cap_count; ++i) {
        const Cap cap = static_cast<Cap>(i);
        // acsc is a table of pairs rather than a sequence, so it is not fed.
        if (cap == Cap::acsc || !has(d, cap)) continue;
        const char* s = capability(d, cap);
        const std::size_t n = capability_length(d, cap);
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[k]);
            // 8-bit C1 controls, the bytes 0x80 to 0x9F, are refused outright.
            if (b >= 0x80 && b < 0xA0) return std::string("8-bit controls in ") + cap_name(cap);
        }
        // libvterm repeats the last character for it, and loops forever when
        // there is none yet.
        if (has_repeat(s, n)) return std::string("CSI b in ") + cap_name(cap);
        Probe p;
        // Every string is expanded with 1 and 2, so parametered strings come out as complete
        // sequences.
        p.feed(d, cap, 1, 2);
        if (p.em.unrecognised > 0 && draws(cap))
            return std::string("libvterm does not know ") + cap_name(cap);
    }
    {
        Probe p;
        // cup takes the line and then the column, both 0-based as terminfo counts them, which
        // matches libvterm's positions.
        p.feed(d, Cap::cup, 4, 9);
        if (!p.cursor_at(4, 9)) return "cup(4, 9) goes elsewhere";
        // A second, larger pair catches expansions that get multi-digit numbers wrong.
        p.feed(d, Cap::cup, 24, 79);
        if (!p.cursor_at(24, 79)) return "cup(24, 79) goes elsewhere";
    }
    // Each move from line 4, column 9 (the numbers as terminfo counts them).
    const struct {
        Cap cap;
        int n, line, column;
    } moves[] = {
        {Cap::home, 0, 0, 0}, {Cap::cr, 0, 4, 0},   {Cap::cuf1, 0, 4, 10}, {Cap::cub1, 0, 4, 8},
        {Cap::cuu1, 0, 3, 9}, {Cap::cud1, 0, 5, 9}, {Cap::cuf, 3, 4, 12},  {Cap::cub, 3, 4, 6},
        {Cap::cuu, 3, 1, 9},  {Cap::cud, 3, 7, 9},  {Cap::hpa, 20, 4, 20}, {Cap::vpa, 7, 7, 9},
    };
    // Parameterless moves ignore n. For example, cuf with 3 from (4, 9) must land on (4, 12), and
    // cuu with 3 on (1, 9).
    for (const auto& m : moves) {
        if (!has(d, m.cap)) continue;
        Probe p;
        p.feed(d, Cap::cup, 4, 9);
        p.feed(d, m.cap, m.n);
        if (!p.cursor_at(m.line, m.column)) return std::string(cap_name(m.cap)) + " goes elsewhere";
    }
    if (has(d, Cap::csr)) {
        // Region 1..23 scrolled up at its bottom line: line 0 and 24 stay.
        Probe p;
        for (int line : {0, 2, 24}) {
            p.feed(d, Cap::cup, line, 0);
            p.feed("T", 1);
        }
        p.feed(d, Cap::csr, 1, 23);
        p.feed(d, Cap::cup, 23, 0);
        p.feed("\n", 1);
        if (p.char_at(0, 0) != U'T' || p.char_at(1, 0) != U'T' || p.char_at(2, 0) != 0 ||
            p.char_at(24, 0) != U'T')
            return "csr sets another region";
    }
    // Auto-wrap is accepted only with xenl, where writing the last column leaves the cursor there
    // until the next character.
    if (d.am && !d.xenl) return "wraps at once at the last column";
    if (has(d, Cap::sgr0)) {
        // Attributes add up, colours leave them be, sgr0 clears all.
        Probe p;
        p.feed(d, Cap::sgr0);
        if (!pen_is(p, 0, -1, -1)) return "sgr0 leaves attributes or colours set";
        unsigned set = 0;
        // Attributes are fed one at a time, each checked as added to those before. After bold and
        // rev, set is 0b0101.
        for (int i = 0; i < 4; ++i) {
            if (!has(d, attr_caps[i])) continue;
            p.feed(d, attr_caps[i]);
            set |= 1u << i;
            if (!pen_is(p, set, -1, -1))
                return std::string(cap_name(attr_caps[i])) + " does more than add its look";
        }
        if (d.colours >= 8 && has(d, Cap::setaf) && has(d, Cap::setab)) {
            // Eight pairs are tried, foreground n on background 7 - n (for example 3 on 4), each
            // with the attributes still set.
            for (int n = 0; n < 8; ++n) {
                p.feed(d, Cap::setaf, n);
                p.feed(d, Cap::setab, 7 - n);
                if (!pen_is(p, set, n, 7 - n)) return "setaf or setab does more than set a colour";
            }
        }
        p.feed(d, Cap::sgr0);
        if (!pen_is(p, 0, -1, -1)) return "sgr0 leaves attributes or colours set";
        // With bce, a clear in background 4 must leave cell (0, 0) in background 4.
        if (d.bce && has(d, Cap::setab) && has(d, Cap::clear)) {
            p.feed(d, Cap::setab, 4);
            p.feed(d, Cap::clear);
            VTermScreenCell cell;
            vterm_screen_get_cell(p.em.screen, VTermPos{0, 0}, &cell);
            if (colour_of(cell.bg, false) != 4)
                return "clear does not erase in the colour set (bce)";
        }
    }
    if (has(d, Cap::cnorm)) {
        Probe p;
        // The cursor is placed first, so a cnorm that moves it is caught. The hide check applies
        // only when civis exists.
        p.feed(d, Cap::cup, 4, 9);
        if (has(d, Cap::civis)) p.feed(d, Cap::civis);
        const bool hidden = !p.em.cursor_visible;
        p.feed(d, Cap::cnorm);
        if ((has(d, Cap::civis) && !hidden) || !p.em.cursor_visible || !p.cursor_at(4, 9))
            return "civis or cnorm does more than hide or show the cursor";
    }
    // Only checked in 8-bit mode, where the model uses acsc. The terminal's byte for 'q' inside
    // smacs must show as 0x2500, and a plain q after rmacs must show as q.
    if (!utf8 && has(d, Cap::smacs) && has(d, Cap::rmacs)) {
        // The line set the model expects: the DEC special graphics.
        const char* acsc = capability(d, Cap::acsc);
        for (std::size_t i = 0; i + 1 < capability_length(d, Cap::acsc); i += 2) {
            if (acsc[i] != 'q') continue;
            Probe p(false);
            if (has(d, Cap::enacs)) p.feed(d, Cap::enacs);
            p.feed(d, Cap::smacs);
            p.feed(acsc + i + 1, 1);
            p.feed(d, Cap::rmacs);
            p.feed("q", 1);
            if (p.char_at(0, 0) != 0x2500 || p.char_at(0, 1) != U'q')
                return "smacs selects another line set";
        }
    }
    return "";
}

namespace {

void put_text(Cell* cells, int row, int col, const char* text, Attribute attr) {
    // Stops at the string's end or the right edge, whichever comes first.
    for (; *text != '\0' && col <= screen_columns; ++text, ++col)
        cells[(row - 1) * screen_columns + col - 1] = Cell{static_cast<std::uint8_t>(*text), attr};
}

// Line n of a made-up document in rows 2..24: text, a box of line
// characters, a highlighted word and a blinking one.
void document_line(Cell* cells, int row, int n) {
    // Every row starts as blanks in 0x1F, so nothing from an earlier frame stays in it.
    for (int col = 1; col <= screen_columns; ++col)
        cells[(row - 1) * screen_columns + col - 1] = Cell{' ', 0x1F};
    char text[64];
    std::snprintf(text, sizeof text, "Line %d: the quick brown fox jumps over", n);
    put_text(cells, row, 2, text, 0x1F);
    // Every 7th, 11th and 5th line carries a word in a different look, with bit 7 set on the 11th,
    // so frames mix looks and blinks.
    if (n % 7 == 0) put_text(cells, row, 46, "lazy", 0x4E);
    if (n % 11 == 0) put_text(cells, row, 52, "dog", 0x8F);
    if (n % 5 == 0) put_text(cells, row, 58, "under", 0x09);
    // The shape rotates with n % 4 in columns 64 to 76: two corner pairs joined by 0xC4, or 0xB3
    // sides with blanks between.
    const std::uint8_t box = n % 4 == 0 ? 0xDA : n % 4 == 3 ? 0xC0 : 0xB3;
    Cell* line = cells + (row - 1) * screen_columns;
    line[63] = Cell{box, 0x1B};
    for (int col = 64; col < 75; ++col)
        line[col] = Cell{static_cast<std::uint8_t>(box == 0xB3 ? ' ' : 0xC4), 0x1B};
    line[75] = Cell{static_cast<std::uint8_t>(box == 0xDA   ? 0xBF
                                              : box == 0xC0 ? 0xD9
                                                            : 0xB3),
                    0x1B};
}

void status_row(Cell* cells, int line) {
    for (int col = 1; col <= screen_columns; ++col)
        cells[(screen_rows - 1) * screen_columns + col - 1] = Cell{' ', 0x70};
    char text[32];
    std::snprintf(text, sizeof text, "Esc: quit %4d", line);
    put_text(cells, screen_rows, 67, text, 0x70);
}

}  // namespace

// Plays four fixed frames as a viewer sends them: the first screen, one line scrolled with a hint,
// a page change, and a prompt with the cursor. Returns every byte sent, enter and leave included.
// With emulate, each frame is also checked in the emulator.
EverydayResult play_everyday_updates(const TerminalDescription& d, bool utf8, bool emulate) {
    EverydayResult result;
    ScreenSetup setup;
    setup.utf8 = utf8;
    // The kind is ScreenSetup's default, reduced by kind_shown, and blink is never bright here.
    auto model = std::unique_ptr<Model>(new Model{d, kind_shown(d, setup.kind), utf8, false});
    fill_tables(*model);
    auto checked = std::make_unique<Checked>();
    auto em = std::make_unique<Emulator>(screen_rows, utf8);
    auto state = std::make_unique<WriterState>();
    auto out = std::make_unique<WriterOutput>();
    auto cells = std::make_unique<Cell[]>(screen_cells);
    // Bytes are recorded even without emulate, so a caller can inspect exactly what a terminal
    // would receive.
    const auto send = [&] {
        result.bytes.append(out->bytes, out->length);
        if (emulate) em->feed(*out);
        out->length = 0;
    };
    const TerminalModes modes = plan_modes(d, false);
    append_enter(d, modes, *state, *out);
    send();

    Frame frame;
    frame.cells = cells.get();
    // Composes like run_against_emulator but gives up after about 100 parts. Only the first
    // mismatch is kept, and later frames still run.
    const auto update = [&](const char* what) {
        for (int parts = 0; !compose_update(d, setup, frame, *state, *out); ++parts) {
            send();
            frame.scroll = ScrollHint{};
            if (parts > 100) {
                result.mismatch = std::string(what) + ": the update never completes";
                return;
            }
        }
        send();
        const std::string failure =
            emulate ? compare(*model, *em, cells.get(), setup, frame, *checked) : "";
        if (result.mismatch.empty() && !failure.empty())
            result.mismatch = std::string(what) + ": " + failure;
        frame.scroll = ScrollHint{};
    };

    put_text(cells.get(), 1, 1, "The Manual of the Game", 0x70);
    // The title row keeps 0x70 out to the last column.
    for (int col = 23; col <= screen_columns; ++col)
        cells[col - 1] = Cell{' ', 0x70};
    for (int row = 2; row < screen_rows; ++row)
        document_line(cells.get(), row, row - 1);
    status_row(cells.get(), 23);
    update("first frame");

    std::memmove(&cells[screen_columns], &cells[2 * screen_columns],
                 sizeof(Cell) * screen_columns * (screen_rows - 3));
    document_line(cells.get(), screen_rows - 1, 24);
    status_row(cells.get(), 24);
    frame.scroll = ScrollHint{2, screen_rows - 1, 1};
    update("a line scrolled up");

    // Every text row changes and no hint is given, so the writer must redraw rather than scroll.
    for (int row = 2; row < screen_rows; ++row)
        document_line(cells.get(), row, row + 22);
    status_row(cells.get(), 46);
    update("a page down");

    status_row(cells.get(), 46);
    // The prompt overwrites columns 1 to 11 of the status row. The cursor then stands at column 7,
    // just after "Find: ".
    put_text(cells.get(), screen_rows, 1, "Find: quick", 0x70);
    frame.cursor_visible = true;
    frame.cursor_row = screen_rows;
    frame.cursor_col = 7;
    update("the Find prompt");

    // The leave strings are sent and recorded, but nothing is compared after them.
    append_leave(d, modes, *state, *out);
    send();
    return result;
}

}  // namespace pellix::test
