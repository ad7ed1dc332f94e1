// The bytes a terminal sends, turned into PC key codes: characters assembled
// from UTF-8 (or the locale's single bytes), escape sequences through the
// key decoder, a lone Esc once nothing follows in time. No I/O: the back end
// reads the bytes and says when time ran out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/terminal/key_decoder.h"

namespace pellix {

// What the back end does itself rather than pass on as a key.
enum class TerminalAction : std::uint8_t { none, suspend, repaint };

struct TerminalInput {
    KeyDecoder decoder;
    bool utf8 = true;  // the locale's character set
    // A UTF-8 character still arriving.
    char32_t partial = 0;
    int partial_left = 0;
    // Key codes not yet taken; an extended key is two (0, then its scan code).
    // The back end reads no more than input_room() bytes at a time, so a
    // burst of typing waits in the terminal rather than being lost here.
    static constexpr int capacity = 1024;
    std::uint8_t codes[capacity];
    int count = 0;
    bool break_seen = false;  // a Ctrl-C came (the break request)
    // The terminal's answers, not yet taken; they never become keys.
    static constexpr int reply_capacity = 8;
    TerminalReply replies[reply_capacity];
    int reply_count = 0;
};

// One byte from the terminal. Ctrl-Z asks to suspend and is no key; Ctrl-L
// asks for a repaint and is still a key (whatever it means to the program).
TerminalAction feed_byte(TerminalInput& in, std::uint8_t byte);
// How many bytes may be fed now with room for every key they can make: a
// byte ends at most one key, and a timeout (an Alt key at most) and a
// break request may add theirs.
std::size_t input_room(const TerminalInput& in);
// A break request from outside the terminal (SIGINT): queued as Ctrl-C is.
void note_break(TerminalInput& in);
// Whether a sequence is waiting for its next byte (a pending Esc).
bool input_in_sequence(const TerminalInput& in);
// No byte came in time: a pending Esc is a lone Esc.
void input_timeout(TerminalInput& in);

// Takes the next code; false when none is waiting.
bool take_code(TerminalInput& in, std::uint8_t& code);
// Drops the waiting codes and any half-read sequence; answers stay.
void drop_codes(TerminalInput& in);
// Takes the oldest answer; false when none is waiting.
bool take_reply(TerminalInput& in, TerminalReply& reply);

}  // namespace pellix
