// The key notation of tests and fuzz seeds, and the fuzzer's key bytes that
// the seeds are written in: one parser serves both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/headless/key_notation.h"
#include "console/keys.h"
#include "fuzz/viewer_input.h"

namespace pellix {
namespace {

// A word and a number: "#97", "ms 400". (Appended: g++ 12 warns wrongly of
// "#" + a string.)
std::string labelled(const char* word, std::uint32_t n) {
    std::string s = word;
    s += std::to_string(n);
    return s;
}

std::string code(int c) {
    return labelled("#", static_cast<std::uint32_t>(c));
}

// A step as text: "#97" (the code), "break", "pause", "polls 7", "ms 400".
std::string shown(const ScriptedKey& k) {
    if (k.is_break) return "break";
    if (k.is_pause && k.ms > 0) return labelled("ms ", k.ms);
    if (k.is_pause && k.polls > 0) return labelled("polls ", k.polls);
    if (k.is_pause) return "pause";
    return code(k.code);
}

std::vector<std::string> parsed(const std::string& notation, bool& ok) {
    static KeyScript script;
    ok = parse_key_notation(notation, script);
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < script.count; ++i)
        steps.push_back(shown(script.steps[i]));
    return steps;
}

TEST(KeyNotation, ReadsKeysPausesAndRawCodes) {
    struct Case {
        const char* notation;
        std::vector<std::string> steps;
    } const cases[] = {
        {"a  b", {code('a'), code('b')}},
        {"<PgDn> <Alt-1>", {"#0", code(scan::pg_dn), "#0", code(scan::alt_1)}},
        {"<Esc> <Enter> <#255> <#0>", {"#27", "#13", "#255", "#0"}},
        {"<Break> x", {"break", code('x')}},
        {"<Pause> <Polls:7> <Ms:400> <Ms:0>", {"pause", "polls 7", "ms 400", "pause"}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(parsed(c.notation, ok), c.steps) << c.notation;
        EXPECT_TRUE(ok) << c.notation;
    }
}

TEST(KeyNotation, RefusesWhatItDoesNotKnow) {
    for (const char* notation :
         {"<F99>", "<PgDn", "<#256>", "<#>", "<Ms:>", "<Polls:x>", "<Ms:70000>"}) {
        bool ok = true;
        parsed(notation, ok);
        EXPECT_FALSE(ok) << notation;
    }
    bool ok = true;
    parsed(std::string(key_script_capacity + 1, 'x'), ok);
    EXPECT_FALSE(ok) << "more keys than a script holds";
}

// Every kind of step the notation has comes back from the fuzzer's bytes
// as it went in, so a seed means what its notation says.
TEST(KeyNotation, SurvivesTheFuzzersKeyBytes) {
    const char* notation =
        "a <#255> <Break> <Pause> <Polls:7> <Polls:253> <Ms:400> <Ms:65535> <PgDn>";
    bool ok = false;
    const std::vector<std::string> steps = parsed(notation, ok);
    ASSERT_TRUE(ok);
    static KeyScript script;
    ASSERT_TRUE(parse_key_notation(notation, script));
    std::string bytes;
    for (std::size_t i = 0; i < script.count; ++i)
        fuzz::append_key(bytes, script.steps[i]);

    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::vector<std::string> read;
    std::size_t pos = 0;
    ScriptedKey k;
    while (pos < bytes.size() && fuzz::read_key(data, bytes.size(), pos, k))
        read.push_back(shown(k));
    EXPECT_EQ(read, steps);
    EXPECT_EQ(pos, bytes.size());
}

TEST(KeyNotation, FuzzerKeyBytesSplitLongPausesAndDropACutStep) {
    std::string bytes;
    fuzz::append_key(bytes, ScriptedKey{0, false, true, 600, 0});
    fuzz::append_key(bytes, ScriptedKey{0, false, true, 0, 300});
    bytes.pop_back();  // the last step cut short
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::vector<std::string> read;
    std::size_t pos = 0;
    ScriptedKey k;
    while (pos < bytes.size() && fuzz::read_key(data, bytes.size(), pos, k))
        read.push_back(shown(k));
    EXPECT_EQ(read, (std::vector<std::string>{"polls 253", "polls 253", "polls 94"}));
}

}  // namespace
}  // namespace pellix
