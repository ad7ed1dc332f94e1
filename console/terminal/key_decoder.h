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
    nothing,    // the input ended a sequence that means no key; swallowed whole
    reply       // the terminal answered a question (in the result); no key
};

// What a terminal answers to the back end's questions.
struct TerminalReply {
    enum class Kind : std::uint8_t {
        mode,        // a DEC private mode's state (DECRPM)
        attributes,  // the device attributes (DA1): sent after the answers asked before it
    } kind = Kind::mode;
    std::uint16_t mode = 0;  // the mode a mode report is about
    // 0 not recognised, 1 set, 2 reset, 3 permanently set, 4 permanently reset
    std::uint8_t value = 0;
    friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::need_more;
    PcKey key;
    // The character that arrived did not belong to the sequence in progress:
    // feed it again once the result is handled, so it is not lost.
    bool refeed = false;
    TerminalReply reply;  // with status reply
};

struct KeyDecoder {
    enum class State : std::uint8_t {
        ground,
        escape,
        csi,
        csi_bracket,
        ss3,
        control_string,  // OSC, DCS, APC, PM or SOS: swallowed up to its end
        string_escape,   // an Esc inside one: the end, or a new sequence
        mouse            // an X10 mouse report's three raw bytes
    } state = State::ground;
    static constexpr int param_capacity = 16;
    char params[param_capacity] = {};  // parameter and intermediate bytes of a CSI
    int param_length = 0;
    bool params_cut = false;  // more came than params holds: no key, though still a reply
    // The letter after Esc that opened a control string, and whether anything
    // followed it: Esc and that letter alone, cut by a pause, are an Alt key.
    char32_t string_opener = 0;
    bool string_started = false;
    int mouse_left = 0;
};

// ch is a Unicode character as the terminal library delivers it (an ASCII
// byte inside sequences).
DecodeResult decode_char(KeyDecoder& d, char32_t ch);
// The next character did not come in time: a pending Esc is a lone Esc.
DecodeResult decode_timeout(KeyDecoder& d);
bool decoder_idle(const KeyDecoder& d);
// A mouse report's coordinates are raw bytes, not characters: the caller
// hands them over undecoded while this holds.
bool decoder_wants_raw_bytes(const KeyDecoder& d);

// The key a whole byte string stands for (such as a terminfo key definition),
// or nothing when it is not exactly one known key.
bool decode_whole(std::string_view bytes, PcKey& key);

}  // namespace pellix
