// What the toolkit needs from a display: draw the screen with the main-window chrome
// around it, deliver input events, ring, and reach a clipboard. Two implementations:
// the terminal (ncursesw) and the headless one used by tests.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/screen.h"

namespace tarvo {

// The main window's chrome, drawn around the 25 x 80 grid: the menu bar (or tool bar)
// on the terminal row above it, the status bar on the row below.
struct Chrome {
    struct MenuTitle {
        std::string label;   // CP850, accelerator marker removed
        int accelerator = -1;  // index of the accelerator letter in label, -1 when none
        bool enabled = true;
        bool operator==(const MenuTitle&) const = default;
    };
    std::vector<MenuTitle> menu;  // top-level menu titles, left to right
    int highlighted = -1;         // menu title shown selected, -1 for none
    int first_title = 0;          // the first title shown when they do not all fit
    struct Tool {
        std::string label;     // CP850
        bool enabled = true;   // false while the tool bar runs an action
        bool separator = false;
        bool operator==(const Tool&) const = default;
    };
    std::vector<Tool> tools;      // tool-bar buttons, in the menu row after the titles
    struct StatusPart {
        std::string text;  // CP850
        int width = 0;     // cells; 0 = the rest of the row
        bool operator==(const StatusPart&) const = default;
    };
    std::vector<StatusPart> status;
    bool operator==(const Chrome&) const = default;
};

// Where the items of the menu row sit, in grid columns (0 = the grid's left edge): the
// titles from column 0, each drawn as " label "; then, two columns further, the tool
// buttons drawn as "[label]" one column apart (a separator takes two blank columns); tools
// that would pass column 80 are left out. When the titles do not all fit in the 80 columns
// the row scrolls: it shows the titles from `first_title` on, with an arrow in column 0
// while titles are hidden to the left and one in column 79 while titles are hidden to the
// right (no tools then). Backends draw the row this way and the toolkit maps mouse clicks
// with it.
struct ChromeSpan {
    bool tool = false;  // false: menu title (or arrow); true: tool button
    int index = 0;      // into Chrome::menu or Chrome::tools; -1 for an arrow
    int col = 0;
    int width = 0;
    int scroll = 0;     // -1 / +1: the arrow showing that titles are hidden to the left / right
    bool title() const { return !tool && scroll == 0; }
};
inline std::vector<ChromeSpan> menu_row_layout(const Chrome& chrome) {
    constexpr int kCols = 80;
    std::vector<ChromeSpan> spans;
    const int n = int(chrome.menu.size());
    const auto width = [&](int i) { return int(chrome.menu[std::size_t(i)].label.size()) + 2; };
    int total = 0;
    for (int i = 0; i < n; ++i) total += width(i);
    if (total > kCols) {
        const int first = n == 0 ? 0 : std::clamp(chrome.first_title, 0, n - 1);
        int col = 0;
        if (first > 0) spans.push_back({false, -1, col++, 1, -1});
        int i = first;
        for (; i < n; ++i) {
            // The last title may use the last column; others leave it to the right arrow.
            if (col + width(i) > (i == n - 1 ? kCols : kCols - 1)) break;
            spans.push_back({false, i, col, width(i), 0});
            col += width(i);
        }
        if (i < n) spans.push_back({false, -1, kCols - 1, 1, 1});
        return spans;
    }
    int col = 0;
    for (int i = 0; i < n; ++i) {
        spans.push_back({false, i, col, width(i), 0});
        col += width(i);
    }
    col += 2;
    for (int i = 0; i < int(chrome.tools.size()); ++i) {
        const auto& t = chrome.tools[std::size_t(i)];
        const int w = t.separator ? 2 : int(t.label.size()) + 2;
        if (col + w > kCols) return spans;
        if (!t.separator) spans.push_back({true, i, col, w, 0});
        col += w + (t.separator ? 0 : 1);
    }
    return spans;
}

// What a message box, question or message window showed and how it was answered; the
// headless backend records these for tests, the terminal ignores them.
struct DialogNote {
    std::string kind;    // "info", "plain", "yesno", "yesnocancel", "error", "buttons",
                         // "mens", "input", "status"
    std::string title;   // CP850
    std::string text;    // CP850, lines joined with "\n"
    std::string answer;  // CP850: the result returned to the caller
};

struct InputEvent {
    enum class Kind { Key, Paste, Mouse, Resize };
    Kind kind = Kind::Key;
    int key = 0;           // Kind::Key: the key code (ui/keys.h) or a CP850 character
    std::string text;      // Kind::Paste: the pasted text, UTF-8
    // Kind::Mouse: row 0 = the menu bar row, 1..25 = grid rows 0..24, 26 = the status
    // row; col counts from the grid's left edge.
    int row = 0, col = 0;
    int button = 0;        // Kind::Mouse: 1 = left, 2 = middle, 3 = right
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void set_text(const std::string& utf8) = 0;
    // The last text known: set here or pasted in; empty when nothing.
    virtual std::string text() const = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Shows the screen and the chrome (a backend may skip what did not change).
    virtual void present(const Screen& screen, const Chrome& chrome) = 0;
    // Next input event, waiting at most `timeout` (negative = wait for ever, 0 = peek).
    [[nodiscard]] virtual std::optional<InputEvent> poll(std::chrono::milliseconds timeout) = 0;
    virtual void beep(int frequency_hz, int duration_ms) = 0;
    virtual Clipboard& clipboard() = 0;
    // Told of every message box and question with its answer (see DialogNote).
    virtual void note_dialog(const DialogNote&) {}
};

}  // namespace tarvo
