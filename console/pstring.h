// A string that carries its length and holds at most 255 bytes, as every string
// of the viewer does; appending past the capacity drops the excess.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pellix {

struct PString {
    static constexpr int capacity = 255;
    std::uint8_t length = 0;
    std::uint8_t bytes[capacity] = {};

    PString() = default;
    PString(const char* s) { append(s); }  // NOLINT: literal texts read naturally

    void clear() { length = 0; }
    void push_back(std::uint8_t b) {
        if (length < capacity) bytes[length++] = b;
    }
    void append(const char* s) {
        for (; *s; ++s)
            push_back(static_cast<std::uint8_t>(*s));
    }
    void append(const PString& s) {
        for (int i = 0; i < s.length; ++i)
            push_back(s.bytes[i]);
    }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes), length}; }
    friend bool operator==(const PString& a, const PString& b) { return a.view() == b.view(); }
};

}  // namespace pellix
