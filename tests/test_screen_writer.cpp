// The screen writer's exact bytes for the viewer's everyday updates, worked
// out by hand from the terminal's strings, and the terminal descriptions it
// works from. Descriptions are written here or loaded by name, never from TERM.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_colours.h"
#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_layout.h"
#include "console/terminal/terminal_modes.h"

namespace pellix::test {
namespace {

// What a name that no description has gives on this build's route.
#ifdef PELLIX_TERMINFO_BUILTIN
constexpr DescriptionStatus no_such_terminal = DescriptionStatus::not_built_in;
#else
constexpr DescriptionStatus no_such_terminal = DescriptionStatus::unknown_terminal;
#endif

struct CapValue {
    Cap cap;
    const char* value;
};

// The strings of xterm-256color that the writer uses.
constexpr CapValue xterm_caps[] = {
    {Cap::cup, "\033[%i%p1%d;%p2%dH"},
    {Cap::home, "\033[H"},
    {Cap::cr, "\r"},
    {Cap::cuf1, "\033[C"},
    {Cap::cub1, "\b"},
    {Cap::cuu1, "\033[A"},
    {Cap::cud1, "\n"},
    {Cap::cuf, "\033[%p1%dC"},
    {Cap::cub, "\033[%p1%dD"},
    {Cap::cuu, "\033[%p1%dA"},
    {Cap::cud, "\033[%p1%dB"},
    {Cap::hpa, "\033[%i%p1%dG"},
    {Cap::vpa, "\033[%i%p1%dd"},
    {Cap::csr, "\033[%i%p1%d;%p2%dr"},
    {Cap::ind, "\n"},
    {Cap::ri, "\033M"},
    {Cap::il1, "\033[L"},
    {Cap::dl1, "\033[M"},
    {Cap::el, "\033[K"},
    {Cap::ed, "\033[J"},
    {Cap::clear, "\033[H\033[2J"},
    {Cap::sgr0, "\033(B\033[m"},
    {Cap::bold, "\033[1m"},
    {Cap::blink, "\033[5m"},
    {Cap::rev, "\033[7m"},
    {Cap::smul, "\033[4m"},
    {Cap::setaf, "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
    {Cap::setab, "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
    {Cap::smacs, "\033(0"},
    {Cap::rmacs, "\033(B"},
    {Cap::acsc, "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {Cap::civis, "\033[?25l"},
    {Cap::cnorm, "\033[?12l\033[?25h"},
    {Cap::smcup, "\033[?1049h\033[22;0;0t"},
    {Cap::rmcup, "\033[?1049l\033[23;0;0t"},
    {Cap::smkx, "\033[?1h\033="},
    {Cap::rmkx, "\033[?1l\033>"},
    {Cap::Ss, "\033[%p1%d q"},
};

// The strings of linux that differ from xterm's, and those it lacks.
constexpr CapValue linux_changes[] = {
    {Cap::clear, "\033[H\033[J"},
    {Cap::sgr0, "\033[m\017"},
    {Cap::setaf, "\033[3%p1%dm"},
    {Cap::setab, "\033[4%p1%dm"},
    {Cap::smacs, "\016"},
    {Cap::rmacs, "\017"},
    {Cap::enacs, "\033)0"},
    {Cap::acsc, "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {Cap::civis, "\033[?25l\033[?1c"},
    {Cap::cnorm, "\033[?25h\033[?0c"},
    {Cap::smcup, ""},
    {Cap::rmcup, ""},
    {Cap::smkx, ""},
    {Cap::rmkx, ""},
    {Cap::Ss, ""},
};

TerminalDescription describe(int colours, bool bce, const CapValue* changes = nullptr,
                             std::size_t change_count = 0) {
    TerminalDescription d;
    for (const CapValue& v : xterm_caps)
        EXPECT_TRUE(set_capability(d, v.cap, v.value));
    for (std::size_t i = 0; i < change_count; ++i)
        EXPECT_TRUE(set_capability(d, changes[i].cap, changes[i].value));
    d.colours = colours;
    d.bce = bce;
    d.am = d.xenl = true;
    // xterm's: a Meta key, a mouse, its own control sequences.
    d.meta_key = d.mouse = d.xterm_like = true;
    std::strcpy(d.name, "xterm-256color");
    return d;
}

const TerminalDescription& xterm_like() {
    static const TerminalDescription d = describe(256, true);
    return d;
}
const TerminalDescription& xterm_without_bce() {
    static const TerminalDescription d = describe(256, false);
    return d;
}
const TerminalDescription& linux_like() {
    static const TerminalDescription d = [] {
        TerminalDescription l =
            describe(8, true, linux_changes, sizeof linux_changes / sizeof linux_changes[0]);
        l.meta_key = l.xterm_like = false;
        std::strcpy(l.name, "linux");
        return l;
    }();
    return d;
}

// Bytes with control characters spelt out, for failure messages.
std::string shown(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        if (b == 033) {
            s += "\\E";
        } else if (b < 0x20 || b == 0x7F) {
            char tmp[8];
            std::snprintf(tmp, sizeof tmp, "^%c", b ^ 0x40);
            s += tmp;
        } else {
            s += static_cast<char>(b);
        }
    }
    return s;
}

struct Screen {
    Cell cells[screen_cells];
    Cell& at(int row, int col) { return cells[(row - 1) * screen_columns + col - 1]; }
    void text(int row, int col, const char* t, Attribute attr) {
        for (int k = 0; t[k] != '\0'; ++k)
            at(row, col + k) = Cell{static_cast<std::uint8_t>(t[k]), attr};
    }
};

constexpr Attribute text_attr = 0x1F, status_attr = 0x70;

// The viewer showing document lines first..first+22 in rows 2-24 ("Line n"),
// a title, and "Line" and the line number on the status row.
void viewer_screen(Screen& s, int first, int status) {
    for (int row = 1; row <= screen_rows; ++row) {
        const Attribute attr = row == 1 || row == screen_rows ? status_attr : text_attr;
        for (int col = 1; col <= screen_columns; ++col)
            s.at(row, col) = Cell{' ', attr};
    }
    s.text(1, 1, "Title", status_attr);
    char line[24];
    for (int row = 2; row <= 24; ++row) {
        std::snprintf(line, sizeof line, "Line %d", first + row - 2);
        s.text(row, 1, line, text_attr);
    }
    std::snprintf(line, sizeof line, "Line %3d", status);
    s.text(screen_rows, 1, line, status_attr);
}

void panel(Screen& s) {
    constexpr Attribute attr = 0x30;
    const std::uint8_t top[] = {0xDA, 0xC4, 0xC4, 0xC4, 0xC4, 0xBF};
    const std::uint8_t middle[] = {0xB3, 'H', 'e', 'l', 'p', 0xB3};
    const std::uint8_t bottom[] = {0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xD9};
    for (int k = 0; k < 6; ++k) {
        s.at(5, 20 + k) = Cell{top[k], attr};
        s.at(6, 20 + k) = Cell{middle[k], attr};
        s.at(7, 20 + k) = Cell{bottom[k], attr};
    }
}

// The before and after screens of each case.
enum class Scene : std::uint8_t {
    first_page,   // lines 1-23, status 1
    second_line,  // lines 2-24, status 2
    second_page,  // lines 24-46, status 24
    found,        // first_page with "Line" highlighted on row 10
    found_mono,   // first_page, row 10 "Line" reversed, row 11 "Line" bright
    panel_open,   // first_page with a small help panel
    title_gone,   // second_line with another title (row 1 is not shown on 24 lines)
    blank,        // blanks in the text colour, a title and a status
};

void build(Scene scene, Screen& s) {
    switch (scene) {
        case Scene::first_page: viewer_screen(s, 1, 1); break;
        case Scene::second_line: viewer_screen(s, 2, 2); break;
        case Scene::second_page: viewer_screen(s, 24, 24); break;
        case Scene::found:
            viewer_screen(s, 1, 2);
            s.text(10, 1, "Line", 0x4E);
            break;
        case Scene::found_mono:
            viewer_screen(s, 1, 2);
            s.text(10, 1, "Line", 0x70);
            s.text(11, 1, "Line", 0x0F);
            break;
        case Scene::panel_open:
            viewer_screen(s, 1, 1);
            panel(s);
            break;
        case Scene::title_gone:
            viewer_screen(s, 2, 2);
            s.text(1, 1, "Other", status_attr);
            break;
        case Scene::blank:
            for (Cell& c : s.cells)
                c = Cell{' ', text_attr};
            for (int col = 1; col <= screen_columns; ++col) {
                s.at(1, col) = Cell{' ', status_attr};
                s.at(screen_rows, col) = Cell{' ', status_attr};
            }
            s.text(1, 1, "Title", status_attr);
            s.text(screen_rows, 1, "Status", status_attr);
            break;
    }
}

// What the terminal shows before the update: the cells, the pen of one
// attribute, the cursor (line, column from 0), the scroll region's lines.
struct Before {
    Scene scene;
    Attribute pen;
    int line, column;
    int region_top, region_bottom;
};

WriterState showing(const TerminalDescription& d, const ScreenSetup& setup, const Before& b) {
    WriterState st;
    Screen s;
    build(b.scene, s);
    std::memcpy(st.shown, s.cells, sizeof s.cells);
    for (bool& k : st.row_known)
        k = true;
    st.valid = true;
    st.setup = setup;
    const AdapterKind kind = setup.kind == 3 && d.colours < 16 ? 2 : setup.kind;
    st.pen = terminal_look(b.pen, kind, false, setup.blink_is_bright);
    st.pen_known = true;
    st.line_set = 0;
    st.cursor_line = b.line;
    st.cursor_column = b.column;
    st.cursor_shown = 0;
    st.region_top = b.region_top;
    st.region_bottom = b.region_bottom;
    return st;
}

struct WriterCase {
    const char* name;
    const TerminalDescription& (*terminal)();
    ScreenSetup setup;
    Before before;
    Scene after;
    ScrollHint hint;
    const char* expected;
};

constexpr ScreenSetup xterm_setup{3, false, true, 1, 25, 80};
constexpr ScreenSetup short_setup{3, false, true, 2, 24, 80};
constexpr ScreenSetup kind2_setup{2, false, true, 1, 25, 80};
constexpr ScreenSetup kind1_setup{1, false, true, 1, 25, 80};
constexpr ScreenSetup linux_setup{2, true, true, 1, 25, 80};
constexpr ScreenSetup linux_8bit{2, true, false, 1, 25, 80};

// The status row was drawn last: its pen, the cursor after "Line   1".
constexpr Before after_repaint{Scene::first_page, status_attr, 24, 8, 0, 24};

std::string update_bytes(const TerminalDescription& d, const ScreenSetup& setup,
                         const Before& before, Scene after, ScrollHint hint) {
    auto st = std::make_unique<WriterState>(showing(d, setup, before));
    auto next = std::make_unique<Screen>();
    build(after, *next);
    Frame frame;
    frame.cells = next->cells;
    frame.scroll = hint;
    auto out = std::make_unique<WriterOutput>();
    EXPECT_TRUE(compose_update(d, setup, frame, *st, *out));
    // The state now holds the new screen: a second update sends nothing.
    const std::size_t length = out->length;
    frame.scroll = ScrollHint{};
    EXPECT_TRUE(compose_update(d, setup, frame, *st, *out));
    EXPECT_EQ(out->length, length) << "an update with nothing new sent bytes";
    return std::string(out->bytes, length);
}

TEST(ScreenWriter, EverydayUpdatesSendTheseBytes) {
    const WriterCase cases[] = {
        // Down: one scroll inside rows 2-24 (the region set first), the new
        // row 24 with its blank tail erased, then the one status digit.
        {"down",
         xterm_like,
         xterm_setup,
         after_repaint,
         Scene::second_line,
         {2, 24, 1},
         "\033[2;24r\033[24;1H\n\033[97;44mLine 24\033[K\033[25d\033[30;47m2"},
        // Up with the region kept: reverse index on row 2.
        {"up",
         xterm_like,
         xterm_setup,
         {Scene::second_line, status_attr, 24, 8, 1, 23},
         Scene::first_page,
         {2, 24, -1},
         "\r\033[2d\033M\033[97;44mLine 1\033[K\033[25;8H\033[30;47m1"},
        // PgDn: every row's number changes in columns 6-7 (in "Line 2" to
        // "Line 25" only column 7); each next row is backspaces and a line
        // feed away.
        {"page down",
         xterm_like,
         xterm_setup,
         {Scene::first_page, status_attr, 24, 8, 1, 23},
         Scene::second_page,
         {},
         "\033[2;6H\033[97;44m24"
         "\b\n5\b\b\n26\b\b\n27\b\b\n28\b\b\n29\b\b\n30\b\b\n31\b\b\n32"
         "\b\b\n33\b\b\n34\b\b\n35\b\b\n36\b\b\n37\b\b\n38\b\b\n39\b\b\n40"
         "\b\b\n41\b\b\n42\b\b\n43\b\b\n44\b\b\n45\b\b\n46"
         "\b\033[25d\033[30;47m24"},
        // Find: four cells change colour, the status digit follows.
        {"find",
         xterm_like,
         xterm_setup,
         after_repaint,
         Scene::found,
         {},
         "\r\033[10d\033[93;41mLine\033[25;8H\033[30;47m2"},
        {"panel opens",
         xterm_like,
         xterm_setup,
         after_repaint,
         Scene::panel_open,
         {},
         "\033[5;20H\033[46m┌────┐\033[6D\n│Help│\033[6D\n└────┘"},
        // Closing it erases each row's tail, the rest of the row being blank.
        {"panel closes",
         xterm_like,
         xterm_setup,
         {Scene::panel_open, status_attr, 24, 8, 0, 24},
         Scene::first_page,
         {},
         "\033[5;20H\033[97;44m\033[K\n\033[K\n\033[K"},
        // Without bce an erase would leave the terminal's own background.
        {"panel closes without bce",
         xterm_without_bce,
         xterm_setup,
         {Scene::panel_open, status_attr, 24, 8, 0, 24},
         Scene::first_page,
         {},
         "\033[5;20H\033[97;44m      \033[6D\n      \033[6D\n      "},
        // 24 lines: rows 2-25 on lines 1-24, row 1 never drawn.
        {"down on 24 lines",
         xterm_like,
         short_setup,
         {Scene::first_page, status_attr, 23, 8, 0, 23},
         Scene::title_gone,
         {2, 24, 1},
         "\033[1;23r\033[23;1H\n\033[97;44mLine 24\033[K\033[24d\033[30;47m2"},
        // Eight colours: bright yellow is bold yellow; back to the status
        // colours needs a reset.
        {"find, kind 2",
         xterm_like,
         kind2_setup,
         after_repaint,
         Scene::found,
         {},
         "\r\033[10d\033[1;33;41mLine\033[25;8H\033(B\033[0;30;47m2"},
        // Monochrome: the highlight is reverse, which the pen already is.
        {"find, kind 1",
         xterm_like,
         kind1_setup,
         after_repaint,
         Scene::found_mono,
         {},
         "\r\033[10dLine\r\n\033(B\033[0;1mLine\033[25;8H\033(B\033[0;7m2"},
        // The Linux console: bold for the bright white, a reset that ends in SI.
        {"down, linux",
         linux_like,
         linux_setup,
         after_repaint,
         Scene::second_line,
         {2, 24, 1},
         "\033[2;24r\033[24;1H\n\033[1;37;44mLine 24\033[K\033[25d\033[m\017\033[30;47m2"},
        // Outside UTF-8 the box is drawn in the line-drawing set (SO, SI).
        {"panel opens, linux 8-bit",
         linux_like,
         linux_8bit,
         after_repaint,
         Scene::panel_open,
         {},
         "\033[5;20H\033[46m\016lqqqqk\033[6D\nx\017Help\016x\033[6D\nmqqqqj"},
        // A first frame: region and attributes reset, the screen cleared in
        // the text colour, so only the title and the status are written.
        {"first frame",
         xterm_like,
         xterm_setup,
         {Scene::blank, status_attr, -1, -1, -1, -1},
         Scene::blank,
         {},
         "\033[1;25r\033(B\033[0;97;44m\033[H\033[2J\033[?25l\033[30;47mTitle\033[K"
         "\r\033[25dStatus\033[K"},
    };
    for (const WriterCase& c : cases) {
        Before before = c.before;
        const bool first = c.after == Scene::blank;
        auto st = std::make_unique<WriterState>(showing(c.terminal(), c.setup, before));
        if (first) invalidate(*st);
        std::string bytes;
        if (first) {
            auto next = std::make_unique<Screen>();
            build(c.after, *next);
            Frame frame;
            frame.cells = next->cells;
            auto out = std::make_unique<WriterOutput>();
            EXPECT_TRUE(compose_update(c.terminal(), c.setup, frame, *st, *out));
            bytes.assign(out->bytes, out->length);
        } else {
            bytes = update_bytes(c.terminal(), c.setup, before, c.after, c.hint);
        }
        EXPECT_EQ(shown(bytes), shown(c.expected)) << c.name;
    }
}

// Monochrome reverse blanks cannot be erased: the erase would not reverse
// them. Here the title and the status rows are written out in full.
TEST(ScreenWriter, ReverseBlanksAreWrittenNotErased) {
    const TerminalDescription& d = xterm_like();
    auto st = std::make_unique<WriterState>();
    auto next = std::make_unique<Screen>();
    build(Scene::blank, *next);
    Frame frame;
    frame.cells = next->cells;
    auto out = std::make_unique<WriterOutput>();
    ASSERT_TRUE(compose_update(d, kind1_setup, frame, *st, *out));
    const std::string expected =
        "\033[1;25r\033(B\033[0;1m\033[H\033[2J\033[?25l\033(B\033[0;7mTitle" +
        std::string(75, ' ') + "\r\033[25dStatus" + std::string(74, ' ');
    EXPECT_EQ(shown(std::string(out->bytes, out->length)), shown(expected));
}

// What the terminal answered for 1036, 1039 and 1007, in that order.
struct Found {
    ModeFound meta, alt, wheel;
};
constexpr Found not_answered{ModeFound::unknown, ModeFound::unknown, ModeFound::unknown};

TEST(ScreenWriter, EnterAndLeaveInReverseOrder) {
    struct Case {
        const char* name;
        const TerminalDescription& (*terminal)();
        bool under_tmux;
        Found found;
        bool region_changed;
        const char* enter;
        const char* leave;
    } const cases[] = {
        // Before any answer no mode is touched.
        {"xterm", xterm_like, false, not_answered, true,
         "\033[?1049h\033[22;0;0t\033[?1h\033=\033[3 q",
         "\033[1;25r\033(B\033[m\033[?12l\033[?25h\033[0 q"
         "\033[?1l\033>\033[?1049l\033[23;0;0t"},
        // Only the modes found off are switched, on and back off; one found
        // on, or one the terminal does not know, is left as it is.
        {"xterm, answered",
         xterm_like,
         false,
         {ModeFound::off, ModeFound::on, ModeFound::off},
         false,
         "\033[?1049h\033[22;0;0t\033[?1h\033=\033[?1036h\033[?1007h\033[3 q",
         "\033(B\033[m\033[?12l\033[?25h\033[0 q\033[?1007l\033[?1036l"
         "\033[?1l\033>\033[?1049l\033[23;0;0t"},
        {"xterm, none off",
         xterm_like,
         false,
         {ModeFound::fixed, ModeFound::on, ModeFound::fixed},
         false,
         "\033[?1049h\033[22;0;0t\033[?1h\033=\033[3 q",
         "\033(B\033[m\033[?12l\033[?25h\033[0 q\033[?1l\033>\033[?1049l\033[23;0;0t"},
        // No alternate screen: the picture stays and the shell goes on below.
        {"linux", linux_like, false, not_answered, false, "\033)0",
         "\033[m\017\033[?25h\033[?0c\033[25;1H"},
        // tmux passes a cursor shape on to its own terminal.
        {"linux in tmux", linux_like, true, not_answered, false, "\033)0\033[3 q",
         "\033[m\017\033[?25h\033[?0c\033[0 q\033[25;1H"},
    };
    for (const Case& c : cases) {
        const TerminalDescription& d = c.terminal();
        TerminalModes modes = plan_modes(d, c.under_tmux);
        const ModeFound found[] = {c.found.meta, c.found.alt, c.found.wheel};
        for (int i = 0; i < modes.count; ++i)
            modes.modes[i].found = found[i];
        auto st = std::make_unique<WriterState>();
        auto out = std::make_unique<WriterOutput>();
        ASSERT_TRUE(append_enter(d, modes, *st, *out));
        EXPECT_EQ(shown(std::string(out->bytes, out->length)), shown(c.enter)) << c.name;
        st->setup = xterm_setup;
        st->region_changed = c.region_changed;
        st->region_lines = 25;
        out->length = 0;
        ASSERT_TRUE(append_leave(d, modes, *st, *out));
        EXPECT_EQ(shown(std::string(out->bytes, out->length)), shown(c.leave)) << c.name;
        EXPECT_FALSE(st->valid) << c.name;
    }
}

std::string bytes_of(const ModeBytes& b) {
    return std::string(b.bytes, b.length);
}

TEST(TerminalModes, EachTerminalIsAskedOnlyAboutModesItTakes) {
    struct Case {
        const char* term;
        bool under_tmux;
        const char* queries;  // what the first frame asks; empty: nothing
        bool shape_cursor;
    } const cases[] = {
        {"xterm-256color", false, "\033[?1036$p\033[?1039$p\033[?1007$p\033[c", true},
        // An xterm by its name, though its description lacks XT.
        {"xterm-color", false, "\033[?1036$p\033[?1039$p\033[?1007$p\033[c", false},
        // Terminals outside xterm's kind are sent nothing of it.
        {"linux", false, "", false},
        {"vt100", false, "", false},
        {"ansi", false, "", false},
        {"rxvt-unicode-256color", false, "", false},
        // tmux answers none of it and passes none of it on; it does pass the cursor shape.
        {"tmux-256color", true, "", true},
        {"screen-256color", true, "", true},
        {"xterm-256color", true, "", true},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<TerminalDescription>();
        ASSERT_EQ(load_description(c.term, *d), DescriptionStatus::ok) << c.term;
        TerminalModes modes = plan_modes(*d, c.under_tmux);
        EXPECT_EQ(shown(bytes_of(mode_queries(modes))), shown(c.queries)) << c.term;
        EXPECT_EQ(modes.awaiting, c.queries[0] != '\0') << c.term;
        EXPECT_EQ(modes.shape_cursor, c.shape_cursor) << c.term;
    }
    // Without a Meta key the Alt modes do not matter; without a mouse or an
    // alternate screen the wheel's does not (a VTE-like and a bare xterm-like).
    TerminalDescription vte_like = xterm_like();
    vte_like.meta_key = false;
    std::strcpy(vte_like.name, "vte-256color");
    TerminalModes modes = plan_modes(vte_like, false);
    EXPECT_EQ(shown(bytes_of(mode_queries(modes))), shown("\033[?1007$p\033[c"));
    vte_like.mouse = false;
    modes = plan_modes(vte_like, false);
    EXPECT_EQ(bytes_of(mode_queries(modes)), "");
    EXPECT_FALSE(modes.awaiting);
}

TEST(TerminalModes, AnswersDecideWhatIsSwitched) {
    using Kind = TerminalReply::Kind;
    const TerminalReply closing{Kind::attributes, 0, 0};
    struct Case {
        const char* name;
        std::vector<TerminalReply> replies;
        const char* sent;  // what the answers switch at once
        Found found;
        bool awaiting;  // after the replies
    } const cases[] = {
        {"all off",
         {{Kind::mode, 1036, 2}, {Kind::mode, 1039, 2}, {Kind::mode, 1007, 2}, closing},
         "\033[?1036h\033[?1039h\033[?1007h",
         {ModeFound::off, ModeFound::off, ModeFound::off},
         false},
        {"all on",
         {{Kind::mode, 1036, 1}, {Kind::mode, 1039, 1}, {Kind::mode, 1007, 1}, closing},
         "",
         {ModeFound::on, ModeFound::on, ModeFound::on},
         false},
        {"unknown and fixed states",
         {{Kind::mode, 1036, 0}, {Kind::mode, 1039, 3}, {Kind::mode, 1007, 4}, closing},
         "",
         {ModeFound::fixed, ModeFound::fixed, ModeFound::fixed},
         false},
        // tmux: the closing answer alone.
        {"no mode answered", {closing}, "", not_answered, false},
        {"none of it answered yet",
         {{Kind::mode, 1007, 2}},
         "\033[?1007h",
         {ModeFound::unknown, ModeFound::unknown, ModeFound::off},
         true},
        {"a mode not asked about",
         {{Kind::mode, 25, 2}, {Kind::mode, 1049, 2}},
         "",
         not_answered,
         true},
        {"the first answer counts",
         {{Kind::mode, 1007, 1}, {Kind::mode, 1007, 2}},
         "",
         {ModeFound::unknown, ModeFound::unknown, ModeFound::on},
         true},
        {"after the closing answer nothing counts",
         {closing, {Kind::mode, 1036, 2}},
         "",
         not_answered,
         false},
    };
    for (const Case& c : cases) {
        TerminalModes modes = plan_modes(xterm_like(), false);
        mode_queries(modes);
        std::string sent;
        for (const TerminalReply& r : c.replies)
            sent += bytes_of(note_reply(modes, r));
        EXPECT_EQ(shown(sent), shown(c.sent)) << c.name;
        ASSERT_EQ(modes.count, 3) << c.name;
        EXPECT_EQ(modes.modes[0].found, c.found.meta) << c.name;
        EXPECT_EQ(modes.modes[1].found, c.found.alt) << c.name;
        EXPECT_EQ(modes.modes[2].found, c.found.wheel) << c.name;
        EXPECT_EQ(modes.awaiting, c.awaiting) << c.name;
    }
    // Unasked, an answer (or a typed look-alike) changes nothing.
    TerminalModes unasked = plan_modes(xterm_like(), false);
    EXPECT_EQ(bytes_of(note_reply(unasked, {Kind::mode, 1007, 2})), "");
    EXPECT_EQ(unasked.modes[2].found, ModeFound::unknown);
}

TEST(TerminalModes, BlinkIsABrightBackgroundOnlyOnTheConsole) {
    EXPECT_TRUE(blink_is_bright(linux_like()));
    EXPECT_FALSE(blink_is_bright(xterm_like()));
    TerminalDescription d = linux_like();
    std::strcpy(d.name, "linux-16color");
    EXPECT_TRUE(blink_is_bright(d));
    std::strcpy(d.name, "linuxish");
    EXPECT_FALSE(blink_is_bright(d));
}

TEST(ScreenWriter, RegionResetOnlyWhenOurRegionIsSet) {
    const TerminalDescription& d = xterm_like();
    auto st = std::make_unique<WriterState>(showing(d, xterm_setup, after_repaint));
    auto next = std::make_unique<Screen>();
    build(Scene::second_line, *next);
    Frame frame;
    frame.cells = next->cells;
    frame.scroll = ScrollHint{2, 24, 1};
    auto out = std::make_unique<WriterOutput>();
    ASSERT_TRUE(compose_update(d, xterm_setup, frame, *st, *out));
    out->length = 0;
    ASSERT_TRUE(append_region_reset(d, *st, *out));
    EXPECT_EQ(shown(std::string(out->bytes, out->length)), shown("\033[1;25r"));
    out->length = 0;
    ASSERT_TRUE(append_region_reset(d, *st, *out));
    EXPECT_EQ(out->length, 0u);
    // After the reset the next line move sets the region again.
    build(Scene::first_page, *next);
    frame.scroll = ScrollHint{2, 24, -1};
    ASSERT_TRUE(compose_update(d, xterm_setup, frame, *st, *out));
    EXPECT_EQ(std::string(out->bytes, out->length).rfind("\033[2;24r", 0), 0u);
}

TEST(TerminalLook, EachKindReadsTheAttributeByItsOwnRules) {
    struct Case {
        std::uint8_t attr;
        AdapterKind kind;
        bool bright_backgrounds, blink_is_bright;
        TerminalLook look;
    } const cases[] = {
        // Sixteen colours: PC blue is ANSI 4, PC bright yellow ANSI 11.
        {0x1F, 3, false, false, {15, 4}},
        {0x4E, 3, false, false, {11, 1}},
        {0x9F, 3, true, false, {15, 12}},
        {0x9F, 3, false, false, {15, 4, false, true}},
        // Eight: bright is bold; a bright background only as blink on the console.
        {0x9E, 2, true, false, {3, 4, true}},
        {0x9E, 2, true, true, {3, 4, true, true}},
        {0x07, 2, false, false, {7, 0}},
        // Monochrome.
        {0x70, 1, false, false, {-1, -1, false, false, true}},
        {0x01, 1, false, false, {-1, -1, false, false, false, true}},
        {0x0F, 1, false, false, {-1, -1, true}},
        {0x00, 1, false, false, {-1, -1, false, false, false, false, true}},
        {0x88, 1, false, false, {-1, -1, true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        const TerminalLook got =
            terminal_look(c.attr, c.kind, c.bright_backgrounds, c.blink_is_bright);
        EXPECT_EQ(got, c.look) << "attr " << int(c.attr) << " kind " << int(c.kind);
    }
}

TEST(TerminalDescription, LoadsTerminalsByName) {
    struct Case {
        const char* name;
        DescriptionStatus status;
        int colours;
        bool alternate_screen, cursor_style, line_set_enable;
    } const cases[] = {
        {"xterm-256color", DescriptionStatus::ok, 256, true, true, false},
        {"linux", DescriptionStatus::ok, 8, false, false, true},
        {"dumb", DescriptionStatus::no_cursor_address, 0, false, false, false},
        {"pellix-no-such-terminal", no_such_terminal, 0, false, false, false},
        {"", DescriptionStatus::no_term, 0, false, false, false},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<TerminalDescription>();
        EXPECT_EQ(load_description(c.name, *d), c.status) << c.name;
        if (c.status != DescriptionStatus::ok) continue;
        EXPECT_EQ(d->colours, c.colours) << c.name;
        EXPECT_TRUE(d->bce && d->am && d->xenl) << c.name;
        for (Cap cap : {Cap::cup, Cap::csr, Cap::ind, Cap::ri, Cap::el, Cap::sgr0, Cap::setaf})
            EXPECT_TRUE(has(*d, cap)) << c.name << " " << cap_name(cap);
        EXPECT_EQ(has(*d, Cap::smcup), c.alternate_screen) << c.name;
        EXPECT_EQ(has(*d, Cap::Ss), c.cursor_style) << c.name;
        EXPECT_EQ(has(*d, Cap::enacs), c.line_set_enable) << c.name;
        EXPECT_STREQ(capability(*d, Cap::csr), "\033[%i%p1%d;%p2%dr") << c.name;
    }
}

TEST(TerminalDescription, TermIsReadOnlyWithoutAName) {
    const char* saved = std::getenv("TERM");
    const std::string old = saved != nullptr ? saved : "";
    auto d = std::make_unique<TerminalDescription>();
    setenv("TERM", "linux", 1);
    EXPECT_EQ(load_description(nullptr, *d), DescriptionStatus::ok);
    EXPECT_STREQ(d->name, "linux");
    EXPECT_EQ(load_description("xterm-256color", *d), DescriptionStatus::ok);
    EXPECT_STREQ(d->name, "xterm-256color");
    unsetenv("TERM");
    EXPECT_EQ(load_description(nullptr, *d), DescriptionStatus::no_term);
    EXPECT_STREQ(status_text(DescriptionStatus::no_term), "TERM is not set");
    if (saved != nullptr) setenv("TERM", old.c_str(), 1);
}

TEST(TerminalDescription, ExpandsParametersIntoTheCallersBuffer) {
    const TerminalDescription& d = xterm_like();
    struct Case {
        Cap cap;
        int p1, p2;
        const char* expected;
    } const cases[] = {
        {Cap::cup, 4, 9, "\033[5;10H"},
        {Cap::csr, 1, 23, "\033[2;24r"},
        {Cap::setaf, 3, 0, "\033[33m"},
        {Cap::setaf, 9, 0, "\033[91m"},
        {Cap::setab, 200, 0, "\033[48;5;200m"},
        {Cap::Ss, 3, 0, "\033[3 q"},
        {Cap::enacs, 0, 0, ""},  // absent
    };
    for (const Case& c : cases) {
        char out[64];
        const std::size_t n = expand(d, c.cap, c.p1, c.p2, out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.expected) << cap_name(c.cap);
    }
    char small[4];
    EXPECT_EQ(expand(d, Cap::cup, 4, 9, small, sizeof small), 0u);
}

TEST(TerminalDescription, DelaysAreDroppedFromEveryString) {
    struct Case {
        Cap cap;
        const char* value;
        const char* kept;
    } const cases[] = {
        {Cap::sgr0, "\033[m\017$<2>", "\033[m\017"},  // vt100
        {Cap::clear, "\033[H\033[J$<50>", "\033[H\033[J"},
        {Cap::el, "\033[K$<3/>", "\033[K"},
        {Cap::smkx, "$<5*/>\033=", "\033="},
        {Cap::ed, "a$<.5>b$<1.25*>c", "abc"},
        {Cap::cup, "\033[%i%p1%d;%p2%dH$<5>", "\033[%i%p1%d;%p2%dH"},
        {Cap::csr, "$<2>\033[%i%p1%d;%p2%dr$<2>", "\033[%i%p1%d;%p2%dr"},
        // Not delays: as they are, as the database means them.
        {Cap::rmkx, "a$<>b$<x>c$<5", "a$<>b$<x>c$<5"},
        {Cap::acsc, "``$<2>", "``$<2>"},  // pairs of characters, not a string to send
        {Cap::home, "$<1>", ""},          // only a delay: absent
    };
    auto d = std::make_unique<TerminalDescription>();
    for (const Case& c : cases) {
        ASSERT_TRUE(set_capability(*d, c.cap, c.value)) << cap_name(c.cap);
        EXPECT_STREQ(capability(*d, c.cap), c.kept) << cap_name(c.cap);
        EXPECT_EQ(capability_length(*d, c.cap), std::strlen(c.kept)) << cap_name(c.cap);
    }
    char out[64];
    EXPECT_EQ(std::string(out, expand(*d, Cap::cup, 4, 9, out, sizeof out)), "\033[5;10H");
    // A string within the limit once its delays are gone is kept.
    const std::string longest(TerminalDescription::max_string, 'x');
    EXPECT_TRUE(set_capability(*d, Cap::el, (longest + "$<100>").c_str()));
    EXPECT_EQ(capability(*d, Cap::el), longest);
}

TEST(TerminalDescription, ThePoolNeverOverflows) {
    auto d = std::make_unique<TerminalDescription>();
    const std::string longest(TerminalDescription::max_string, 'x');
    EXPECT_FALSE(set_capability(*d, Cap::cup, (longest + "x").c_str()));
    EXPECT_FALSE(has(*d, Cap::cup));
    int stored = 0;
    while (set_capability(*d, static_cast<Cap>(stored % cap_count), longest.c_str()))
        ++stored;
    EXPECT_EQ(stored, static_cast<int>((TerminalDescription::text_capacity - 1) /
                                       (TerminalDescription::max_string + 1)));
    EXPECT_LE(d->text_used, TerminalDescription::text_capacity);
    // A refused string leaves its capability absent, not half there.
    EXPECT_FALSE(has(*d, static_cast<Cap>(stored % cap_count)));
    EXPECT_TRUE(set_capability(*d, Cap::el, ""));
    EXPECT_FALSE(has(*d, Cap::el));
}

TEST(TerminalLayout, WindowSizesPlaceTheScreen) {
    struct Case {
        int lines, columns;
        bool fits;
        int first_row, setup_lines, setup_columns;
    };
    // Larger windows keep the screen in the top left corner; 24 rows leave
    // the title row out; 0 is a size the terminal did not tell.
    const Case cases[] = {
        {25, 80, true, 1, 25, 80},   {60, 200, true, 1, 60, 200}, {24, 80, true, 2, 24, 80},
        {24, 132, true, 2, 24, 132}, {23, 80, false, 2, 23, 80},  {25, 79, false, 1, 25, 79},
        {0, 0, true, 1, 25, 80},     {0, 120, true, 1, 25, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " x " << c.columns);
        ScreenSetup setup;
        setup.kind = 2;  // kept: only the size fields belong to the layout
        EXPECT_EQ(place_screen(c.lines, c.columns, setup), c.fits);
        EXPECT_EQ(setup.first_row, c.first_row);
        EXPECT_EQ(setup.lines, c.setup_lines);
        EXPECT_EQ(setup.columns, c.setup_columns);
        EXPECT_EQ(setup.kind, 2);
    }
}

TEST(TerminalLayout, NoticeNamesTheSizeAndFitsItsBuffer) {
    ScreenSetup setup;
    ASSERT_FALSE(place_screen(20, 70, setup));
    char text[128];
    const std::size_t n = small_window_notice(setup, text, sizeof text);
    EXPECT_EQ(std::string(text, n),
              "Please make the window at least 80 columns by 24 rows.\r\nThis window is 70 x 20.");
    char small[16];
    EXPECT_EQ(small_window_notice(setup, small, sizeof small), sizeof small - 1);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

}  // namespace
}  // namespace pellix::test
