#include "ui/windows.h"

#include <algorithm>

#include "ui/colors.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

// CP850 box and shade characters.
constexpr std::uint8_t kTopLeft = 0xDA, kHorizontal = 0xC4, kTopRight = 0xBF, kVertical = 0xB3,
                       kBottomRight = 0xD9, kBottomLeft = 0xC0, kShade = 0xB0;

bool is_newline(char c) { return c == '\r' || c == '\n'; }

void move_window(Ui& ui, int n, int drow, int dcol) {
    WindowDef* w = ui.windows.find(n);
    if (!w) return;
    int t, l, b, r;
    w->region(t, l, b, r);
    if (t + drow < 0 || b + drow >= Screen::kRows || l + dcol < 0 || r + dcol >= Screen::kCols) return;
    const bool open = ui.windows.is_open(n);
    if (open) FECHAJAN(ui, n);
    w->top += drow;
    w->bottom += drow;
    w->left += dcol;
    w->right += dcol;
    if (!open) return;
    const std::string text = w->text;
    ABREJAN(ui, n);
    ESCRJAN(ui, n, text);
}

}  // namespace

std::string WindowDef::color2() const { return ACHACOR(attr2); }

void WindowDef::region(int& t, int& l, int& b, int& r) const {
    t = top, l = left, b = bottom, r = right;
    if (frame == 1) --t, --l;
    if (frame == 7) ++r;
}

WindowDef* WindowRegistry::find(int n) {
    for (auto& w : windows)
        if (w.number == n) return &w;
    return nullptr;
}

const WindowDef* WindowRegistry::find(int n) const {
    for (const auto& w : windows)
        if (w.number == n) return &w;
    return nullptr;
}

bool WindowRegistry::is_open(int n) const {
    return std::any_of(saved.begin(), saved.end(), [n](const Saved& s) { return s.number == n; });
}

void REDEFJAN(Ui& ui, int n, int attr1, int attr2, int attr3, int top, int left, int bottom, int right, int frame) {
    WindowDef def;
    def.number = n;
    def.attr1 = std::uint8_t(attr1);
    def.attr2 = std::uint8_t(attr2);
    def.attr3 = std::uint8_t(attr3);
    def.top = top;
    def.left = left;
    def.bottom = bottom + (frame == 7 ? 2 : 0);
    def.right = right;
    def.frame = frame;
    if (WindowDef* w = ui.windows.find(n)) *w = def;
    else ui.windows.windows.push_back(def);
}

void DEFINEJAN(Ui& ui, int n, int attr1, int attr2, int attr3, int top, int left, int bottom, int right, int frame) {
    REDEFJAN(ui, n, attr1, attr2, attr3, top, left, bottom, right, frame);
}

void REDFATR(Ui& ui, int n, int which, int attr) {
    WindowDef* w = ui.windows.find(n == 0 ? 10 : n);
    if (!w) return;
    if (which == 1) w->attr1 = std::uint8_t(attr);
    else if (which == 2) w->attr2 = std::uint8_t(attr);
    else if (which == 3) w->attr3 = std::uint8_t(attr);
}

void draw_box(Screen& s, int top, int left, int bottom, int right, std::uint8_t attr) {
    if (bottom < top || right < left) return;
    for (int c = left + 1; c < right; ++c) {
        s.put(top, c, kHorizontal, attr);
        s.put(bottom, c, kHorizontal, attr);
    }
    for (int r = top + 1; r < bottom; ++r) {
        s.put(r, left, kVertical, attr);
        s.put(r, right, kVertical, attr);
    }
    s.put(top, left, kTopLeft, attr);
    s.put(top, right, kTopRight, attr);
    s.put(bottom, left, kBottomLeft, attr);
    s.put(bottom, right, kBottomRight, attr);
}

void ABREJAN(Ui& ui, int n) {
    const WindowDef* w = ui.windows.find(n);
    if (!w) return;
    int t, l, b, r;
    w->region(t, l, b, r);
    ui.windows.saved.push_back({n, ui.screen.save(t, l, b, r)});
    if (w->frame == 1) draw_box(ui.screen, t, l, b, r, w->attr2);
    if (w->frame == 2) draw_box(ui.screen, w->top, w->left, w->bottom, w->right, w->attr2);
}

void clear_window(Ui& ui, int n) {
    const WindowDef* w = ui.windows.find(n);
    if (!w) return;
    switch (w->frame) {
        case 1: ui.screen.fill(w->top, w->left, w->bottom - 1, w->right - 1, ' ', w->attr1); break;
        case 2: ui.screen.fill(w->top + 1, w->left + 1, w->bottom - 1, w->right - 1, ' ', w->attr1); break;
        case 7: ui.screen.fill(w->top, w->left, w->bottom - 2, w->right - 2, ' ', w->attr1); break;
        default: ui.screen.fill(w->top, w->left, w->bottom, w->right, ' ', w->attr1); break;
    }
}

std::string expand_runs(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kRun && i + 2 < text.size()) {
            out.append(static_cast<unsigned char>(text[i + 1]), text[i + 2]);
            i += 2;
        } else if (text[i] != kRun) {
            out.push_back(text[i]);
        }
    }
    return out;
}

TextEnd ESCRJAN(Ui& ui, int n, std::string_view text) {
    const std::string expanded = expand_runs(text);
    if (n == 0) {
        // The bottom line, with fixed colours: the configured ones are left alone.
        const std::uint8_t c1 = color_attr("GR+/B"), c2 = color_attr("W+/B");
        std::uint8_t attr = c1;
        int col = 0;
        for (char c : expanded) {
            if (c == kColor1) attr = c1;
            else if (c == kColor2 || c == kColor3) attr = c2;
            else if (!is_newline(c)) ui.screen.put(24, col++, static_cast<std::uint8_t>(c), attr);
        }
        return {24, col};
    }
    WindowDef* w = ui.windows.find(n);
    if (!w) return {};
    w->text.clear();
    for (char c : expanded)
        if (c != kColor1 && c != kColor2 && c != kColor3) w->text.push_back(c);

    const int limit = w->right - (w->frame != 0 ? 2 : 0);
    // Rows below these are outside the window (box or shadow row).
    const int last_row = w->frame == 1 || w->frame == 7 ? w->bottom - 1 : w->bottom;
    std::uint8_t attr = w->attr1;
    int row = w->top, col = w->left;
    auto shade_row = [&](int r) {
        if (w->frame == 7 && r > w->top && r <= last_row)
            for (int c = limit + 1; c <= limit + 2; ++c) ui.screen.put(r, c, kShade, w->attr3);
    };
    auto new_line = [&] {
        shade_row(row);
        ++row;
        col = w->left;
    };
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (c == kColor1) { attr = w->attr1; continue; }
        if (c == kColor2) { attr = w->attr2; continue; }
        if (c == kColor3) { attr = w->attr3; continue; }
        if (is_newline(c)) {
            if (c == '\r' && i + 1 < expanded.size() && expanded[i + 1] == '\n') ++i;
            new_line();
            continue;
        }
        if (col > limit) new_line();
        if (row <= last_row) ui.screen.put(row, col, static_cast<std::uint8_t>(c), attr);
        ++col;
    }
    if (w->frame == 7) {
        shade_row(row);
        // The shadow row under the text, kept inside the region saved for the window.
        const int shadow = std::min(row + 1, w->bottom);
        const int from = w->left + 1;
        const int to = std::min(from + (w->right - w->left + 2) - 1, w->right + 1);
        for (int c = from; c <= to; ++c) ui.screen.put(shadow, c, kShade, w->attr3);
    }
    return {row, col};
}

void ESCRLCOL(Ui& ui, int n, int row, int col, std::string_view text) {
    int r = 24, c = col;
    if (n != 0) {
        const WindowDef* w = ui.windows.find(n);
        if (!w) return;
        r = w->top + row - 1;
        c = w->left + col - 1;
    }
    for (char ch : expand_runs(text)) {
        if (ch == kColor1 || ch == kColor2 || ch == kColor3 || is_newline(ch)) continue;
        ui.screen.put(r, c, static_cast<std::uint8_t>(ch), ui.screen.at(r, c).attr);
        ++c;
    }
}

void ESCRATR(Ui& ui, int n, int row, int col, int attr, int length) {
    const WindowDef* w = ui.windows.find(n);
    if (!w || length <= 0) return;
    const int width = length == 1 ? w->right - w->left + 1 : w->right - w->left - 1 + (w->frame == 0 ? 2 : 0);
    const long start = long(width) * (row - 1) + col - 1;  // 0-based into the stored text
    const int r = w->top + row - 1, c = w->left + col - 1;
    for (int i = 0; i < length; ++i) {
        const long k = start + i;
        const std::uint8_t ch = k >= 0 && k < long(w->text.size()) ? static_cast<std::uint8_t>(w->text[std::size_t(k)])
                                                                    : ui.screen.at(r, c + i).ch;
        ui.screen.put(r, c + i, ch, std::uint8_t(attr));
    }
}

void FECHAJAN(Ui& ui, int n) {
    auto& saved = ui.windows.saved;
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->number != n) continue;
        ui.screen.restore(it->region);
        saved.erase(std::next(it).base());
        return;
    }
}

void MOVEVER(Ui& ui, int n, int key) { move_window(ui, n, key == 129 ? -1 : 1, 0); }
void MOVEHOR(Ui& ui, int n, int key) { move_window(ui, n, 0, key == 129 ? -1 : 1); }

}  // namespace tarvo
