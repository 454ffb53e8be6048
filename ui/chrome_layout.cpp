#include "ui/chrome_layout.h"

#include <string>

namespace tarvo {
namespace {

constexpr std::uint8_t kVerticalLine = 0xB3;  // "│" in CP850

}  // namespace

ChromeRow menu_bar_cells(const Chrome& chrome) {
    ChromeRow row;
    row.fill(Cell{' ', ChromeColours::kBar});
    for (const ChromeSpan& span : menu_row_layout(chrome)) {
        std::string text;
        int accelerator = -1;
        bool enabled = true;
        const bool lit = !span.tool && span.index == chrome.highlighted;
        if (span.tool) {
            const Chrome::Tool& tool = chrome.tools[std::size_t(span.index)];
            text = "[" + tool.label + "]";
            enabled = tool.enabled;
        } else {
            const Chrome::MenuTitle& title = chrome.menu[std::size_t(span.index)];
            text = " " + title.label + " ";
            accelerator = title.accelerator >= 0 ? title.accelerator + 1 : -1;
            enabled = title.enabled;
        }
        const std::uint8_t attr = lit ? ChromeColours::kHighlighted
                                  : enabled ? ChromeColours::kBar : ChromeColours::kDisabled;
        for (int k = 0; k < span.width && span.col + k < Screen::kCols; ++k) {
            const std::uint8_t ch = k < int(text.size()) ? static_cast<std::uint8_t>(text[std::size_t(k)]) : ' ';
            std::uint8_t a = attr;
            if (k == accelerator && enabled) a = lit ? ChromeColours::kHighlightedAccel : ChromeColours::kAccelerator;
            row[std::size_t(span.col + k)] = Cell{ch, a};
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
    for (const ChromeSpan& span : menu_row_layout(chrome))
        if (!span.tool && col >= span.col && col < span.col + span.width) return span.index;
    return -1;
}

}  // namespace tarvo
