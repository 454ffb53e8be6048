#include "ui/desktop.h"

#include <algorithm>

#include "ui/chrome_layout.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {

Desktop::Desktop(Ui& ui) : ui_(ui) {
    windows.push_back(std::make_unique<LWindowMain>(ui));
    windows.front()->showWindow();
}

LDialog* Desktop::active_window() {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->lShow && !(*it)->lClosed) return it->get();
    return windows.front().get();
}

bool Desktop::covers_row(int row) const {
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const LDialog& w = *windows[i];
        if (w.lShow && !w.lClosed && row >= w.nTop && row <= w.nBottom) return true;
    }
    for (const WindowRegistry::Saved& s : ui_.windows.saved)
        if (row >= s.region.top && row <= s.region.bottom) return true;
    return false;
}

void Desktop::remove(LDialog& window) {
    if (&window == &main()) return;
    std::erase_if(status_bars, [&](const auto& s) { return s->window == &window; });
    std::erase_if(toolbars, [&](const auto& t) {
        if (t->oParent != &window) return false;
        if (active_toolbar == t.get()) active_toolbar = nullptr;
        return true;
    });
    std::erase_if(menus, [&](const auto& m) {
        if (m->window != &window) return false;
        if (active_menu == m.get()) active_menu = nullptr;
        return true;
    });
    std::erase_if(windows, [&](const auto& w) { return w.get() == &window; });
    // Events go back to the bars of the window now active.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!active_menu && (*it)->oMenu) active_menu = (*it)->oMenu;
        if (!active_toolbar && (*it)->oToolBar) active_toolbar = (*it)->oToolBar;
    }
}

void Desktop::post_event(int id) {
    events_.push_back(id);
    ui_.input.push_front(keys::kEvent);
}

void Desktop::run_event(int id) {
    if (id >= 1000 && id <= 1999) {
        if (!active_menu) LMSG(ui_, "Erro interno. Nao foi encontrado um menu ativo (LMenuActivate)");
        else active_menu->event(id);
    } else if (id >= 2000 && id <= 2999) {
        if (!active_toolbar) LMSG(ui_, "Erro interno. Nao foi encontrado um toolbar ativo (LTBActivate)");
        else active_toolbar->event(id);
    } else {
        LMSG(ui_, "Erro interno. Evento " + std::to_string(id) + " desconhecido");
    }
}

int Desktop::route_key(int key) {
    if (key == keys::kEvent) {
        if (events_.empty()) return key;
        const int id = events_.front();
        events_.pop_front();
        run_event(id);
        return key;
    }
    if (key != keys::kMouse) return key;
    const InputEvent& m = ui_.input.last_mouse();
    if (m.row != 0) return key;
    if (ui_.modal_depth > 0) return 0;  // a modal box is up: the bar does not react
    for (const ChromeSpan& span : menu_row_layout(chrome())) {
        if (m.col < span.col || m.col >= span.col + span.width) continue;
        if (span.scroll != 0) {
            // An arrow of a bar too long for the row: the hidden titles on that side.
            if (active_menu) active_menu->first_title = scrolled_first_title(chrome(), span.scroll);
        } else if (!span.tool) {
            LMenuItem& title = *active_menu->items[std::size_t(span.index)];
            if (!title.is_submenu) {
                if (title.enabled) post_event(title.nSequence);
            } else {
                open_menu_bar(ui_, span.index);
            }
        } else if (active_toolbar) {
            const LTBButton& b = active_toolbar->buttons[std::size_t(span.index)];
            if (active_toolbar->lEnable && b.enabled) post_event(b.nId);
        }
        break;
    }
    return 0;
}

Chrome Desktop::chrome() const {
    Chrome c;
    if (active_menu)
        for (const auto& item : active_menu->items) c.menu.push_back({item->label(), item->accelerator(), item->enabled});
    c.highlighted = highlighted_title;
    if (active_menu) c.first_title = active_menu->first_title;
    if (active_toolbar)
        for (const LTBButton& b : active_toolbar->buttons)
            c.tools.push_back({b.cLabel, active_toolbar->lEnable && b.enabled, b.separator});
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const LDialog& w = **it;
        if (!w.lShow || w.lClosed || !w.oStatusBar) continue;
        for (const LSBPart& p : w.oStatusBar->parts) c.status.push_back({p.text, p.width});
        break;
    }
    return c;
}

}  // namespace tarvo
