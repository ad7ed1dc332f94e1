// The key notation of tests and fuzz seeds: "a b <PgDn> <F1> <Alt-1> <Esc>".
// <#127> is the raw code 127 and <Break> a break request (Ctrl-C). Pauses:
// <Polls:N> holds the following keys back for N looks for a key or until the
// program waits; <Ms:N> for N ms of the clock or until the program waits;
// <Pause> until the program waits again (the keys after it are typed only
// once the program waits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellix {

// One step of a key script: a code, a break request or a pause.
struct ScriptedKey {
    std::uint8_t code = 0;
    bool is_break = false;
    bool is_pause = false;
    std::uint32_t polls = 0;  // of a pause: 0 and ms 0 is <Pause>
    std::uint32_t ms = 0;
};

// One extended key is two steps (0, then its scan code).
inline constexpr std::size_t key_script_capacity = 512;

struct KeyScript {
    ScriptedKey steps[key_script_capacity];
    std::size_t count = 0;
};

// False on an unknown name, a broken number or more steps than fit.
bool parse_key_notation(std::string_view keys, KeyScript& out);

}  // namespace pellix
