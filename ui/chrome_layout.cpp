#include "ui/chrome_layout.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarvo {
namespace {

constexpr std::uint8_t kVerticalLine = 0xB3;  // "│" in CP850
constexpr std::uint8_t kArrowLeft = 0x11, kArrowRight = 0x10;  // "◄", "►"

bool title_shows(const Chrome& chrome, int title) {
    for (const ChromeSpan& span : menu_row_layout(chrome))
        if (span.title() && span.index == title) return true;
    return false;
}

}  // namespace

ChromeRow menu_bar_cells(const Chrome& chrome) {
    ChromeRow row;
    row.fill(Cell{' ', ChromeColours::kBar});
    for (const ChromeSpan& span : menu_row_layout(chrome)) {
        if (span.scroll != 0) {
            row[std::size_t(span.col)] = Cell{span.scroll < 0 ? kArrowLeft : kArrowRight, ChromeColours::kBar};
            continue;
        }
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
        if (span.title() && col >= span.col && col < span.col + span.width) return span.index;
    return -1;
}

int menu_arrow_at(const Chrome& chrome, int col) {
    for (const ChromeSpan& span : menu_row_layout(chrome))
        if (span.scroll != 0 && col == span.col) return span.scroll;
    return 0;
}

int first_title_showing(const Chrome& chrome, int title) {
    const int n = int(chrome.menu.size());
    if (title < 0 || title >= n || title_shows(chrome, title)) return chrome.first_title;
    Chrome c = chrome;
    if (title < chrome.first_title) return title;
    for (c.first_title = chrome.first_title + 1; c.first_title < title; ++c.first_title)
        if (title_shows(c, title)) break;
    return c.first_title;
}

int scrolled_first_title(const Chrome& chrome, int direction) {
    const std::vector<ChromeSpan> spans = menu_row_layout(chrome);
    if (direction > 0) {
        int last = chrome.first_title;
        for (const ChromeSpan& span : spans)
            if (span.title()) last = span.index;
        return std::min(last + 1, std::max(0, int(chrome.menu.size()) - 1));
    }
    const int before = chrome.first_title - 1;
    if (before < 0) return 0;
    Chrome c = chrome;
    c.first_title = before;
    while (c.first_title > 0) {
        --c.first_title;
        if (!title_shows(c, before)) return c.first_title + 1;
    }
    return 0;
}

}  // namespace tarvo
