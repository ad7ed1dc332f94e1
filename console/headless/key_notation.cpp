/*
 * Turns the key notation of tests into a KeyScript of steps: a bare character is one step with its
 * byte as the code, a space is skipped, and the text between '<' and '>' is read as a break, a
 * pause, a raw code or a named key. Every step goes through add, which refuses once the script is
 * full, so any failure makes the parse return false with out holding the steps read so far.
 */
#include "console/headless/key_notation.h"

namespace pellix {

namespace {

bool add(KeyScript& out, const ScriptedKey& k) {
    if (out.count >= key_script_capacity) return false;
    out.steps[out.count++] = k;
    return true;
}

// Digits only, at most 65535 (a pause longer than a minute means nothing).
bool read_number(std::string_view digits, std::uint32_t& n) {
    n = 0;
    if (digits.empty()) return false;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + static_cast<std::uint32_t>(ch - '0');
        // Testing after each digit keeps n from overflowing: "70000" fails at its fifth digit.
        if (n > 65535) return false;
    }
    return true;
}

bool add_named(KeyScript& out, std::string_view name) {
    if (name == "Break") return add(out, ScriptedKey{key_break, true});
    if (name == "Pause") return add(out, ScriptedKey{0, false, true});
    std::uint32_t n = 0;
    if (name.starts_with("Polls:")) {
        return read_number(name.substr(6), n) && add(out, ScriptedKey{0, false, true, n, 0});
    }
    if (name.starts_with("Ms:")) {
        return read_number(name.substr(3), n) && add(out, ScriptedKey{0, false, true, 0, n});
    }
    // A lone "#" is too short here and falls through to the names, which lack it; "<#300>" reads
    // 300 and fails the 255 test.
    if (name.size() > 1 && name[0] == '#') {
        return read_number(name.substr(1), n) && n <= 255 &&
               add(out, ScriptedKey{static_cast<std::uint8_t>(n)});
    }
    for (const NamedKey& k : named_keys) {
        if (k.name != name) continue;
        // An extended key takes two steps, 0 then its scan code, and fails if either does not fit.
        if (k.extended && !add(out, ScriptedKey{0})) return false;
        return add(out, ScriptedKey{k.code});
    }
    return false;
}

}  // namespace

bool parse_key_notation(std::string_view keys, KeyScript& out) {
    out.count = 0;
    std::size_t i = 0;
    while (i < keys.size()) {
        if (keys[i] == ' ') {
            ++i;
            continue;
        }
        if (keys[i] != '<') {
            // Each byte of a multibyte UTF-8 character becomes its own step.
            if (!add(out, ScriptedKey{static_cast<std::uint8_t>(keys[i++])})) return false;
            continue;
        }
        const std::size_t close = keys.find('>', i);
        // An unclosed '<' fails the whole script; "<>" gives an empty name that matches nothing.
        if (close == std::string_view::npos) return false;
        const std::string_view name = keys.substr(i + 1, close - i - 1);
        i = close + 1;
        if (!add_named(out, name)) return false;
    }
    return true;
}

}  // namespace pellix
