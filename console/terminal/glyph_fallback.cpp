/*
 * Maps each of the 256 code page 437 codes to what the terminal can show in its place.
 * ascii_glyphs is indexed directly by code, so it must list exactly 256 characters; the 257th slot
 * only holds the literal's terminating NUL. line_glyphs lists only the codes that have a
 * line-drawing shape, and it is spread into a full 256-slot table at compile time, so each look-up
 * for a cell is one index.
 */
#include "console/terminal/glyph_fallback.h"

namespace pellix {

namespace {

// Accents dropped, Greek by its Latin letter, boxes as + - |, shades as #.
constexpr char ascii_glyphs[257] =
    " oOv****#o#mfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#_[]^"
    "aBGpSsutF0Od8oen=+><()/~o..vn2# ";

// One pair of the sparse list; codes without a pair stay LineGlyph::none.
struct LineEntry {
    std::uint8_t code;
    LineGlyph glyph;
};

// Double and mixed lines take the single shape: the terminal has no other.
constexpr LineEntry line_glyphs[] = {
    {0xC4, LineGlyph::hline},    {0xCD, LineGlyph::hline},    {0xB3, LineGlyph::vline},
    {0xBA, LineGlyph::vline},    {0xDA, LineGlyph::ulcorner}, {0xC9, LineGlyph::ulcorner},
    {0xD5, LineGlyph::ulcorner}, {0xD6, LineGlyph::ulcorner}, {0xBF, LineGlyph::urcorner},
    {0xBB, LineGlyph::urcorner}, {0xB8, LineGlyph::urcorner}, {0xB7, LineGlyph::urcorner},
    {0xC0, LineGlyph::llcorner}, {0xC8, LineGlyph::llcorner}, {0xD4, LineGlyph::llcorner},
    {0xD3, LineGlyph::llcorner}, {0xD9, LineGlyph::lrcorner}, {0xBC, LineGlyph::lrcorner},
    {0xBE, LineGlyph::lrcorner}, {0xBD, LineGlyph::lrcorner}, {0xC3, LineGlyph::ltee},
    {0xCC, LineGlyph::ltee},     {0xC6, LineGlyph::ltee},     {0xC7, LineGlyph::ltee},
    {0xB4, LineGlyph::rtee},     {0xB9, LineGlyph::rtee},     {0xB5, LineGlyph::rtee},
    {0xB6, LineGlyph::rtee},     {0xC2, LineGlyph::ttee},     {0xCB, LineGlyph::ttee},
    {0xD1, LineGlyph::ttee},     {0xD2, LineGlyph::ttee},     {0xC1, LineGlyph::btee},
    {0xCA, LineGlyph::btee},     {0xCF, LineGlyph::btee},     {0xD0, LineGlyph::btee},
    {0xC5, LineGlyph::plus},     {0xCE, LineGlyph::plus},     {0xD8, LineGlyph::plus},
    {0xD7, LineGlyph::plus},     {0xB0, LineGlyph::board},    {0xB1, LineGlyph::board},
    {0xB2, LineGlyph::ckboard},  {0xDB, LineGlyph::block},    {0xDC, LineGlyph::block},
    {0xDD, LineGlyph::block},    {0xDE, LineGlyph::block},    {0xDF, LineGlyph::block},
    {0xFE, LineGlyph::block},    {0x18, LineGlyph::uarrow},   {0x1E, LineGlyph::uarrow},
    {0x19, LineGlyph::darrow},   {0x1F, LineGlyph::darrow},   {0x1B, LineGlyph::larrow},
    {0x11, LineGlyph::larrow},   {0x1A, LineGlyph::rarrow},   {0x10, LineGlyph::rarrow},
    {0xF8, LineGlyph::degree},   {0xF1, LineGlyph::plminus},  {0xF3, LineGlyph::lequal},
    {0xF2, LineGlyph::gequal},   {0xE3, LineGlyph::pi},       {0x9C, LineGlyph::sterling},
    {0xFA, LineGlyph::bullet},   {0xF9, LineGlyph::bullet},   {0x07, LineGlyph::bullet},
    {0x04, LineGlyph::diamond},
};

// By code, for the writer's look-up of every cell it sends.
struct LineTable {
    // Value-initialised, so every slot starts as the first enumerator, LineGlyph::none.
    LineGlyph glyph[256] = {};
};
// Runs at compile time. If a code appeared twice in line_glyphs, the later entry would win.
constexpr LineTable line_table = [] {
    LineTable t;
    for (const LineEntry& e : line_glyphs)
        t.glyph[e.code] = e.glyph;
    return t;
}();

}  // namespace

// A std::uint8_t is always 0..255, so the index never leaves the table and needs no check.
LineGlyph line_glyph_for(std::uint8_t code) {
    return line_table.glyph[code];
}

// The code is at most 255, so the look-up never reaches the literal's terminating NUL at index
// 256.
char ascii_glyph_for(std::uint8_t code) {
    return ascii_glyphs[code];
}

}  // namespace pellix
