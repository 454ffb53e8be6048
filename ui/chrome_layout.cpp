#include "ui/chrome_layout.h"

#include <algorithm>

namespace tarvo {
namespace {

constexpr std::uint8_t kVerticalLine = 0xB3;  // "│" in CP850

// First and one-past-last column of menu title i.
struct Span {
    int begin, end;
};

Span title_span(const Chrome& chrome, std::size_t index) {
    int col = 0;
    for (std::size_t i = 0; i < chrome.menu.size(); ++i) {
        const int width = int(chrome.menu[i].label.size()) + 2;
        if (i == index) return {col, col + width};
        col += width;
    }
    return {col, col};
}

}  // namespace

ChromeRow menu_bar_cells(const Chrome& chrome) {
    ChromeRow row;
    row.fill(Cell{' ', ChromeColours::kBar});
    for (std::size_t i = 0; i < chrome.menu.size(); ++i) {
        const Chrome::MenuTitle& title = chrome.menu[i];
        const Span span = title_span(chrome, i);
        const bool lit = int(i) == chrome.highlighted;
        const std::uint8_t attr = lit ? ChromeColours::kHighlighted
                                  : title.enabled ? ChromeColours::kBar : ChromeColours::kDisabled;
        for (int col = span.begin; col < std::min(span.end, Screen::kCols); ++col) {
            const int k = col - span.begin - 1;
            std::uint8_t ch = ' ';
            if (k >= 0 && k < int(title.label.size())) ch = static_cast<std::uint8_t>(title.label[k]);
            std::uint8_t a = attr;
            if (k == title.accelerator && title.enabled)
                a = lit ? ChromeColours::kHighlightedAccel : ChromeColours::kAccelerator;
            row[col] = Cell{ch, a};
        }
    }
    return row;
}

ChromeRow status_bar_cells(const Chrome& chrome) {
    ChromeRow row;
    row.fill(Cell{' ', ChromeColours::kBar});
    int col = 0;
    for (std::size_t i = 0; i < chrome.status.size() && col < Screen::kCols; ++i) {
        const Chrome::StatusPart& part = chrome.status[i];
        const int end = part.width > 0 ? std::min(col + part.width, Screen::kCols) : Screen::kCols;
        // One blank before the text; the text is cut at the part's end.
        for (std::size_t k = 0; k < part.text.size() && col + 1 + int(k) < end; ++k)
            row[col + 1 + k].ch = static_cast<std::uint8_t>(part.text[k]);
        col = end;
        if (i + 1 < chrome.status.size() && col < Screen::kCols) row[col++].ch = kVerticalLine;
    }
    return row;
}

int menu_title_at(const Chrome& chrome, int col) {
    for (std::size_t i = 0; i < chrome.menu.size(); ++i) {
        const Span span = title_span(chrome, i);
        if (col >= span.begin && col < span.end && col < Screen::kCols) return int(i);
    }
    return -1;
}

}  // namespace tarvo
