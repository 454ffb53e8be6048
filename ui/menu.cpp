#include "ui/menu.h"

#include "ui/desktop.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

bool is_marker(char c) { return c == '&' || c == '~'; }

LMenuItem* find_in(const std::vector<std::unique_ptr<LMenuItem>>& items, int id) {
    for (const auto& item : items) {
        if (item->is_submenu) {
            if (LMenuItem* found = find_in(item->items, id)) return found;
        } else if (item->nSequence == id) {
            return item.get();
        }
    }
    return nullptr;
}

}  // namespace

void LMenuItem::action() {
    if (bAction) bAction(*this);
    else LMSG(oParent->ui(), "Error!! Action is not defined in menuItem");
}

std::string LMenuItem::label() const {
    std::string out;
    bool marked = false;
    for (std::size_t i = 0; i < cPrompt.size(); ++i) {
        if (!marked && is_marker(cPrompt[i]) && i + 1 < cPrompt.size()) {
            marked = true;
            continue;
        }
        out.push_back(cPrompt[i]);
    }
    return out;
}

int LMenuItem::accelerator() const {
    for (std::size_t i = 0; i + 1 < cPrompt.size(); ++i)
        if (is_marker(cPrompt[i])) return int(i);
    return -1;
}

LMenu::LMenu(Ui& ui, LDialog* w) : window(w ? w : LWINDOWLAST(ui)), ui_(ui) {}

void LMenu::create() {
    ui_.desktop->active_menu = this;
    if (window) window->oMenu = this;
}

std::vector<std::unique_ptr<LMenuItem>>& LMenu::level_items() { return path_.empty() ? items : path_.back()->items; }

LMenuItem& LMenu::subMenu(std::string_view prompt) {
    auto item = std::make_unique<LMenuItem>();
    item->oParent = this;
    item->nMenu = nLevel;
    item->cPrompt = std::string(prompt);
    item->is_submenu = true;
    LMenuItem& ref = *item;
    level_items().push_back(std::move(item));
    path_.push_back(&ref);
    ++nLevel;
    return ref;
}

LMenuItem& LMenu::menuItem(std::string_view prompt, LMenuItem::Action action, bool enabled) {
    auto item = std::make_unique<LMenuItem>();
    item->oParent = this;
    item->nMenu = nLevel;
    item->nSequence = ++nCount;
    item->cPrompt = std::string(prompt);
    item->bAction = std::move(action);
    item->enabled = enabled;
    LMenuItem& ref = *item;
    level_items().push_back(std::move(item));
    return ref;
}

LMenuItem& LMenu::menuItem(std::string_view prompt, std::function<void()> action, bool enabled) {
    LMenuItem::Action wrapped;
    if (action) wrapped = [action = std::move(action)](LMenuItem&) { action(); };
    return menuItem(prompt, std::move(wrapped), enabled);
}

void LMenu::endMenu() {
    if (path_.empty()) return;
    path_.pop_back();
    --nLevel;
}

void LMenu::separator() {
    auto& level = level_items();
    if (!level.empty()) level.back()->lSeparator = true;
}

LMenuItem* LMenu::find(int id) { return find_in(items, id); }

bool LMenu::event(int id) {
    LMenuItem* item = find(id);
    if (!item || !item->enabled) return false;
    item->action();
    return true;
}

LMenu& LMENU(Ui& ui, LDialog* window) {
    auto& m = ui.desktop->menus.emplace_back(std::make_unique<LMenu>(ui, window));
    if (m->window) m->window->oMenu = m.get();
    return *m;
}

LMenu* LMENUACTIVE(Ui& ui) { return ui.desktop->active_menu; }

}  // namespace tarvo
