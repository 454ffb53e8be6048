// Pull-down windows of the menu bar.
#include <algorithm>

#include "core/text.h"
#include "ui/chrome_layout.h"
#include "ui/desktop.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

constexpr std::uint8_t kNormal = 0x70, kSelected = 0x1F, kDisabled = 0x78, kAccelerator = 0x74;
constexpr std::uint8_t kTee = 0xC3, kTeeRight = 0xB4, kLine = 0xC4, kArrow = 0x10;

// Results of a pull-down besides an event number (> 0).
constexpr int kClosed = 0;      // Esc: this level closes
constexpr int kGoLeft = -1;     // the title to the left
constexpr int kGoRight = -2;    // the title to the right
constexpr int kCloseAll = -3;   // the whole menu closes
constexpr int kTitleBase = -100;  // kTitleBase - k: switch to title k

char item_letter(const LMenuItem& item) {
    const std::string label = item.label();
    const int acc = item.accelerator();
    if (acc >= 0 && acc < int(label.size())) return char(upper_char(static_cast<unsigned char>(label[std::size_t(acc)])));
    for (char c : label)
        if (c != ' ') return char(upper_char(static_cast<unsigned char>(c)));
    return 0;
}

// A click on the menu row while a pull-down is open: a title switches to it, an arrow of a
// scrolled bar to the title beside, anywhere else closes the menu.
int clicked_on_bar(Ui& ui, int col) {
    const Chrome chrome = ui.chrome();
    if (const int arrow = menu_arrow_at(chrome, col)) return arrow < 0 ? kGoLeft : kGoRight;
    const int t = menu_title_at(chrome, col);
    return t >= 0 ? kTitleBase - t : kCloseAll;
}

int pulldown(Ui& ui, const std::vector<std::unique_ptr<LMenuItem>>& items, int top, int left, int level);

// Opens item i of a pull-down: a sub-menu drops beside it, an item gives its event.
int activate(Ui& ui, const LMenuItem& item, int row, int right, int level) {
    if (!item.enabled) return kClosed;
    if (item.is_submenu) return pulldown(ui, item.items, row, right, level + 1);
    return item.nSequence;
}

int pulldown(Ui& ui, const std::vector<std::unique_ptr<LMenuItem>>& items, int top, int left, int level) {
    const int n = int(items.size());
    if (n == 0) return kClosed;
    int inner = 0;
    for (const auto& item : items) inner = std::max(inner, int(item->label().size()));
    const int width = inner + 5;  // box, margins and the sub-menu arrow
    std::vector<int> row_of(static_cast<std::size_t>(n));
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        row_of[std::size_t(i)] = rows++;
        if (items[std::size_t(i)]->lSeparator && i + 1 < n) ++rows;
    }
    const int height = rows + 2;
    left = std::clamp(left, 0, std::max(0, Screen::kCols - width));
    top = std::clamp(top, 0, std::max(0, Screen::kRows - height));
    const int bottom = std::min(Screen::kRows - 1, top + height - 1), right = left + width - 1;

    const Screen::Region saved = ui.screen.save(top, left, bottom, right);
    ui.screen.fill(top, left, bottom, right, ' ', kNormal);
    draw_box(ui.screen, top, left, bottom, right, kNormal);
    for (int i = 0; i < n; ++i)
        if (items[std::size_t(i)]->lSeparator && i + 1 < n) {
            const int r = top + 1 + row_of[std::size_t(i)] + 1;
            ui.screen.put(r, left, kTee, kNormal);
            for (int c = left + 1; c < right; ++c) ui.screen.put(r, c, kLine, kNormal);
            ui.screen.put(r, right, kTeeRight, kNormal);
        }

    auto enabled = [&](int i) { return items[std::size_t(i)]->enabled; };
    auto step = [&](int from, int dir) {
        for (int k = 1; k <= n; ++k) {
            const int i = ((from + dir * k) % n + n) % n;
            if (enabled(i)) return i;
        }
        return from;
    };
    int sel = enabled(0) ? 0 : step(0, 1);
    int result = 1;  // nothing decided yet
    bool decided = false;
    while (!decided) {
        for (int i = 0; i < n; ++i) {
            const LMenuItem& item = *items[std::size_t(i)];
            const int r = top + 1 + row_of[std::size_t(i)];
            const std::uint8_t attr = !item.enabled ? kDisabled : i == sel ? kSelected : kNormal;
            const std::string label = item.label();
            ui.screen.write(r, left + 1, " " + pad_right(label, std::size_t(inner)) + "  ", attr);
            const int acc = item.accelerator();
            if (item.enabled && i != sel && acc >= 0 && acc < int(label.size()))
                ui.screen.put(r, left + 2 + acc, static_cast<std::uint8_t>(label[std::size_t(acc)]), kAccelerator);
            if (item.is_submenu) ui.screen.put(r, right - 1, kArrow, attr);
        }
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        int chosen = -1;  // an item to open
        switch (key) {
            case keys::kUp: sel = step(sel, -1); break;
            case keys::kDown: sel = step(sel, 1); break;
            case keys::kHome: sel = enabled(0) ? 0 : step(0, 1); break;
            case keys::kEnd: sel = enabled(n - 1) ? n - 1 : step(n - 1, -1); break;
            case keys::kEnter: chosen = sel; break;
            case keys::kRight:
                if (enabled(sel) && items[std::size_t(sel)]->is_submenu) chosen = sel;
                else result = kGoRight, decided = true;
                break;
            case keys::kLeft: result = level > 0 ? kClosed : kGoLeft, decided = true; break;
            case keys::kEsc: result = kClosed, decided = true; break;
            case keys::kF10: result = kCloseAll, decided = true; break;
            case keys::kMouse: {
                const InputEvent& m = ui.input.last_mouse();
                const int r = m.row - 1;
                if (m.row == 0) {
                    result = clicked_on_bar(ui, m.col);
                    decided = true;
                } else if (r > top && r < bottom && m.col > left && m.col < right) {
                    for (int i = 0; i < n; ++i)
                        if (top + 1 + row_of[std::size_t(i)] == r && enabled(i)) chosen = sel = i;
                } else {
                    result = kCloseAll;
                    decided = true;
                }
                break;
            }
            default:
                if (key > 32 && key < 256) {
                    // The item with that letter opens; when several share it, the letter
                    // goes from one to the next and Enter opens the one selected.
                    const char up = char(upper_char(static_cast<unsigned char>(key)));
                    std::vector<int> with;
                    for (int i = 0; i < n; ++i)
                        if (enabled(i) && item_letter(*items[std::size_t(i)]) == up) with.push_back(i);
                    if (with.size() == 1) chosen = sel = with.front();
                    else if (!with.empty()) {
                        const auto next = std::find_if(with.begin(), with.end(), [&](int i) { return i > sel; });
                        sel = next == with.end() ? with.front() : *next;
                    }
                }
                break;
        }
        if (chosen >= 0) {
            const int r = activate(ui, *items[std::size_t(chosen)], top + 1 + row_of[std::size_t(chosen)], right, level);
            if (r != kClosed) result = r, decided = true;  // a sub-menu's Left or Esc closes only it
        }
    }
    ui.screen.restore(saved);
    return result;
}

// A title without a pull-down, highlighted on the bar: Enter or Down choose it.
int bar_item(Ui& ui, const LMenuItem& item) {
    for (;;) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        switch (key) {
            case keys::kEnter:
            case keys::kDown:
                if (item.enabled) return item.nSequence;
                break;
            case keys::kLeft: return kGoLeft;
            case keys::kRight: return kGoRight;
            case keys::kEsc: return kClosed;
            case keys::kF10: return kCloseAll;
            case keys::kMouse:
                return ui.input.last_mouse().row == 0 ? clicked_on_bar(ui, ui.input.last_mouse().col) : kCloseAll;
            default: break;
        }
    }
}

}  // namespace

bool open_menu_bar(Ui& ui, int index) {
    Desktop& desk = *ui.desktop;
    LMenu* menu = desk.active_menu;
    if (!menu || index < 0 || index >= int(menu->items.size())) return false;
    const int n = int(menu->items.size());
    int title = index, dir = 1, chosen = 0, skipped = 0;
    for (;;) {
        const LMenuItem& item = *menu->items[std::size_t(title)];
        if (!item.enabled) {
            if (++skipped > n) break;
            title = (title + dir + n) % n;
            continue;
        }
        skipped = 0;
        desk.highlighted_title = title;
        menu->first_title = first_title_showing(ui.chrome(), title);  // a bar too long scrolls to it
        int col = 0;
        for (const ChromeSpan& span : menu_row_layout(ui.chrome()))
            if (span.title() && span.index == title) col = span.col;
        const int r = item.is_submenu ? pulldown(ui, item.items, 0, col, 0) : bar_item(ui, item);
        if (r > 0) {
            chosen = r;
            break;
        }
        if (r == kGoLeft) title = (title + n - 1) % n, dir = -1;
        else if (r == kGoRight) title = (title + 1) % n, dir = 1;
        else if (r <= kTitleBase && kTitleBase - r != title) title = kTitleBase - r, dir = 1;
        else break;
    }
    desk.highlighted_title = -1;
    if (chosen > 0) desk.post_event(chosen);
    return true;
}

bool open_menu_bar_letter(Ui& ui, char letter) {
    LMenu* menu = ui.desktop->active_menu;
    if (!menu) return false;
    const char up = char(upper_char(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const LMenuItem& item = *menu->items[i];
        if (item.accelerator() >= 0 && item_letter(item) == up) return open_menu_bar(ui, int(i));
    }
    return false;
}

namespace {

// The binding of a menu bar's key: opens the active bar's title with the letter (F10: the
// first title). Its type tells a menu's key from the program's own.
struct MenuTitleKey {
    Ui* ui;
    char letter;  // 0 for F10
    void operator()(int) const {
        if (letter) open_menu_bar_letter(*ui, letter);
        else open_menu_bar(*ui, 0);
    }
};

bool program_key(const Input& input, int key) {
    const Input::KeyAction action = input.binding(key);
    return action && !action.target<MenuTitleKey>();
}

}  // namespace

MenuKeys::MenuKeys(Ui& ui, const std::vector<int>& reserved) : ui_(ui) {
    const auto bind = [&](int key, char letter) {
        if (!key || std::find(reserved.begin(), reserved.end(), key) != reserved.end() || program_key(ui_.input, key))
            return;
        if (std::find(bound_.begin(), bound_.end(), key) != bound_.end()) return;  // two titles, one letter: the first
        ui_.input.push_key(key, MenuTitleKey{&ui_, letter});
        bound_.push_back(key);
    };
    bind(keys::kF10, 0);
    if (LMenu* menu = ui_.desktop->active_menu)
        for (const auto& item : menu->items)
            if (item->accelerator() >= 0) bind(keys::alt_letter(item_letter(*item)), item_letter(*item));
}

MenuKeys::~MenuKeys() {
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) ui_.input.pop_key(*it);
}

std::vector<int> program_keys(Ui& ui) {
    std::vector<int> out;
    for (int key : ui.input.bound_keys())
        if (program_key(ui.input, key)) out.push_back(key);
    return out;
}

}  // namespace tarvo
