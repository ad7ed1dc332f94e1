// Our terminfo parameter interpreter (run_terminfo) against unibilium's
// unibi_run: every parameterised string of every installed description with
// a spread of values, then the corners the database does not reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/terminal/terminal_description.h"
#include "console/terminal/terminfo_params.h"
#include "tests/support/terminfo_walk.h"

extern "C" {
#include <unibilium.h>
}

namespace pellix::test {
namespace {

using Params = int[terminfo_param_count];

// unibi_run's result, or what does not fit 4 KiB as "(too long)".
std::string unibilium_result(const char* format, const Params& p) {
    unibi_var_t vars[9];
    for (int i = 0; i < 9; ++i)
        vars[i] = unibi_var_from_num(p[i]);
    char out[4096];
    const std::size_t n = unibi_run(format, vars, out, sizeof out);
    return n <= sizeof out ? std::string(out, n) : "(too long)";
}

std::string our_result(const char* format, const Params& p) {
    char out[4096];
    const std::size_t n = run_terminfo(format, p, out, sizeof out);
    return std::string(out, n);
}

// Runs format both ways; where the results differ, the first twelve
// differences are kept in faults, as lines to show.
// Our result is also held to the bound a description is judged by when it
// is loaded: no parameters may give more.
void compare(const std::string& format, const Params& p, std::vector<std::string>& faults) {
    const std::string theirs = unibilium_result(format.c_str(), p);
    const std::string ours = our_result(format.c_str(), p);
    if (ours != theirs && faults.size() < 12)
        faults.push_back("\n  " + visible(format) + " with " + std::to_string(p[0]) + ", " +
                         std::to_string(p[1]) + ": " + visible(ours) + " instead of " +
                         visible(theirs));
    const std::size_t bound = terminfo_result_bound(format.c_str());
    if (ours.size() > bound && faults.size() < 12)
        faults.push_back("\n  " + visible(format) + " with " + std::to_string(p[0]) + ", " +
                         std::to_string(p[1]) + ": " + std::to_string(ours.size()) +
                         " bytes, past its bound of " + std::to_string(bound));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line;
    return all;
}

// Whether a %/ or %m of format may divide by 0, which kills unibi_run
// (SIGFPE): any whose divisor is not a constant other than 0 just before it.
bool may_divide_by_zero(const std::string& format) {
    std::size_t constant_end = std::string::npos;
    for (std::size_t i = 0; i + 1 < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const char c = format[i + 1];
        if ((c == '/' || c == 'm') && constant_end != i) return true;
        constant_end = std::string::npos;
        if (c == '{') {
            std::size_t end = i + 2;
            long value = 0;
            while (end < format.size() && format[end] >= '0' && format[end] <= '9')
                value = value * 10 + (format[end++] - '0');
            if (end < format.size() && format[end] == '}' && end > i + 2 && value != 0)
                constant_end = end + 1;
            i = end;
            continue;
        }
        i += 2;
    }
    return false;
}

// Every string of a description that takes parameters, extended ones too,
// as a description holds it: delays dropped (set_capability), which
// unibi_run would otherwise drop as it runs.
void add_parameterised(const unibi_term* ut, std::set<std::string>& strings) {
    const auto d = std::make_unique<TerminalDescription>();
    const auto add = [&strings, &d](const char* s) {
        if (s == nullptr || std::strchr(s, '%') == nullptr) return;
        *d = TerminalDescription{};
        if (set_capability(*d, Cap::cup, s) && has(*d, Cap::cup))
            strings.insert(capability(*d, Cap::cup));
    };
    for (int i = unibi_string_begin_ + 1; i < unibi_string_end_; ++i)
        add(unibi_get_str(ut, static_cast<unibi_string>(i)));
    for (std::size_t i = 0; i < unibi_count_ext_str(ut); ++i)
        add(unibi_get_ext_str(ut, i));
}

TEST(TerminfoParams, AgreesWithUnibiliumOnEveryDescription) {
    std::set<std::string> strings;
    int read = 0;
    for (const auto& [name, path] : installed_entries()) {
        unibi_term* ut = unibi_from_file(path.c_str());
        if (ut == nullptr) continue;
        add_parameterised(ut, strings);
        unibi_destroy(ut);
        ++read;
    }
    ASSERT_GT(read, 2000) << "install ncurses-term (tools/install-deps.sh)";
    ASSERT_GT(strings.size(), 500u);

    // Screen positions at their edges, colour numbers, 0 and a negative.
    const int values[] = {0, 1, 2, 7, 8, 15, 16, 23, 24, 79, 80, 255, 256, 1000, -1};
    constexpr int count = sizeof values / sizeof values[0];
    std::vector<std::string> faults;
    long runs = 0;
    int left_out = 0;
    for (const std::string& format : strings) {
        if (may_divide_by_zero(format)) {
            ++left_out;
            continue;
        }
        for (int a = 0; a < count; ++a) {
            for (int b = 0; b < count; ++b) {
                Params p = {values[a], values[b]};
                for (int i = 2; i < terminfo_param_count; ++i)
                    p[i] = values[(a + b + i) % count];
                compare(format, p, faults);
                ++runs;
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << "of " << strings.size() << " strings:" << joined(faults);
    RecordProperty("strings", static_cast<int>(strings.size()));
    RecordProperty("runs", static_cast<int>(runs));
    // The division cases are in CornersOfTheLanguage; few strings divide.
    EXPECT_LT(left_out, 10);
    RecordProperty("left_out", left_out);
}

TEST(TerminfoParams, AgreesWithUnibiliumOnMadeUpFormats) {
    // Operations, conversions with flags, and the pieces of broken ones,
    // strung together at random (a fixed seed: the same formats each run);
    // no division, which can kill unibi_run.
    const char* pieces[] = {
        "%p1",  "%p2", "%p9", "%d",  "%c",   "%s",  "%x",    "%X",       "%o",    "%:-3d", "%05d",
        "%.2x", "%#o", "%#x", "% d", "%:+d", "%3s", "%:- d", "%:#-8.3X", "%{12}", "%{0}",  "%'a'",
        "%+",   "%-",  "%*",  "%&",  "%|",   "%^",  "%=",    "%>",       "%<",    "%A",    "%O",
        "%!",   "%~",  "%i",  "%?",  "%t",   "%e",  "%;",    "%Pa",      "%ga",   "%PB",   "%gB",
        "%l",   "%%",  "x",   "%",   "%:",   "%.",  "%5",    "%'",       "%{",    "}",     "'",
        ":",    "-",   "1",   "%p",  "%P",   "%g",  "%;%;",  "%e%e",     "\033["};
    constexpr int count = sizeof pieces / sizeof pieces[0];
    std::mt19937 random(20261213);
    std::vector<std::string> faults;
    for (int run = 0; run < 50000; ++run) {
        std::string format;
        const int length = 1 + static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i)
            format += pieces[random() % count];
        Params p;
        for (int& v : p)
            v = static_cast<int>(random() % 300) - 20;
        compare(format, p, faults);
    }
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

struct Case {
    const char* format;
    int p1, p2;
    const char* expected;
    bool unibilium_too = true;  // false where unibi_run would fault
};

// Each case with the bytes it must give, and unibi_run's as well.
const Case cases[] = {
    // Conditions: nested, an else-if chain, a test outside any %?.
    {"%?%p1%t%?%p2%tA%eB%;%eC%;", 1, 0, "B"},
    {"%?%p1%t%?%p2%tA%eB%;%eC%;", 0, 1, "C"},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 2, 0, "two"},
    {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", 5, 0, "other"},
    {"%t1%e3%;2", 0, 0, "32"},
    {"%?%p1%tyes", 0, 0, ""},
    // Variables, dynamic and static, fresh for each run.
    {"%p1%Pa%p2%PZ%gZ%ga%-%d", 3, 10, "7"},
    {"%ga%gZ%+%d", 0, 0, "0"},
    // Strings: parameters are numbers, so %s shows nothing but its width.
    {"[%p1%s][%p1%:-4s][%p1%4s]%p1%l%d", 65, 0, "[][    ][    ]0"},
    // Conversions with flags, width and precision.
    {"%p1%:-5d|%p1%05d|%p1%.3d|%p1%:+d|%p1% d", 7, 0, "7    |00007|007|+7| 7"},
    {"%p1%x %p1%X %p1%#x %p1%o %p1%#o %p1%c", 255, 0, "ff FF 0xff 377 0377 \377"},
    {"%p1%d %p1%x %p1%.0d|", -5, 0, "-5 fffffffb -5|"},
    {"%p1%.0d|%p1%#o|%p1%#x", 0, 0, "|0|0"},
    // %i adds one to the first two parameters only, each time it comes.
    {"%i%i%p1%d;%p2%d", 0, 4, "2;6"},
    // Constants and arithmetic, wrapping at 32 bits.
    {"%{2147483647}%{1}%+%d %'x'%d %{4294967296}%d", 0, 0, "-2147483648 120 0"},
    {"%p1%p2%/%d %p1%p2%m%d %p1%p2%*%d", -7, 2, "-3 -1 -14"},
    {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d", 12, 10, "8 14 6 -13 0"},
    {"%p1%p2%A%d %p1%p2%O%d %p1%p2%<%d %p1%p2%>%d", 0, 3, "0 1 1 0"},
    // Not an operation: the % is text, and the text after it too.
    {"%z %p0 %{x} %'ab' %P1 %5.d 100%", 0, 0, "%z %p0 %{x} %'ab' %P1 %5.d 100%"},
    // An empty stack gives 0.
    {"%d%+%d", 0, 0, "00"},
    // Division by 0 gives 0 here; unibi_run dies of SIGFPE.
    {"%p1%p2%/%d %p1%p2%m%d", 7, 0, "0 0", false},
};

TEST(TerminfoParams, CornersOfTheLanguage) {
    for (const Case& c : cases) {
        const Params p = {c.p1, c.p2};
        EXPECT_EQ(visible(our_result(c.format, p)), visible(c.expected)) << c.format;
        if (c.unibilium_too) {
            EXPECT_EQ(visible(unibilium_result(c.format, p)), visible(c.expected)) << c.format;
        }
    }
}

TEST(TerminfoParams, LongFieldsAreCutAndTheStackHasAnEnd) {
    const Params p = {5};
    // One conversion gives at most terminfo_field_max bytes, as unibi_run's does.
    for (const char* format : {"%p1%999d|", "%p1%.999d|", "%p1%:-999s|"}) {
        const std::string ours = our_result(format, p);
        EXPECT_EQ(ours.size(), terminfo_field_max + 1) << format;
        EXPECT_EQ(ours, unibilium_result(format, p)) << format;
    }
    // A width past what a number holds is cut the same way.
    EXPECT_EQ(our_result("%p1%:-99999999999d|", p), "5" + std::string(510, ' ') + "|");
    // Past the stack's capacity a push is dropped; what is below stays.
    std::string format;
    for (int i = 1; i <= terminfo_stack_capacity + 5; ++i)
        format += "%{" + std::to_string(i) + "}";
    format += "%d,%d";
    const std::string top = std::to_string(terminfo_stack_capacity);
    EXPECT_EQ(our_result(format.c_str(), p),
              top + "," + std::to_string(terminfo_stack_capacity - 1));
}

TEST(TerminfoParams, DescriptionsWhoseStringsCouldRunLongAreRefused) {
    // A string the writer expands is judged by the most it could give; one
    // it sends as it is, by its length alone.
    struct Case {
        Cap cap;
        const char* value;
        DescriptionStatus status;
    } const cases[] = {
        {Cap::cup, "\033[%i%p1%d;%p2%dH", DescriptionStatus::ok},
        {Cap::cup, "\033[%p1%0999999999d;%p2%dH", DescriptionStatus::expands_too_long},
        {Cap::cup, "\033[%p1%240d;%p2%dH", DescriptionStatus::expands_too_long},
        {Cap::setaf, "\033[3%p1%.300dm", DescriptionStatus::expands_too_long},
        {Cap::csr, "%p1%:-250s", DescriptionStatus::expands_too_long},
        {Cap::Ss,
         "%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d%p1%d"
         "%p1%d%p1%d%p1%d%p1%d%p1%d",
         DescriptionStatus::expands_too_long},
        // Branches count whether they run or not.
        {Cap::cuf, "%?%p1%{1000}%>%t%p1%300d%e%p1%d%;", DescriptionStatus::expands_too_long},
        {Cap::cup, "\033[%i%p1%{0}%/%d;%p2%{0}%m%dH", DescriptionStatus::ok},
        // Not expanded: its %-text goes out as it is.
        {Cap::smcup, "%p1%0999999999d", DescriptionStatus::ok},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<TerminalDescription>();
        ASSERT_TRUE(set_capability(*d, Cap::cup, "\033[%i%p1%d;%p2%dH"));
        ASSERT_TRUE(set_capability(*d, c.cap, c.value));
        EXPECT_EQ(check_description(*d), c.status) << cap_name(c.cap) << "=" << visible(c.value);
    }
    auto none = std::make_unique<TerminalDescription>();
    EXPECT_EQ(check_description(*none), DescriptionStatus::no_cursor_address);
}

TEST(TerminfoParams, ATooSmallBufferGivesZeroAndIsNeverOverrun) {
    const char* formats[] = {"\033[%i%p1%d;%p2%dH", "%p1%:-30d", "%p1%c%p2%c",
                             "\033[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m"};
    const Params p = {200, 65};
    for (const char* format : formats) {
        const std::size_t full = our_result(format, p).size();
        ASSERT_GT(full, 0u) << format;
        for (std::size_t size = 0; size <= full; ++size) {
            char buffer[64];
            std::memset(buffer, '#', sizeof buffer);
            const std::size_t n = run_terminfo(format, p, buffer, size);
            EXPECT_EQ(n, size == full ? full : 0) << format << " in " << size;
            for (std::size_t i = size; i < sizeof buffer; ++i)
                ASSERT_EQ(buffer[i], '#') << format << " in " << size << ": byte " << i;
        }
    }
}

}  // namespace
}  // namespace pellix::test
