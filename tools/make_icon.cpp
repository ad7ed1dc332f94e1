// Draws the Windows viewers' icon at build time: a little PC text screen (a
// blue page under a grey title band, lines of text, the status row) in the
// sizes Explorer and the task bar ask for, written as one .ico file.
// Usage: make-icon OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};
// The PC's colours the viewer's own screens use.
constexpr Rgb blue{0x00, 0x00, 0xAA}, grey{0xAA, 0xAA, 0xAA}, white{0xFF, 0xFF, 0xFF},
    yellow{0xFF, 0xFF, 0x55}, black{0x00, 0x00, 0x00};

// The colour of pixel (x, y) of a size x size picture, y from the top.
Rgb pixel(int size, int x, int y) {
    const double u = (x + 0.5) / size, v = (y + 0.5) / size;
    if (u < 0.06 || u > 0.94 || v < 0.06 || v > 0.94) return black;  // the frame
    if (v < 0.2) return u > 0.2 && u < 0.8 && v > 0.11 && v < 0.15 ? black : grey;
    if (v > 0.84) return u > 0.7 && u < 0.88 && v > 0.87 && v < 0.91 ? black : grey;
    // Four lines of text, the second highlighted, ragged at the right.
    const double right[] = {0.82, 0.6, 0.74, 0.5};
    for (int line = 0; line < 4; ++line) {
        const double top = 0.28 + line * 0.14;
        if (v > top && v < top + 0.06 && u > 0.14 && u < right[line])
            return line == 1 ? yellow : white;
    }
    return blue;
}

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One image as an icon holds it: a bitmap header of twice the height (the
// colours, then the transparency mask), rows from the bottom up.
std::string icon_image(int size) {
    std::string out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);   // planes
    put16(out, 32);  // bits a pixel: blue, green, red, alpha
    for (int i = 0; i < 6; ++i)
        put32(out, 0);  // no compression, sizes and palette left to the reader
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Rgb c = pixel(size, x, y);
            out += static_cast<char>(c.b);
            out += static_cast<char>(c.g);
            out += static_cast<char>(c.r);
            out += static_cast<char>(0xFF);
        }
    }
    // Every pixel is opaque: the mask is all zero, rows padded to 32 bits.
    const int mask_row = ((size + 31) / 32) * 4;
    out.append(static_cast<std::size_t>(mask_row * size), '\0');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon OUTPUT.ico\n");
        return 2;
    }
    constexpr int sizes[] = {16, 24, 32, 48};
    constexpr int count = sizeof sizes / sizeof sizes[0];
    std::string images[count];
    std::string out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, count);
    std::uint32_t offset = 6 + 16 * count;
    for (int i = 0; i < count; ++i) {
        images[i] = icon_image(sizes[i]);
        out += static_cast<char>(sizes[i]);
        out += static_cast<char>(sizes[i]);
        out += '\0';  // no palette
        out += '\0';
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images)
        out += image;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() ||
        std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
