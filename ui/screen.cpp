#include "ui/screen.h"

#include <algorithm>

#include "core/cp850.h"

namespace tarvo {

void Screen::clear(std::uint8_t attr) {
    for (auto& row : cells_) row.fill(Cell{' ', attr});
    ++version_;
}

void Screen::put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
    cells_[row][col] = Cell{ch, attr};
    ++version_;
}

void Screen::write(int row, int col, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        put(row, col + int(i), static_cast<std::uint8_t>(text[i]), attr);
}

void Screen::set_attr(int row, int col, int length, std::uint8_t attr) {
    if (row < 0 || row >= kRows) return;
    for (int c = std::max(col, 0); c < std::min(col + length, kCols); ++c) cells_[row][c].attr = attr;
    ++version_;
}

void Screen::fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
    for (int r = std::max(top, 0); r <= std::min(bottom, kRows - 1); ++r)
        for (int c = std::max(left, 0); c <= std::min(right, kCols - 1); ++c) cells_[r][c] = Cell{ch, attr};
    ++version_;
}

const Cell& Screen::at(int row, int col) const {
    static const Cell kOutside{};
    if (row < 0 || row >= kRows || col < 0 || col >= kCols) return kOutside;
    return cells_[row][col];
}

Screen::Region Screen::save(int top, int left, int bottom, int right) const {
    Region r;
    r.top = std::max(top, 0);
    r.left = std::max(left, 0);
    r.bottom = std::min(bottom, kRows - 1);
    r.right = std::min(right, kCols - 1);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) r.cells.push_back(cells_[row][col]);
    return r;
}

void Screen::restore(const Region& r) {
    std::size_t i = 0;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            if (i < r.cells.size()) cells_[row][col] = r.cells[i++];
    ++version_;
}

std::string Screen::row_text(int row) const {
    std::string bytes_of_row;
    if (row < 0 || row >= kRows) return {};
    for (const Cell& c : cells_[row]) bytes_of_row.push_back(char(c.ch));
    return cp850_to_utf8(bytes_of_row);
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 0; r < kRows; ++r) {
        out += row_text(r);
        out += '\n';
    }
    return out;
}

std::string Screen::bytes(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out.push_back(char(at(row, c).ch));
    return out;
}

}  // namespace tarvo
