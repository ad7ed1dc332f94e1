/*
 * Drives a KeyDecoder through the byte forms of keys, escape sequences, terminal strings and
 * terminal answers, and checks the PC key codes and replies that come out. decode_all is the
 * shared harness. It feeds each byte to decode_char, turns the token "~T" into a decode_timeout
 * call, and feeds a byte again when a result asks for refeed. It ends with one more timeout so
 * that a held Esc or an unfinished sequence is settled. The table tests compare flat code lists in
 * which an extended key shows as 0 followed by its code. The last tests call decode_char with code
 * points directly and decode_whole on whole strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/key_decoder.h"

namespace pellix {
namespace {

// Everything one decode_all run produced, kept apart so a test can check that a terminal answer
// never leaks into the key stream as a key.
struct Decoded {
    std::vector<int> codes;
    std::vector<TerminalReply> replies;
};

// Feeds a byte string (with '~T' standing for "no further byte came in time")
// and collects the PC codes, extended keys as 0 and the scan code, and the
// terminal's answers.
Decoded decode_all(const std::string& input) {
    // A fresh decoder on each call, so no state left by an earlier case can shift where a sequence
    // starts.
    KeyDecoder d;
    Decoded out;
    // Reply results go to replies and key results to codes; any other status adds nothing. An
    // extended key adds two entries, so Down becomes 0, 80, the way a PC keyboard buffer gives it.
    auto take = [&](const DecodeResult& r) {
        if (r.status == DecodeStatus::reply) out.replies.push_back(r.reply);
        if (r.status != DecodeStatus::key) return;
        if (r.key.extended) out.codes.push_back(0);
        out.codes.push_back(r.key.code);
    };
    for (std::size_t i = 0; i < input.size(); ++i) {
        // The two characters of the marker are taken as one step, and ++i skips the 'T'. So
        // "\x1b[1~T" is fed as Esc, '[', '1' and then a timeout, which leaves the CSI unfinished.
        if (input.compare(i, 2, "~T") == 0) {
            take(decode_timeout(d));
            ++i;
            continue;
        }
        // The cast keeps bytes above 127, such as the coordinates of an X10 mouse report, from
        // becoming negative before they widen into the decoder's character type.
        const DecodeResult r = decode_char(d, static_cast<unsigned char>(input[i]));
        take(r);
        // A refeed result means the decoder is done with the sequence before this byte but not
        // with the byte itself, so the same byte goes in once more. Without this, a byte that cuts
        // a sequence short would be lost instead of starting what follows.
        if (r.refeed) take(decode_char(d, static_cast<unsigned char>(input[i])));
    }
    // The closing timeout settles whatever is still held. A trailing lone Esc comes out as 27 only
    // here, because until a pause the decoder cannot tell it from the start of Alt or of a
    // sequence.
    take(decode_timeout(d));
    return out;
}

std::vector<int> decode(const std::string& input) {
    return decode_all(input).codes;
}

// Several rows give one key in its xterm, Linux console, vt220 and tmux forms, and all of them
// must come out as the same code; for example, F1 is 0, 59 in each form.
TEST(KeyDecoder, EveryFormOfTheKeysTheViewerUses) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
    } const cases[] = {
        {"plain letter", "a", {'a'}},
        {"Enter", "\r", {13}},
        {"Backspace as DEL", "\x7f", {8}},
        {"lone Esc", "\x1b", {27}},
        {"Esc then a letter in time is Alt",
         "\x1b"
         "d",
         {0, 32}},
        {"Esc, pause, letter", "\x1b~Td", {27, 'd'}},
        {"F1 xterm", "\x1bOP", {0, 59}},
        {"F1 Linux console", "\x1b[[A", {0, 59}},
        {"F1 vt220", "\x1b[11~", {0, 59}},
        {"Home xterm", "\x1bOH", {0, 71}},
        {"Home CSI", "\x1b[H", {0, 71}},
        {"Home tmux", "\x1b[1~", {0, 71}},
        {"End xterm", "\x1bOF", {0, 79}},
        {"End tmux", "\x1b[4~", {0, 79}},
        {"Up app mode", "\x1bOA", {0, 72}},
        {"Down normal mode", "\x1b[B", {0, 80}},
        {"Left", "\x1b[D", {0, 75}},
        {"Right", "\x1bOC", {0, 77}},
        {"PgUp", "\x1b[5~", {0, 73}},
        {"PgDn", "\x1b[6~", {0, 81}},
        {"Ins", "\x1b[2~", {0, 82}},
        {"Del", "\x1b[3~", {0, 83}},
        {"Ctrl-PgUp", "\x1b[5;5~", {0, 132}},
        {"Ctrl-PgDn", "\x1b[6;5~", {0, 118}},
        {"Alt-1",
         "\x1b"
         "1",
         {0, 120}},
        {"Alt-9",
         "\x1b"
         "9",
         {0, 128}},
        {"Alt-0",
         "\x1b"
         "0",
         {0, 129}},
        {"Shift-F3 xterm", "\x1b[1;2R", {0, 86}},
        {"Shift-F3 console", "\x1b[25~", {0, 86}},
        {"Shift-F5 xterm", "\x1b[15;2~", {0, 88}},
        {"Shift-F5 console", "\x1b[28~", {0, 88}},
        {"Shift-F6", "\x1b[17;2~", {0, 89}},
        {"Shift-F7 console", "\x1b[31~", {0, 90}},
        {"Ctrl-F10", "\x1b[21;5~", {0, 103}},
        {"Alt-F1", "\x1b[1;3P", {0, 104}},
        {"Alt-F2", "\x1b[1;3Q", {0, 105}},
        {"Alt-F7", "\x1b[18;3~", {0, 110}},
        {"Alt-F10", "\x1b[21;3~", {0, 113}},
        {"Alt-D upper", "\033D", {0, 32}},
        {"Alt-h stands in for F1", "\033h", {0, 59}},
        {"Alt-Q keeps its PC code", "\033q", {0, 16}},
        // A plain 0 would announce an extended key; the PC gives Ctrl-@ as 0, 3.
        {"Ctrl-@ (NUL)", std::string(1, '\0'), {0, 3}},
        {"NUL between letters", std::string("a\0b", 3), {'a', 0, 3, 'b'}},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, since every case shares the
    // one EXPECT line below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.codes);
    }
}

// An unknown sequence must be consumed up to its final byte, so none of its parameter bytes come
// out as letters, and the first byte after it must still decode. An Esc or a control byte in the
// middle of a sequence ends it and is then decoded on its own.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWholeAndLoseNothingAfter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
    } const cases[] = {
        {"unknown CSI", "\x1b[99~x", {'x'}},
        {"CSI with many parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12mz", {'z'}},
        {"mouse report", "\x1b[<0;12;5Mq", {'q'}},
        {"unknown SS3", "\x1bOzq", {'q'}},
        {"Esc interrupts a sequence", "\x1b[1;\x1bOP", {0, 59}},
        {"control byte interrupts a sequence", "\x1b[12\ra", {13, 'a'}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Alt with punctuation is nothing", "\x1b!a", {'a'}},
        {"sequence cut by a pause", "\x1b[1~T", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.codes);
    }
}

// What a terminal sends of its own accord or when asked (a title, a colour,
// a setting, the mouse) is consumed whole: the space or letters inside one
// must never scroll or act.
TEST(KeyDecoder, TerminalStringsAndMouseReportsAreNoKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
    } const cases[] = {
        {"title report ended by ST", "\x1b]l my title\x1b\\q", {'q'}},
        {"colour report ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07 ", {' '}},
        {"DECRQSS answer", "\x1bP1$r2 q\x1b\\ ", {' '}},
        {"application program command", "\x1b_Gi=1;OK\x1b\\x", {'x'}},
        {"privacy message", "\x1b^a b c\x1b\\", {}},
        {"start of string", "\x1bXany thing\x1b\\", {}},
        {"ended by the C1 string terminator", "\x1b]0;t u\xc2\x9c ", {' '}},
        {"Esc and another letter ends it and starts a key", "\x1b]0;t\x1bOB", {0, 80}},
        {"X10 mouse report", "\x1b[M !! ", {' '}},
        {"X10 report at a far column", "\x1b[M \xe0\x21z", {'z'}},
        {"SGR mouse report", "\x1b[<64;10;5M ", {' '}},
        {"Alt-P typed alone is still Alt-P", "\x1bP~T", {0, 25}},
        {"Alt-] alone is nothing", "\x1b]~Tq", {'q'}},
        {"a string cut by a pause ends", "\x1b]0;ti~Tq", {'q'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.codes);
    }
}

// Mode reports (CSI ? number ; state $ y) and device attributes (CSI ? ... c) become TerminalReply
// entries and never keys. For a mode, the number and state are reported as sent. Near misses are
// swallowed without a reply: a state of 7, a missing '$', no '?', or more parameters than a mode
// report has.
TEST(KeyDecoder, TerminalAnswersAreRecordedNeverKeys) {
    using Kind = TerminalReply::Kind;
    // The decoder reports attributes with both numbers 0 whatever parameters came, so this one
    // value matches both the long answer and the Linux console's "?6c".
    const TerminalReply attributes{Kind::attributes, 0, 0};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> codes;
        std::vector<TerminalReply> replies;
    } const cases[] = {
        {"mode reset", "\x1b[?1036;2$y", {}, {{Kind::mode, 1036, 2}}},
        {"mode set, then a key", "\x1b[?1007;1$yq", {'q'}, {{Kind::mode, 1007, 1}}},
        {"mode not recognised", "\x1b[?1039;0$y", {}, {{Kind::mode, 1039, 0}}},
        {"permanently reset", "\x1b[?1039;4$y", {}, {{Kind::mode, 1039, 4}}},
        {"device attributes, longer than a key",
         "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cx",
         {'x'},
         {attributes}},
        {"the Linux console's attributes", "\x1b[?6c", {}, {attributes}},
        {"among keys",
         "\x1b[B\x1b[?1036;2$y\x1b[A\x1b[?1;2c\x1b",
         {0, 80, 0, 72, 27},
         {{Kind::mode, 1036, 2}, attributes}},
        // Look-alikes are swallowed, and report nothing.
        {"no such state", "\x1b[?1036;7$y", {}, {}},
        {"without the dollar", "\x1b[?1036;2y", {}, {}},
        {"an ANSI mode", "\x1b[4;2$y", {}, {}},
        {"a mode cut short", "\x1b[?1036;2$~Ty", {'y'}, {}},
        {"too long for a mode", "\x1b[?1036;2;3;4;5;6;7;8$y", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded got = decode_all(c.bytes);
        EXPECT_EQ(got.codes, c.codes);
        EXPECT_EQ(got.replies, c.replies);
    }
}

TEST(KeyDecoder, CharactersBeyondAsciiAsTheirCodePage437Bytes) {
    // decode_char also takes a Unicode code point and gives back its code page 437 byte as a plain
    // key. The euro sign has no byte there, so it yields nothing.
    KeyDecoder d;
    EXPECT_EQ(decode_char(d, U'\u2550').key, (PcKey{false, 0xCD}));
    EXPECT_EQ(decode_char(d, U'\u00e9').key, (PcKey{false, 0x82}));
    EXPECT_EQ(decode_char(d, U'\u20ac').status, DecodeStatus::nothing);  // no such byte
}

TEST(KeyDecoder, GlyphsOfControlBytesAreNoKeys) {
    // Typed or pasted, these pictures must not act as the control keys whose
    // bytes they show: the heart would break the program, the arrow quit it.
    const char32_t glyphs[] = {
        U'\u263a',  // 1
        U'\u2665',  // 3, Ctrl-C
        U'\u25d8',  // 8, Backspace
        U'\u25cb',  // 9, Tab
        U'\u266a',  // 13, Enter
        U'\u2190',  // 27, Esc
        U'\u25bc',  // 31
    };
    for (char32_t glyph : glyphs) {
        SCOPED_TRACE(static_cast<unsigned>(glyph));
        KeyDecoder d;
        // After each glyph the decoder must report nothing and be idle, and the next character
        // must decode as usual. Together these show the glyph neither produced a key nor left half
        // a sequence pending.
        const DecodeResult r = decode_char(d, glyph);
        EXPECT_EQ(r.status, DecodeStatus::nothing);
        EXPECT_FALSE(r.refeed);
        EXPECT_TRUE(decoder_idle(d));
        EXPECT_EQ(decode_char(d, U'x').key, (PcKey{false, 'x'}));
    }
    // The glyph of 127 and the blocks stay keys.
    KeyDecoder d;
    EXPECT_EQ(decode_char(d, U'\u2302').key, (PcKey{false, 127}));
    EXPECT_EQ(decode_char(d, U'\u2588').key, (PcKey{false, 0xDB}));
}

// decode_whole accepts a string only when it is exactly one key with nothing left over. A trailing
// 'x', an unfinished "\x1b[" and an unknown "\x1b[200~" all fail, while a lone Esc counts as the
// Esc key without any timeout.
TEST(KeyDecoder, WholeDefinitions) {
    PcKey key;
    ASSERT_TRUE(decode_whole("\x1b[6;5~", key));
    EXPECT_EQ(key, (PcKey{true, 118}));
    ASSERT_TRUE(decode_whole("\x1b", key));
    EXPECT_EQ(key, (PcKey{false, 27}));
    EXPECT_FALSE(decode_whole("\x1b[6;5~x", key));
    EXPECT_FALSE(decode_whole("\x1b[", key));
    EXPECT_FALSE(decode_whole("\x1b[200~", key));
}

}  // namespace
}  // namespace pellix
