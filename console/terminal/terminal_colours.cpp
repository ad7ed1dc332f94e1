#include "console/terminal/terminal_colours.h"

namespace pellix {

CursesLook look_of(std::uint8_t attr, std::uint8_t kind, bool bright_backgrounds,
                   bool blink_is_bright) {
    CursesLook look;
    const int fg = attr & 0x0F;
    const bool bit7 = (attr & 0x80) != 0;
    if (kind == 1) {
        // A monochrome display reads the byte by its own rules.
        const int mono_fg = attr & 7, mono_bg = (attr >> 4) & 7;
        look.invisible = mono_fg == 0 && mono_bg == 0;
        look.reverse = mono_fg == 0 && mono_bg == 7;
        look.underline = mono_fg == 1;
        look.bold = (attr & 8) != 0;
        look.blink = bit7;
        return look;
    }
    const int bg = bright_backgrounds ? attr >> 4 : (attr >> 4) & 7;
    look.blink = bit7 && !bright_backgrounds;
    if (kind == 3) {
        look.pair = pair_for_16(fg, bg);
        return look;
    }
    look.pair = pair_for_8(fg, bg);
    look.bold = fg >= 8;
    if (bg >= 8 && blink_is_bright) look.blink = true;
    return look;
}

}  // namespace pellix
