#include "ui/toolbar.h"

#include <algorithm>

#include "ui/desktop.h"
#include "ui/ui.h"

namespace tarvo {

LToolBar::LToolBar(Ui& ui, LDialog* window) : oParent(window ? window : LWINDOWLAST(ui)), ui_(ui) {}

void LToolBar::create() {
    ui_.desktop->active_toolbar = this;
    if (oParent) oParent->oToolBar = this;
}

LTBButton& LToolBar::buttonAdd(std::string_view label, LTBButton::Action action, std::string_view image,
                               std::string_view kind, bool enabled, bool transparent) {
    LTBButton& b = buttons.emplace_back();
    b.oParent = this;
    b.nPos = int(buttons.size());
    b.nId = 2000 + b.nPos;
    b.cLabel = std::string(label);
    b.bAction = std::move(action);
    b.cImage = std::string(image);
    b.cImageKind = std::string(kind);
    b.enabled = enabled;
    b.transparent = transparent;
    return b;
}

LTBButton& LToolBar::buttonAdd(std::string_view label, std::function<void()> action, std::string_view image,
                               std::string_view kind, bool enabled, bool transparent) {
    LTBButton::Action wrapped;
    if (action) wrapped = [action = std::move(action)](LTBButton&) { action(); };
    return buttonAdd(label, std::move(wrapped), image, kind, enabled, transparent);
}

void LToolBar::separator(int size) {
    LTBButton& s = buttons.emplace_back();
    s.oParent = this;
    s.nPos = int(buttons.size());
    s.nId = 2000 + s.nPos;
    s.separator = true;
    s.nSize = std::clamp(size, 0, 10);
    ++nSeparator;
}

LTBButton* LToolBar::find(int id) {
    for (LTBButton& b : buttons)
        if (b.nId == id && !b.separator) return &b;
    return nullptr;
}

bool LToolBar::event(int id) {
    LTBButton* b = find(id);
    if (!lEnable || !b || !b->enabled) return false;
    nLastButton = id;
    disable();
    try {
        if (b->bAction) b->bAction(*b);
    } catch (...) {
        enable();
        throw;
    }
    enable();
    return true;
}

LToolBar& LTOOLBAR(Ui& ui, LDialog* window) {
    return *ui.desktop->toolbars.emplace_back(std::make_unique<LToolBar>(ui, window));
}

LToolBar* LTBACTIVE(Ui& ui) { return ui.desktop->active_toolbar; }

}  // namespace tarvo
