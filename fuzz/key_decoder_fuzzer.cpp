// Feeds the terminal key decoder any character stream with timeouts between,
// and checks what comes out.
//
// Input: 255 is a timeout (no further character came in time); 254 and three
// more bytes is the character b1 << 16 | b2 << 8 | b3 (any value, also
// beyond Unicode); every other byte is the character of that value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/terminal/key_decoder.h"

namespace pellix::fuzz {
namespace {

[[noreturn]] void fail(const char* what, char32_t ch) {
    std::fprintf(stderr, "key-decoder-fuzzer: %s (character U+%04X)\n", what,
                 static_cast<unsigned>(ch));
    std::abort();
}

constexpr std::uint8_t event_timeout = 255, event_wide = 254;
constexpr char32_t esc = 27, del = 127;

struct Counts {
    int keys = 0, swallowed = 0;
    PcKey last;
};

// A key is a code the viewer can read: a plain code other than 0 (0 would
// announce an extended key), or 0 and a scan code other than 0.
void check_key(const PcKey& key, char32_t ch) {
    if (key.code == 0) fail(key.extended ? "extended key 0" : "plain key 0", ch);
}

void take(const DecodeResult& r, const KeyDecoder& d, char32_t ch, Counts& counts) {
    if (r.status == DecodeStatus::need_more) {
        if (r.refeed) fail("a character handed back while a sequence goes on", ch);
        if (decoder_idle(d)) fail("more wanted, yet no sequence open", ch);
        return;
    }
    // Whatever the outcome, the sequence is over: the next character starts afresh.
    if (!decoder_idle(d)) fail("a result, yet still inside a sequence", ch);
    if (r.status == DecodeStatus::key) {
        check_key(r.key, ch);
        ++counts.keys;
        counts.last = r.key;
        return;
    }
    ++counts.swallowed;
    // Nothing after a swallowed sequence is lost: a plain letter comes out.
    KeyDecoder probe = d;
    const DecodeResult next = decode_char(probe, U'x');
    if (next.status != DecodeStatus::key || next.key != PcKey{false, 'x'})
        fail("the character after a swallowed sequence is lost", ch);
}

void feed(KeyDecoder& d, char32_t ch, Counts& counts) {
    const bool idle = decoder_idle(d);
    const DecodeResult r = decode_char(d, ch);
    take(r, d, ch, counts);
    if (idle && ch < 0x80 && ch != esc) {
        // Outside a sequence an ASCII character is a key, as itself (NUL has
        // no plain code: any valid key will do).
        const PcKey want =
            ch == del ? PcKey{false, 8} : PcKey{false, static_cast<std::uint8_t>(ch)};
        if (r.status != DecodeStatus::key || r.refeed || (ch != 0 && r.key != want))
            fail("an ASCII character outside a sequence is not its key", ch);
    }
    if (idle && ch >= 0x80 && r.status == DecodeStatus::key && r.key.code < 32) {
        // A glyph such as U+2665 must not act as Ctrl-C, Enter or Esc.
        fail("a character beyond ASCII gives a control code", ch);
    }
    if (!r.refeed) return;
    const DecodeResult again = decode_char(d, ch);
    if (again.refeed) fail("a character handed back twice", ch);
    take(again, d, ch, counts);
}

void timeout(KeyDecoder& d, Counts& counts) {
    const bool escape = d.state == KeyDecoder::State::escape;
    const bool idle = decoder_idle(d);
    const DecodeResult r = decode_timeout(d);
    if (!decoder_idle(d)) fail("a timeout leaves a sequence open", 0);
    if (r.refeed) fail("a timeout hands a character back", 0);
    if (escape && (r.status != DecodeStatus::key || r.key != PcKey{false, 27}))
        fail("a pending Esc is not a lone Esc after a timeout", 0);
    if (idle) {
        if (r.status != DecodeStatus::nothing) fail("a timeout outside a sequence is a key", 0);
        return;
    }
    take(r, d, 0, counts);
}

// decode_whole names one key only when the stream gives exactly that key.
void check_whole(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PcKey whole;
    if (!decode_whole(bytes, whole)) return;
    check_key(whole, 0);
    KeyDecoder d;
    Counts counts;
    for (unsigned char b : bytes)
        feed(d, b, counts);
    timeout(d, counts);
    if (counts.keys != 1 || counts.swallowed != 0 || counts.last != whole)
        fail("decode_whole disagrees with the stream", 0);
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix;
    using namespace pellix::fuzz;
    KeyDecoder d;
    Counts counts;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == event_timeout) {
            timeout(d, counts);
        } else if (data[i] == event_wide && i + 3 < size) {
            const char32_t ch =
                static_cast<char32_t>(data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3]);
            feed(d, ch, counts);
            i += 3;
        } else {
            feed(d, data[i], counts);
        }
    }
    timeout(d, counts);
    check_whole(data, size);
    return 0;
}
