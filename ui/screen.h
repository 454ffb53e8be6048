// The 25 x 80 character screen: the application's only drawing surface. Each cell holds
// a code page 850 byte and a colour attribute (low nibble foreground, high background).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x70;  // "N/W"
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    Screen() { clear(0x70); }

    void clear(std::uint8_t attr);
    // Out-of-range positions are ignored (clipped), never an error.
    void put(int row, int col, std::uint8_t ch, std::uint8_t attr);
    // Writes CP850 text from (row, col) on one row, clipped at the right edge.
    void write(int row, int col, std::string_view text, std::uint8_t attr);
    void set_attr(int row, int col, int length, std::uint8_t attr);
    void fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
    const Cell& at(int row, int col) const;

    // Saved regions (rectangles inclusive, clipped to the screen).
    struct Region {
        int top = 0, left = 0, bottom = -1, right = -1;
        std::vector<Cell> cells;
    };
    Region save(int top, int left, int bottom, int right) const;
    void restore(const Region& region);

    // Cursor.
    void set_cursor(int row, int col, bool visible = true) { cursor_row_ = row; cursor_col_ = col; cursor_visible_ = visible; }
    void hide_cursor() { cursor_visible_ = false; }
    int cursor_row() const { return cursor_row_; }
    int cursor_col() const { return cursor_col_; }
    bool cursor_visible() const { return cursor_visible_; }

    // Text of one row / of the whole screen, converted to UTF-8 (for tests and dumps).
    std::string row_text(int row) const;
    std::string dump() const;
    // The CP850 bytes of a stretch of a row.
    std::string bytes(int row, int col, int length) const;

    // Counts changes, so that a backend can tell when to redraw.
    std::uint64_t version() const { return version_; }

private:
    std::array<std::array<Cell, kCols>, kRows> cells_{};
    int cursor_row_ = 0, cursor_col_ = 0;
    bool cursor_visible_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace tarvo
