// Where the main window's chrome goes on a character terminal: the menu bar on the
// row above the 25 x 80 screen, the status bar on the row below. Shared by the
// backends that draw it and by whatever maps a mouse click to a menu title.
#pragma once

#include <array>
#include <cstdint>

#include "ui/backend.h"
#include "ui/screen.h"

namespace tarvo {

struct ChromeColours {
    static constexpr std::uint8_t kBar = 0x70;             // "N/W"
    static constexpr std::uint8_t kAccelerator = 0x74;     // "R/W"
    static constexpr std::uint8_t kDisabled = 0x78;        // "N+/W"
    static constexpr std::uint8_t kHighlighted = 0x1F;     // "W+/B"
    static constexpr std::uint8_t kHighlightedAccel = 0x1E;  // "GR+/B"
};

using ChromeRow = std::array<Cell, Screen::kCols>;

// The menu row laid out by menu_row_layout: titles as " label ", tool buttons as "[label]".
ChromeRow menu_bar_cells(const Chrome& chrome);
// The status bar: parts left to right, separated by a vertical line; a part of width 0
// takes the rest of the row.
ChromeRow status_bar_cells(const Chrome& chrome);

// The menu title whose cells include column `col` of the menu row, or -1.
int menu_title_at(const Chrome& chrome, int col);

}  // namespace tarvo
