/*
 * Builds candidate byte sequences that fail as a whole once any piece is missing or too long, and
 * lets steps keep the shorter of the repeated and counted forms. Chosen bytes go into a sink that
 * stores them or only counts them, and a piece that does not fit marks the update cut.
 */
#include "console/terminal/writer_sequence.h"

#include <cstring>

namespace pellix::writer {

void add(Seq& s, const char* p, std::size_t n) {
    // A failed sequence stays failed, and a piece that would overflow b is not copied in part.
    if (!s.ok || s.n + n > sizeof s.b) {
        s.ok = false;
        return;
    }
    std::memcpy(s.b + s.n, p, n);
    s.n += n;
}

void add_cap(Seq& s, const TerminalDescription& d, Cap cap, int times) {
    if (!has(d, cap)) {
        s.ok = false;
        return;
    }
    for (int i = 0; i < times && s.ok; ++i)
        add(s, capability(d, cap), capability_length(d, cap));
}

void add_expanded(Seq& s, const TerminalDescription& d, Cap cap, int p1, int p2) {
    char tmp[piece_limit];
    const std::size_t n = expand(d, cap, p1, p2, tmp, sizeof tmp);
    // An expansion of zero bytes counts as missing.
    if (n == 0) {
        s.ok = false;
        return;
    }
    add(s, tmp, n);
}

const Seq& shorter(const Seq& a, const Seq& b) {
    if (!b.ok) return a;
    if (!a.ok) return b;
    return b.n < a.n ? b : a;
}

Seq steps(const TerminalDescription& d, Cap one, Cap counted, int n) {
    Seq repeated, parm;
    // The repeated form is tried only when it fits in one piece; otherwise the counted form is the
    // only candidate.
    if (n * capability_length(d, one) <= piece_limit) {
        add_cap(repeated, d, one, n);
    } else {
        repeated.ok = false;
    }
    add_expanded(parm, d, counted, n);
    return shorter(repeated, parm);
}

Sink counting_sink() {
    // Never full: a count is never cut short.
    return Sink{nullptr, 0, static_cast<std::size_t>(-1) / 2};
}

bool room(const Ctx& c, std::size_t n) {
    return c.out.length + n <= c.out.limit;
}

void put(Ctx& c, const char* p, std::size_t n) {
    if (!room(c, n)) {
        c.cut = true;
        return;
    }
    if (c.out.bytes != nullptr) std::memcpy(c.out.bytes + c.out.length, p, n);
    c.out.length += n;
}

void put_seq(Ctx& c, const Seq& s) {
    if (s.ok) put(c, s.b, s.n);
}

void put_cap(Ctx& c, Cap cap) {
    put(c, capability(c.d, cap), capability_length(c.d, cap));
}

}  // namespace pellix::writer
