// What the main window holds: the windows, menus, tool bars and status bars created, the
// ones that receive events, and the queue of menu and tool-bar events. Its key hook
// routes them: a click on the menu row opens a pull-down or presses a tool button, and
// the key keys::kEvent (1024) runs the event waiting (1000-1999 the active menu,
// 2000-2999 the active tool bar).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/statusbar.h"
#include "ui/toolbar.h"

namespace tarvo {

struct Ui;

class Desktop {
public:
    explicit Desktop(Ui& ui);

    std::vector<std::unique_ptr<LDialog>> windows;  // the main window first
    std::vector<std::unique_ptr<LMenu>> menus;
    std::vector<std::unique_ptr<LToolBar>> toolbars;
    std::vector<std::unique_ptr<LStatusBar>> status_bars;
    LMenu* active_menu = nullptr;
    LToolBar* active_toolbar = nullptr;
    int highlighted_title = -1;  // the menu title whose pull-down is open
    int next_window_number = 1;

    LDialog& main() { return *windows.front(); }
    LDialog* active_window();  // the last window shown and not closed
    // Whether a window open now (a dialog, a framed window) lies over screen row `row`.
    bool covers_row(int row) const;
    void remove(LDialog& window);

    // Queues an event number and pushes keys::kEvent in front of the typed keys.
    void post_event(int id);
    // The key hook (see the file comment).
    int route_key(int key);
    Chrome chrome() const;

private:
    void run_event(int id);
    Ui& ui_;
    std::deque<int> events_;
};

}  // namespace tarvo
