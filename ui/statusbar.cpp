#include "ui/statusbar.h"

#include <algorithm>

#include "ui/desktop.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

LStatusBar& create_on(Ui& ui, LDialog& window, const std::vector<std::string>& texts) {
    std::erase_if(ui.desktop->status_bars, [&](const auto& s) { return s->window == &window; });
    LStatusBar& bar = *ui.desktop->status_bars.emplace_back(std::make_unique<LStatusBar>(ui, &window));
    for (std::size_t i = 0; i < texts.size(); ++i)
        bar.addPart(texts[i], i + 1 == texts.size() ? 0 : int(texts[i].size()));
    return bar;
}

}  // namespace

LStatusBar::LStatusBar(Ui& ui, LDialog* w) : window(w ? w : LWINDOWLAST(ui)), ui_(ui) {
    window->oStatusBar = this;
    timer_ = ui_.input.add_timer(std::chrono::milliseconds(1000), [this] { refresh(); });
}

LStatusBar::~LStatusBar() {
    ui_.input.remove_timer(timer_);
    if (window && window->oStatusBar == this) window->oStatusBar = nullptr;
}

LSBPart& LStatusBar::addPart(std::string_view text, int width) {
    LSBPart& p = parts.emplace_back();
    p.text = std::string(text);
    p.width = width;
    return p;
}

LSBPart& LStatusBar::addPart(std::function<std::string()> action, int width) {
    LSBPart& p = parts.emplace_back();
    p.action = std::move(action);
    p.width = width;
    if (p.action) p.text = p.action();
    return p;
}

LSBPart& LStatusBar::part(std::size_t i) {
    if (parts.empty()) addPart("");
    return parts[std::min(i, parts.size() - 1)];
}

void LStatusBar::refresh() {
    for (LSBPart& p : parts)
        if (p.action) p.setText(p.action());
}

LStatusBar& LSBDRAW(Ui& ui, const std::vector<std::string>& texts) {
    return create_on(ui, *LWINDOWLAST(ui), texts);
}

LStatusBar& current_status_bar(Ui& ui) {
    auto& windows = ui.desktop->windows;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->lShow && !(*it)->lClosed && (*it)->oStatusBar) return *(*it)->oStatusBar;
    return create_on(ui, ui.desktop->main(), {""});
}

void set_status_text(Ui& ui, std::string_view text) { current_status_bar(ui).part(0).setText(text); }

}  // namespace tarvo
