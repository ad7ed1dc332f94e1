// Turns what a terminal sends (characters, escape sequences, the absence of
// a following byte) into PC key codes. No I/O: the back end reads and feeds.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix {

// One decoded key: a plain code, or an extended key (0 then scan code).
struct PcKey {
    bool extended = false;
    std::uint8_t code = 0;
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

enum class DecodeStatus : std::uint8_t {
    need_more,  // inside a sequence: feed the next character, or timeout
    key,        // a key is ready in the result
    nothing     // the input ended a sequence that means no key; swallowed whole
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::need_more;
    PcKey key;
    // The character that arrived did not belong to the sequence in progress:
    // feed it again once the result is handled, so it is not lost.
    bool refeed = false;
};

struct KeyDecoder {
    enum class State : std::uint8_t { ground, escape, csi, csi_bracket, ss3 } state = State::ground;
    static constexpr int param_capacity = 16;
    char params[param_capacity] = {};  // parameter and intermediate bytes of a CSI
    int param_length = 0;
};

// ch is a Unicode character as the terminal library delivers it (an ASCII
// byte inside sequences).
DecodeResult decode_char(KeyDecoder& d, char32_t ch);
// The next character did not come in time: a pending Esc is a lone Esc.
DecodeResult decode_timeout(KeyDecoder& d);
bool decoder_idle(const KeyDecoder& d);

// The key a whole byte string stands for (such as a terminfo key definition),
// or nothing when it is not exactly one known key.
bool decode_whole(std::string_view bytes, PcKey& key);

}  // namespace pellix
