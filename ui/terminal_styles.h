// How the program's cells look on a terminal: the glyph of a CP850 byte and the style of a
// colour attribute for the terminal's number of colours.
#pragma once

#include <cstdint>

namespace tarvo::terminal {

// The character a CP850 byte is shown as: the code page's own character, the classic
// PC glyphs (☺ ☻ ♥ ... ▼) for the control bytes 0x01-0x1F and ⌂ for 0x7F.
char32_t display_glyph(std::uint8_t cp850);

// How a colour attribute (low nibble foreground, high nibble background, 8-15 bright)
// is shown on a terminal with `colours` colours. fg/bg are terminal colour numbers
// (-1: the terminal's default); bright foregrounds become bold with fewer than 16
// colours; without colours a light background is shown reversed.
struct CellStyle {
    int fg = -1, bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const CellStyle&) const = default;
};
// `own_palette`: on 256-colour terminals use fixed colours close to the program's
// palette instead of the terminal's 16 themed ones.
CellStyle cell_style(std::uint8_t attr, int colours, bool own_palette);

}  // namespace tarvo::terminal
