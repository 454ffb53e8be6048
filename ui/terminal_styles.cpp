#include "ui/terminal_styles.h"

#include "core/cp850.h"

namespace tarvo::terminal {

char32_t display_glyph(std::uint8_t b) {
    // The classic PC glyphs of the control bytes.
    static constexpr char32_t kLow[32] = {
        U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
        U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
        U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
        U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    };
    if (b < 0x20) return kLow[b];
    if (b == 0x7F) return U'\u2302';  // ⌂
    const char32_t ch = cp850_to_unicode(b);
    if (ch == U'\u00AD') return U'-';  // a soft hyphen is invisible on most terminals
    return ch;
}

namespace {
// PC colour index -> curses colour number (curses orders red before blue).
constexpr int kCursesOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// PC colour index -> xterm 256-colour number close to the program's palette: red is
// pure red, light grey a warm white, blue a steel blue; their bright variants of red
// and blue are the same colours.
constexpr int kOwnPalette[16] = {16, 25, 34, 37, 196, 127, 130, 255,
                                 240, 25, 83, 87, 196, 207, 227, 231};
}  // namespace

CellStyle cell_style(std::uint8_t attr, int colours, bool own_palette) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    CellStyle s;
    if (colours >= 256 && own_palette) {
        s.fg = kOwnPalette[fg];
        s.bg = kOwnPalette[bg];
    } else if (colours >= 16) {
        s.fg = kCursesOrder[fg & 7] + (fg & 8);
        s.bg = kCursesOrder[bg & 7] + (bg & 8);
    } else if (colours >= 8) {
        s.fg = kCursesOrder[fg & 7];
        s.bg = kCursesOrder[bg & 7];  // a bright background cannot be shown: its dark one
        s.bold = fg & 8;
    } else {
        // Monochrome: light grey or bright backgrounds shown reversed.
        s.bold = fg & 8;
        s.reverse = bg == 7 || bg >= 8;
    }
    return s;
}

}  // namespace tarvo::terminal
