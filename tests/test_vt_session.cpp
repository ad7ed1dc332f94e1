// The VT session without a terminal: bytes and times in, key codes out;
// frames, the notice and the enter, leave and resume sequences out. And the
// policy the environment's values decide.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/terminal/terminal_description.h"
#include "console/terminal/terminal_policy.h"
#include "console/terminal/vt_session.h"

namespace pellix::test {
namespace {

const TerminalDescription& xterm() {
    static const TerminalDescription d = [] {
        TerminalDescription loaded;
        EXPECT_EQ(load_description("xterm-256color", loaded), DescriptionStatus::ok);
        return loaded;
    }();
    return d;
}

// A session on xterm-256color in an 80x25 window, as the environment gives it.
std::unique_ptr<VtSession> session(const EnvironmentValues& env = {}) {
    auto s = std::make_unique<VtSession>();
    vt_init(*s, xterm(), decide_policy(xterm(), env));
    vt_place(*s, 25, 80);
    return s;
}

std::string take(WriterOutput& out) {
    std::string bytes(out.bytes, out.length);
    out.length = 0;
    return bytes;
}

std::vector<int> codes(VtSession& s) {
    std::vector<int> all;
    std::uint8_t code = 0;
    while (take_code(s.input, code))
        all.push_back(code);
    return all;
}

TEST(VtSession, BytesAndTimesBecomeKeys) {
    // At a time, bytes from the terminal, or (bytes null) only the clock.
    struct Step {
        long long at;
        const char* bytes;
    };
    struct Case {
        const char* name;
        const char* escdelay;
        std::vector<Step> steps;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"Esc alone, once the delay is over", nullptr, {{0, "\033"}, {50, nullptr}}, {27}},
        {"Esc alone, before the delay is over", nullptr, {{0, "\033"}, {49, nullptr}}, {}},
        {"Esc 1 at once is Alt-1", nullptr, {{0, "\0331"}}, {0, 120}},
        {"Esc, then 1 within the delay, is Alt-1", nullptr, {{0, "\033"}, {40, "1"}}, {0, 120}},
        {"Esc, then 1 after the delay, is Esc and 1",
         nullptr,
         {{0, "\033"}, {50, nullptr}, {60, "1"}},
         {27, '1'}},
        {"an arrow split between reads", nullptr, {{0, "\033["}, {30, "A"}}, {0, 72}},
        {"ESCDELAY lengthens the wait", "200", {{0, "\033"}, {150, nullptr}}, {}},
        {"... and ends it", "200", {{0, "\033"}, {200, nullptr}}, {27}},
    };
    for (const Case& c : cases) {
        EnvironmentValues env;
        env.escdelay = c.escdelay;
        auto s = session(env);
        auto out = std::make_unique<WriterOutput>();
        for (const Step& step : c.steps) {
            if (step.bytes != nullptr) {
                const std::string b = step.bytes;
                vt_feed(*s, reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), step.at,
                        *out);
            }
            vt_time(*s, step.at);
        }
        EXPECT_EQ(codes(*s), c.keys) << c.name;
        EXPECT_EQ(out->length, 0u) << c.name << ": keys sent bytes";
    }
}

TEST(VtSession, TheDeadlineIsThatOfTheOpenSequence) {
    auto s = session();
    auto out = std::make_unique<WriterOutput>();
    EXPECT_EQ(vt_deadline(*s), -1);
    const std::uint8_t esc = 033;
    vt_feed(*s, &esc, 1, 1000, *out);
    EXPECT_EQ(vt_deadline(*s), 1000 + default_escape_delay_ms);
    vt_time(*s, 1000 + default_escape_delay_ms);
    EXPECT_EQ(vt_deadline(*s), -1);
}

TEST(VtSession, ControlKeysAskTheBackEnd) {
    struct Case {
        std::uint8_t byte;
        bool suspend, repaint;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {0x1A, true, false, {}},    // Ctrl-Z: no key
        {0x0C, false, true, {12}},  // Ctrl-L: still a key
        {'a', false, false, {'a'}},
    };
    for (const Case& c : cases) {
        auto s = session();
        auto out = std::make_unique<WriterOutput>();
        const VtEvents e = vt_feed(*s, &c.byte, 1, 0, *out);
        EXPECT_EQ(e.suspend, c.suspend) << int(c.byte);
        EXPECT_EQ(e.repaint, c.repaint) << int(c.byte);
        EXPECT_EQ(codes(*s), c.keys) << int(c.byte);
    }
}

TEST(VtSession, AnAnswerSwitchesAModeUntilLeaving) {
    struct Case {
        const char* name;
        const char* answers;
        const char* switched_on;  // what goes out at once
        bool in_leave;            // ... and is switched off on leaving
    };
    const Case cases[] = {
        {"found off", "\033[?1036;2$y", "\033[?1036h", true},
        {"found on", "\033[?1036;1$y", "", false},
        {"not recognised", "\033[?1036;0$y", "", false},
        {"answered after the closing answer", "\033[?62;22c\033[?1036;2$y", "", false},
        {"only the first answer counts", "\033[?1036;1$y\033[?1036;2$y", "", false},
        {"a mode not asked about", "\033[?1000;2$y", "", false},
    };
    for (const Case& c : cases) {
        auto s = session();
        auto out = std::make_unique<WriterOutput>();
        ASSERT_TRUE(vt_enter(*s, 0, *out));
        EXPECT_NE(take(*out).find("\033[?1036$p"), std::string::npos) << c.name;
        const std::string answers = c.answers;
        const VtEvents e = vt_feed(*s, reinterpret_cast<const std::uint8_t*>(answers.data()),
                                   answers.size(), 10, *out);
        EXPECT_EQ(take(*out), c.switched_on) << c.name;
        EXPECT_EQ(e.modes_switched, c.switched_on[0] != '\0') << c.name;
        EXPECT_TRUE(codes(*s).empty()) << c.name << ": an answer became keys";
        ASSERT_TRUE(vt_leave(*s, *out));
        EXPECT_EQ(take(*out).find("\033[?1036l") != std::string::npos, c.in_leave) << c.name;
    }
}

// An answer counts only while its question is out: what came before the
// questions (typed ahead, or pasted) and what comes after the wait is over
// may not switch a mode, nor keep the real answer from counting.
TEST(VtSession, AnswersCountOnlyWhileAsked) {
    const std::string found_off = "\033[?1036;2$y";
    const std::string found_on = "\033[?1036;1$y";
    auto feed = [](VtSession& s, const std::string& b, long long at, WriterOutput& out) {
        vt_feed(s, reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), at, out);
    };
    {
        auto s = session();
        auto out = std::make_unique<WriterOutput>();
        feed(*s, found_off, 0, *out);  // before the questions
        ASSERT_TRUE(vt_enter(*s, 5, *out));
        take(*out);
        feed(*s, found_on, 20, *out);
        EXPECT_EQ(take(*out), "") << "an answer before the question switched a mode";
        ASSERT_TRUE(vt_leave(*s, *out));
        EXPECT_EQ(take(*out).find("\033[?1036l"), std::string::npos);
    }
    {
        auto s = session();
        auto out = std::make_unique<WriterOutput>();
        ASSERT_TRUE(vt_enter(*s, 0, *out));
        take(*out);
        EXPECT_TRUE(vt_awaiting_replies(*s, reply_wait_ms - 1));
        feed(*s, found_off, reply_wait_ms, *out);  // the terminal never closed its answers
        EXPECT_EQ(take(*out), "") << "a late answer switched a mode";
        EXPECT_FALSE(vt_awaiting_replies(*s, reply_wait_ms));
        EXPECT_TRUE(codes(*s).empty()) << "a late answer became keys";
    }
}

// A mouse report's coordinates past column 95 are bytes that are no UTF-8:
// they belong to the report and break nothing after it.
TEST(VtSession, MouseReportsWithRawBytesAreSwallowed) {
    auto s = session();
    auto out = std::make_unique<WriterOutput>();
    const std::string bytes = "\033[M \xff\xe0q\xc3\xa9";
    vt_feed(*s, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, *out);
    vt_time(*s, 1000);
    EXPECT_EQ(codes(*s), (std::vector<int>{'q', 0x82}));  // é is code page 437's 0x82
}

// However fast the terminal sends, the back end reads no more than the
// queue has room for, so every key of a burst comes out in order.
TEST(VtSession, TheRoomForInputKeepsEveryKey) {
    auto s = session();
    auto out = std::make_unique<WriterOutput>();
    std::string burst;
    std::vector<int> expected;
    for (int i = 0; i < 3000; ++i) {
        burst += i % 3 == 0 ? "j" : "\033[B";
        if (i % 3 != 0) expected.push_back(0);
        expected.push_back(i % 3 == 0 ? 'j' : 80);
    }
    std::vector<int> got;
    for (std::size_t at = 0; at < burst.size();) {
        const std::size_t room = input_room(s->input);
        ASSERT_GT(room, 0u);
        const std::size_t n = std::min(room, burst.size() - at);
        vt_feed(*s, reinterpret_cast<const std::uint8_t*>(burst.data() + at), n, 0, *out);
        at += n;
        // The viewer takes a few keys between reads.
        std::uint8_t code = 0;
        for (int k = 0; k < 7 && take_code(s->input, code); ++k)
            got.push_back(code);
    }
    for (const int code : codes(*s))
        got.push_back(code);
    EXPECT_EQ(got, expected);
}

TEST(VtSession, TmuxIsAskedNothing) {
    EnvironmentValues env;
    env.tmux = "/tmp/tmux-0/default,1,0";
    auto s = session(env);
    auto out = std::make_unique<WriterOutput>();
    ASSERT_TRUE(vt_enter(*s, 0, *out));
    EXPECT_EQ(take(*out).find("$p"), std::string::npos);
    EXPECT_FALSE(vt_awaiting_replies(*s, 0));
}

TEST(VtSession, LeaveAfterSuspendAsBefore) {
    auto s = session();
    auto cells = std::make_unique<Console>();
    Frame console;
    console.cells = cells->cells;
    auto out = std::make_unique<WriterOutput>();
    ASSERT_TRUE(vt_enter(*s, 0, *out));
    const std::string enter = take(*out);
    ASSERT_TRUE(vt_frame(*s, console, *out));
    take(*out);
    // Suspend: leave; resume: enter again, without the questions.
    ASSERT_TRUE(vt_leave(*s, *out));
    const std::string leave = take(*out);
    ASSERT_TRUE(vt_resume(*s, *out));
    const std::string resume = take(*out);
    EXPECT_EQ(enter.rfind(resume, 0), 0u) << "resume is not the start of enter";
    EXPECT_EQ(resume.find("$p"), std::string::npos);
    // The next frame repaints from a cleared screen.
    ASSERT_TRUE(vt_frame(*s, console, *out));
    EXPECT_NE(take(*out).find(capability(xterm(), Cap::clear)), std::string::npos);
    ASSERT_TRUE(vt_leave(*s, *out));
    EXPECT_EQ(take(*out), leave);
    // The crash bytes are the way out too.
    vt_crash_bytes(*s, *out);
    EXPECT_NE(take(*out).find(capability(xterm(), Cap::rmcup)), std::string::npos);
}

TEST(VtSession, ASmallWindowShowsTheNoticeOnce) {
    auto s = session();
    auto cells = std::make_unique<Console>();
    Frame console;
    console.cells = cells->cells;
    auto out = std::make_unique<WriterOutput>();
    vt_bell(*s);
    EXPECT_TRUE(vt_place(*s, 20, 70));
    ASSERT_TRUE(vt_frame(*s, console, *out));
    const std::string notice = take(*out);
    EXPECT_NE(notice.find("This window is 70 x 20."), std::string::npos) << notice;
    EXPECT_EQ(notice.find('\a'), std::string::npos) << "the bell rang over the notice";
    ASSERT_TRUE(vt_frame(*s, console, *out));
    EXPECT_EQ(take(*out), "");
    // Large enough again: the screen is drawn afresh, the bell with it.
    EXPECT_TRUE(vt_place(*s, 25, 80));
    EXPECT_FALSE(vt_place(*s, 25, 80));
    ASSERT_TRUE(vt_frame(*s, console, *out));
    const std::string frame = take(*out);
    EXPECT_EQ(frame.rfind("\a", 0), 0u);
    EXPECT_NE(frame.find(capability(xterm(), Cap::clear)), std::string::npos);
}

TEST(TerminalPolicy, TheEnvironmentDecides) {
    struct Case {
        const char* name;
        int colours;
        EnvironmentValues env;
        AdapterKind kind;
        int escape_delay_ms;
        bool modes;  // any mode is asked about
    };
    const Case cases[] = {
        {"256 colours", 256, {}, 3, 50, true},
        {"8 colours", 8, {}, 2, 50, true},
        {"no colours", 0, {}, 1, 50, true},
        {"NO_COLOR set", 256, {"1", nullptr, nullptr, true}, 1, 50, true},
        {"NO_COLOR empty", 256, {"", nullptr, nullptr, true}, 3, 50, true},
        {"under tmux", 256, {nullptr, "/tmp/t,1,0", nullptr, true}, 3, 50, false},
        {"ESCDELAY 25", 256, {nullptr, nullptr, "25", true}, 3, 25, true},
        {"ESCDELAY 0", 256, {nullptr, nullptr, "0", true}, 3, 50, true},
        {"ESCDELAY negative", 256, {nullptr, nullptr, "-5", true}, 3, 50, true},
        {"ESCDELAY not a number", 256, {nullptr, nullptr, "soon", true}, 3, 50, true},
    };
    for (const Case& c : cases) {
        TerminalDescription d = xterm();
        d.colours = c.colours;
        const TerminalPolicy p = decide_policy(d, c.env);
        EXPECT_EQ(p.kind, c.kind) << c.name;
        EXPECT_EQ(p.escape_delay_ms, c.escape_delay_ms) << c.name;
        EXPECT_EQ(p.modes.count > 0, c.modes) << c.name;
        EXPECT_TRUE(p.utf8) << c.name;
    }
    EnvironmentValues latin;
    latin.utf8_locale = false;
    EXPECT_FALSE(decide_policy(xterm(), latin).utf8);
    TerminalDescription console;
    ASSERT_EQ(load_description("linux", console), DescriptionStatus::ok);
    EXPECT_TRUE(decide_policy(console, {}).blink_is_bright);
    EXPECT_FALSE(decide_policy(xterm(), {}).blink_is_bright);
}

}  // namespace
}  // namespace pellix::test
