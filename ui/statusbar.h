// The status bar: parts drawn by the backend on the row under the screen. A part's text
// may come from an action, re-evaluated on every tick of the status-bar timer (1 s).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct Ui;
class LDialog;
class LStatusBar;

class LSBPart {
public:
    std::string text;                    // CP850
    std::function<std::string()> action; // when set, yields the text
    std::string tooltip, icon;
    int width = 0;                       // cells; 0 = the rest of the row
    // Stores the text; the chrome shows it at the next wait when it changed.
    void setText(std::string_view t) { text = std::string(t); }
};

class LStatusBar {
public:
    LStatusBar(Ui& ui, LDialog* window);
    ~LStatusBar();
    LStatusBar(const LStatusBar&) = delete;
    LStatusBar& operator=(const LStatusBar&) = delete;

    LDialog* window;
    std::deque<LSBPart> parts;

    LSBPart& addPart(std::string_view text, int width = 0);
    LSBPart& addPart(std::function<std::string()> action, int width = 0);
    LSBPart& part(std::size_t i);
    // Evaluates the parts whose text is an action.
    void refresh();

private:
    Ui& ui_;
    int timer_ = -1;
};

// LSBDRAW: a status bar on the last window with one part per text (each as wide as its
// text, the last one taking the rest of the row).
LStatusBar& LSBDRAW(Ui& ui, const std::vector<std::string>& texts);
// The status bar shown now (the active window's, else the main window's), the main
// window's one being created on first use.
LStatusBar& current_status_bar(Ui& ui);
// The first part of the current status bar.
void set_status_text(Ui& ui, std::string_view text);

}  // namespace tarvo
