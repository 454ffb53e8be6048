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

// The menu row laid out by menu_row_layout: titles as " label ", tool buttons as "[label]",
// the arrows of a scrolled row as "◄" and "►".
ChromeRow menu_bar_cells(const Chrome& chrome);
// The status bar: parts left to right, separated by a vertical line; a part of width 0
// takes the rest of the row.
ChromeRow status_bar_cells(const Chrome& chrome);

// The menu title whose cells include column `col` of the menu row, or -1.
int menu_title_at(const Chrome& chrome, int col);
// The arrow of a scrolled menu row at column `col`: -1 the left one, 1 the right one, 0 none.
int menu_arrow_at(const Chrome& chrome, int col);
// The first title to show so that title `title` is on the row: the current first when it
// shows already, else the nearest first that shows it.
int first_title_showing(const Chrome& chrome, int title);
// The first title after a click on an arrow: to the right, the first hidden title; to the
// left, the titles up to the one before the first fill the row.
int scrolled_first_title(const Chrome& chrome, int direction);

}  // namespace tarvo
