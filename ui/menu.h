// The menu bar of a window: a tree of items built with subMenu / menuItem / endMenu.
// Each menuItem gets the next event number from 1001 on; choosing it posts that number,
// and the key hook runs the item (depth first search). A prompt marks its accelerator
// letter with "&" or "~". The bar's titles are drawn by the backend in the chrome (a bar
// wider than the row scrolls to the title opened, with arrows at its ends for the mouse);
// a title opens a pull-down window on the screen (mouse click, F10 or Alt+letter through
// the bindings of MenuKeys), navigated with the arrows, Enter, Esc and letters.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct Ui;
class LDialog;
class LMenu;

class LMenuItem {
public:
    using Action = std::function<void(LMenuItem&)>;

    LMenu* oParent = nullptr;
    int nMenu = 0;       // level in the tree (0 = the bar)
    int nSequence = 0;   // event number; 0 for a sub-menu
    std::string cPrompt; // as given, with the accelerator marker
    Action bAction;
    std::vector<std::unique_ptr<LMenuItem>> items;  // a sub-menu's items
    bool is_submenu = false;
    bool lSeparator = false;  // followed by a separator line
    bool enabled = true;
    std::any cargo;

    void enable() { enabled = true; }
    void disable() { enabled = false; }
    // Runs the action ("Error!! Action is not defined in menuItem" when there is none).
    void action();
    std::string label() const;  // the prompt without the marker
    int accelerator() const;    // index of the accelerator letter in label(), -1 when none
};

class LMenu {
public:
    LMenu(Ui& ui, LDialog* window);

    int nLevel = 0;
    int nCount = 1000;
    bool lCallEvent = true;
    std::vector<std::unique_ptr<LMenuItem>> items;
    LDialog* window;
    int first_title = 0;  // the first title on the bar when they do not all fit (it scrolls)

    // Attaches the menu to its window: it becomes the menu that receives events.
    void create();
    LMenuItem& subMenu(std::string_view prompt);
    LMenuItem& menuItem(std::string_view prompt, LMenuItem::Action action = {}, bool enabled = true);
    LMenuItem& menuItem(std::string_view prompt, std::function<void()> action, bool enabled = true);
    void endMenu();
    void separator();
    // Runs the item with that event number; false when there is none.
    bool event(int id);
    LMenuItem* find(int id);
    Ui& ui() { return ui_; }

private:
    std::vector<std::unique_ptr<LMenuItem>>& level_items();
    Ui& ui_;
    std::vector<LMenuItem*> path_;  // the open sub-menus while building
};

// A new menu bar for a window (default: the last window), made its oMenu.
LMenu& LMENU(Ui& ui, LDialog* window = nullptr);
LMenu* LMENUACTIVE(Ui& ui);

// Opens the active menu bar at title `index` (0-based) from the keyboard; choosing an
// item posts its event. False when there is no menu or no such title.
bool open_menu_bar(Ui& ui, int index = 0);
// Opens the title whose accelerator is `letter`; false when none has it.
bool open_menu_bar_letter(Ui& ui, char letter);
// The keys of the active menu bar while the object lives: F10 opens its first title and
// Alt + a title's marked letter opens that title. A key the program uses is left to it: one
// in `reserved`, or one bound already to anything but a menu bar's title (a bar shown over
// another one takes the letters it marks). The keys are given back when the object goes.
class MenuKeys {
public:
    explicit MenuKeys(Ui& ui, const std::vector<int>& reserved = {});
    ~MenuKeys();
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

private:
    Ui& ui_;
    std::vector<int> bound_;
};
// The keys bound now to something other than opening a menu bar's title.
std::vector<int> program_keys(Ui& ui);

}  // namespace tarvo
