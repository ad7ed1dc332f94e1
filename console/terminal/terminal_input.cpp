/*
 * Turns the bytes a terminal sends into queued PC key codes and terminal answers. feed_byte builds
 * characters from UTF-8 or the locale's single bytes, unless the decoder wants raw bytes, and
 * feed_char hands each character to the key decoder. handle then routes the decoder's result:
 * answers go to the reply queue, keys to the code queue, and Ctrl-Z and Ctrl-L become actions.
 * Callers take codes and answers from the front of their queues.
 */
#include "console/terminal/terminal_input.h"

#include <cstring>
#include <cwchar>

namespace pellix {

namespace {

constexpr std::uint8_t ctrl_c = 3, ctrl_l = 12, ctrl_z = 26;

// Reading no more than input_room() keeps the queue from filling; the
// check only keeps a caller that does not from writing past its end.
void push_key(TerminalInput& in, const PcKey& key) {
    // break_seen is set even when the queue has no room and the key itself is dropped.
    if (!key.extended && key.code == ctrl_c) in.break_seen = true;
    const int need = key.extended ? 2 : 1;
    // Both codes of an extended key are written or neither is, so the queue never holds a 0
    // without its scan code.
    if (in.count + need > TerminalInput::capacity) return;
    if (key.extended) in.codes[in.count++] = 0;
    in.codes[in.count++] = key.code;
}

// More answers than were asked for are dropped.
void push_reply(TerminalInput& in, const TerminalReply& reply) {
    if (in.reply_count < TerminalInput::reply_capacity) in.replies[in.reply_count++] = reply;
}

TerminalAction handle(TerminalInput& in, const DecodeResult& r) {
    if (r.status == DecodeStatus::reply) push_reply(in, r.reply);
    if (r.status != DecodeStatus::key) return TerminalAction::none;
    // Ctrl-Z only asks for a suspend and never reaches the queue.
    if (!r.key.extended && r.key.code == ctrl_z) return TerminalAction::suspend;
    push_key(in, r.key);
    return !r.key.extended && r.key.code == ctrl_l ? TerminalAction::repaint : TerminalAction::none;
}

TerminalAction feed_char(TerminalInput& in, char32_t ch) {
    const DecodeResult r = decode_char(in.decoder, ch);
    TerminalAction action = handle(in, r);
    // On refeed the decoder needs the same character again; a non-none action from the second pass
    // wins over the first.
    if (r.refeed) {
        const TerminalAction again = handle(in, decode_char(in.decoder, ch));
        if (again != TerminalAction::none) action = again;
    }
    return action;
}

// The character a byte above ASCII stands for in a single-byte locale.
char32_t locale_char(std::uint8_t byte) {
    const std::wint_t w = std::btowc(byte);
    // A byte the locale cannot map becomes U+FFFD.
    return w == WEOF ? 0xFFFD : static_cast<char32_t>(w);
}

}  // namespace

TerminalAction feed_byte(TerminalInput& in, std::uint8_t byte) {
    if (decoder_wants_raw_bytes(in.decoder)) return feed_char(in, byte);
    if (in.partial_left > 0) {
        if ((byte & 0xC0) == 0x80) {
            // For é (C3 A9), C3 leaves partial 0x03; A9 gives (0x03 << 6) | 0x29 = 0xE9.
            in.partial = (in.partial << 6) | (byte & 0x3F);
            if (--in.partial_left > 0) return TerminalAction::none;
            return feed_char(in, in.partial);
        }
        in.partial_left = 0;  // a broken character is dropped; this byte counts
    }
    if (byte < 0x80) return feed_char(in, byte);
    if (!in.utf8) return feed_char(in, locale_char(byte));
    // Lead bytes C0, C1 and F5 to FF, and continuation bytes with nothing pending, start no
    // character and are dropped.
    if (byte >= 0xC2 && byte <= 0xDF) {
        in.partial = byte & 0x1F;
        in.partial_left = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        in.partial = byte & 0x0F;
        in.partial_left = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        in.partial = byte & 0x07;
        in.partial_left = 3;
    }
    return TerminalAction::none;
}

std::size_t input_room(const TerminalInput& in) {
    // Four slots are kept back for a timeout's Alt key and a break. Each byte may end one two-code
    // key. For count 1000 this gives (1024 - 1000 - 4) / 2 = 10 bytes.
    const int free_codes = TerminalInput::capacity - in.count - 4;
    return free_codes > 0 ? static_cast<std::size_t>(free_codes / 2) : 0;
}

void note_break(TerminalInput& in) {
    push_key(in, PcKey{false, ctrl_c});
}

bool input_in_sequence(const TerminalInput& in) {
    return !decoder_idle(in.decoder);
}

void input_timeout(TerminalInput& in) {
    handle(in, decode_timeout(in.decoder));
}

bool take_code(TerminalInput& in, std::uint8_t& code) {
    if (in.count == 0) return false;
    code = in.codes[0];
    --in.count;
    // Every take shifts the remaining codes down one place.
    std::memmove(in.codes, in.codes + 1, static_cast<std::size_t>(in.count));
    return true;
}

void drop_codes(TerminalInput& in) {
    in.count = 0;
    // Resetting the decoder also drops a pending Esc.
    in.decoder = KeyDecoder{};
    in.partial_left = 0;
}

bool take_reply(TerminalInput& in, TerminalReply& reply) {
    if (in.reply_count == 0) return false;
    reply = in.replies[0];
    --in.reply_count;
    for (int i = 0; i < in.reply_count; ++i)
        in.replies[i] = in.replies[i + 1];
    return true;
}

}  // namespace pellix
