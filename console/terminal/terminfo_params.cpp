#include "console/terminal/terminfo_params.h"

#include <cstdint>

namespace pellix {

namespace {

// Counts every byte of the result, writes only those that fit.
struct Output {
    char* out;
    std::size_t size;
    std::size_t used = 0;
};

void put(Output& o, char c) {
    if (o.used < o.size) o.out[o.used] = c;
    ++o.used;
}

struct Stack {
    int value[terminfo_stack_capacity];
    int count = 0;
};

void push(Stack& s, int v) {
    if (s.count < terminfo_stack_capacity) s.value[s.count++] = v;
}

int pop(Stack& s) {
    return s.count > 0 ? s.value[--s.count] : 0;
}

// Numbers wrap as the machine's 32-bit ones do, without undefined behaviour.
int wrap(std::uint32_t u) {
    return static_cast<int>(u);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A printf-like conversion: %[:][-+# ]*[0...][width][.precision](d|o|x|X|s).
struct Conversion {
    bool minus = false, plus = false, space = false, hash = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char kind = 0;
    std::size_t length = 0;  // of the text after the '%'
};

// Digits up to a sane limit: a longer field is cut anyway.
int read_number(const char* s, std::size_t& i) {
    int n = 0;
    for (; is_digit(s[i]); ++i)
        n = n < 100000 ? n * 10 + (s[i] - '0') : n;
    return n;
}

// s is the text after '%'. False where it is no conversion.
bool parse_conversion(const char* s, Conversion& c) {
    std::size_t i = s[0] == ':' ? 1 : 0;
    for (;; ++i) {
        if (s[i] == '-') {
            c.minus = true;
        } else if (s[i] == '+') {
            c.plus = true;
        } else if (s[i] == '#') {
            c.hash = true;
        } else if (s[i] == ' ') {
            c.space = true;
        } else {
            break;
        }
    }
    for (; s[i] == '0'; ++i)
        c.zero = true;
    c.width = read_number(s, i);
    if (s[i] == '.') {
        ++i;
        if (!is_digit(s[i])) return false;
        c.precision = read_number(s, i);
    }
    const char kind = s[i];
    if (kind != 'd' && kind != 'o' && kind != 'x' && kind != 'X' && kind != 's') return false;
    c.kind = kind;
    c.length = i + 1;
    return true;
}

// One conversion's text, at most terminfo_field_max bytes of it.
void put_field(Output& o, const Conversion& c, int value) {
    std::size_t left = terminfo_field_max;
    const auto emit = [&o, &left](char ch, int times) {
        for (int i = 0; i < times && left > 0; ++i, --left)
            put(o, ch);
    };
    char digits[12];  // 32 bits in octal: 11 digits
    int digit_count = 0;
    char sign = 0;
    const char* prefix = "";
    int precision_zeros = 0;
    if (c.kind != 's') {
        std::uint32_t u = static_cast<std::uint32_t>(value);
        if (c.kind == 'd') {
            if (value < 0) {
                sign = '-';
                u = 0u - u;
            } else if (c.plus) {
                sign = '+';
            } else if (c.space) {
                sign = ' ';
            }
        }
        const unsigned base = c.kind == 'd' ? 10 : c.kind == 'o' ? 8 : 16;
        const char* symbols = c.kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        char reversed[12];
        int n = 0;
        for (std::uint32_t v = u; v != 0; v /= base)
            reversed[n++] = symbols[v % base];
        if (n == 0 && c.precision != 0) reversed[n++] = '0';
        for (int i = 0; i < n; ++i)
            digits[i] = reversed[n - 1 - i];
        digit_count = n;
        if (c.precision > digit_count) precision_zeros = c.precision - digit_count;
        if (c.hash && c.kind == 'o' && precision_zeros == 0 &&
            (digit_count == 0 || digits[0] != '0'))
            precision_zeros = 1;
        if (c.hash && u != 0 && c.kind == 'x') prefix = "0x";
        if (c.hash && u != 0 && c.kind == 'X') prefix = "0X";
    }
    int prefix_length = 0;
    while (prefix[prefix_length] != '\0')
        ++prefix_length;
    const int body = (sign != 0 ? 1 : 0) + prefix_length + precision_zeros + digit_count;
    const int pad = c.width > body ? c.width - body : 0;
    const bool zero_pad = c.zero && !c.minus && c.precision < 0 && c.kind != 's';
    if (!c.minus && !zero_pad) emit(' ', pad);
    if (sign != 0) emit(sign, 1);
    for (int i = 0; i < prefix_length; ++i)
        emit(prefix[i], 1);
    if (zero_pad) emit('0', pad);
    emit('0', precision_zeros);
    for (int i = 0; i < digit_count; ++i)
        emit(digits[i], 1);
    if (c.minus) emit(' ', pad);
}

// From just after a %t whose test failed (to_else) or a %e: the text after
// the matching %e (only when to_else) or %; at this depth, or the end.
const char* skip_branch(const char* p, bool to_else) {
    int depth = 0;
    while (*p != '\0') {
        if (p[0] != '%' || p[1] == '\0') {
            ++p;
            continue;
        }
        const char c = p[1];
        p += 2;
        if (c == '?') {
            ++depth;
        } else if (c == ';') {
            if (depth == 0) return p;
            --depth;
        } else if (c == 'e' && depth == 0 && to_else) {
            return p;
        }
    }
    return p;
}

int variable_index(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + (c - 'A');
    return -1;
}

// a op b for the two-operand operators; false for any other character.
bool binary(char op, int a, int b, int& result) {
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
        case '+': result = wrap(ua + ub); return true;
        case '-': result = wrap(ua - ub); return true;
        case '*': result = wrap(ua * ub); return true;
        case '/': result = b == 0 ? 0 : (b == -1 ? wrap(0u - ua) : a / b); return true;
        case 'm': result = b == 0 || b == -1 ? 0 : a % b; return true;
        case '&': result = a & b; return true;
        case '|': result = a | b; return true;
        case '^': result = a ^ b; return true;
        case '=': result = a == b; return true;
        case '>': result = a > b; return true;
        case '<': result = a < b; return true;
        case 'A': result = a != 0 && b != 0; return true;
        case 'O': result = a != 0 || b != 0; return true;
    }
    return false;
}

// The widest text a conversion gives: its width, or its digits (11 at most
// for 32 bits) behind a sign or a prefix and the precision's zeros.
std::size_t field_bound(const Conversion& c) {
    const std::size_t digits =
        c.kind == 's' ? 0 : 2 + static_cast<std::size_t>(c.precision > 11 ? c.precision : 11) + 1;
    const std::size_t widest = static_cast<std::size_t>(c.width) > digits ? c.width : digits;
    return widest < terminfo_field_max ? widest : terminfo_field_max;
}

}  // namespace

std::size_t terminfo_result_bound(const char* format) {
    // run_terminfo starts an operation or a text byte at each position at
    // most once, and never goes back; so no run gives more than the sum.
    std::size_t bound = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        Conversion conv;
        bound +=
            at[0] == '%' && at[1] != '\0' && parse_conversion(at + 1, conv) ? field_bound(conv) : 1;
    }
    return bound;
}

std::size_t run_terminfo(const char* format, const int (&params)[terminfo_param_count], char* out,
                         std::size_t size) {
    Output o{out, size};
    Stack stack;
    int p[terminfo_param_count];
    for (int i = 0; i < terminfo_param_count; ++i)
        p[i] = params[i];
    int variables[52] = {};
    const char* at = format;
    while (*at != '\0') {
        if (*at != '%') {
            put(o, *at++);
            continue;
        }
        const char* s = at + 1;
        const char c = s[0];
        // Where the text goes on; null: not an operation, the '%' is text.
        const char* next = nullptr;
        int result = 0;
        if (c == '%') {
            put(o, '%');
            next = s + 1;
        } else if (c == 'p' && s[1] >= '1' && s[1] <= '9') {
            push(stack, p[s[1] - '1']);
            next = s + 2;
        } else if (c == 'P' && variable_index(s[1]) >= 0) {
            variables[variable_index(s[1])] = pop(stack);
            next = s + 2;
        } else if (c == 'g' && variable_index(s[1]) >= 0) {
            push(stack, variables[variable_index(s[1])]);
            next = s + 2;
        } else if (c == '\'' && s[1] != '\0' && s[2] == '\'') {
            push(stack, static_cast<unsigned char>(s[1]));
            next = s + 3;
        } else if (c == '{' && is_digit(s[1])) {
            std::uint32_t n = 0;
            std::size_t i = 1;
            for (; is_digit(s[i]); ++i)
                n = n * 10 + static_cast<std::uint32_t>(s[i] - '0');
            if (s[i] == '}') {
                push(stack, wrap(n));
                next = s + i + 1;
            }
        } else if (c == 'l') {
            // The length of a string; numbers are all this stack holds.
            pop(stack);
            push(stack, 0);
            next = s + 1;
        } else if (c == '!' || c == '~') {
            const int v = pop(stack);
            push(stack, c == '!' ? v == 0 : ~v);
            next = s + 1;
        } else if (c != '\0' && binary(c, 0, 1, result)) {
            const int b = pop(stack);
            const int a = pop(stack);
            binary(c, a, b, result);
            push(stack, result);
            next = s + 1;
        } else if (c == 'i') {
            p[0] = wrap(static_cast<std::uint32_t>(p[0]) + 1);
            p[1] = wrap(static_cast<std::uint32_t>(p[1]) + 1);
            next = s + 1;
        } else if (c == 'c') {
            put(o, static_cast<char>(pop(stack)));
            next = s + 1;
        } else if (c == '?' || c == ';') {
            next = s + 1;
        } else if (c == 't') {
            next = pop(stack) != 0 ? s + 1 : skip_branch(s + 1, true);
        } else if (c == 'e') {
            next = skip_branch(s + 1, false);
        } else {
            Conversion conv;
            if (parse_conversion(s, conv)) {
                put_field(o, conv, pop(stack));
                next = s + conv.length;
            }
        }
        if (next == nullptr) {
            put(o, '%');
            next = s;
        }
        at = next;
    }
    return o.used <= size ? o.used : 0;
}

}  // namespace pellix
