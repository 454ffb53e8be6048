// The tool bar of a window: buttons and separators in the menu row of the chrome. A
// button's event number is 2000 + its position counting separators. While a button's
// action runs the tool bar is disabled, so further clicks are ignored.
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct Ui;
class LDialog;
class LToolBar;

class LTBButton {
public:
    using Action = std::function<void(LTBButton&)>;
    LToolBar* oParent = nullptr;
    int nPos = 0;  // position counting separators, from 1
    int nId = 0;   // 2000 + nPos
    std::string cLabel;
    Action bAction;
    std::string cImage, cImageKind;
    bool enabled = true, transparent = false;
    bool separator = false;
    int nSize = 0;  // separators
    std::any cargo;
};

class LToolBar {
public:
    LToolBar(Ui& ui, LDialog* window);

    std::string ClassType = "TOOLBAR";
    std::any cargo;
    std::deque<LTBButton> buttons;  // buttons and separators, in order
    bool lDisplayText = true, lEnable = true, lCallEvent = true;
    int nWnd = -1, nTB = -1, nStyle = 0, nSystemBitmap = 2, nImageWidth = 32, nImageHeight = 32, nLastButton = 0,
        nSeparator = 0;
    LDialog* oParent;

    // Attaches the tool bar to its window: it becomes the tool bar that receives events.
    void create();
    // kind: "IMAGE", "IMAGESYSTEM", "IMAGEVIEW", "IMAGEHIST" or a number as text.
    LTBButton& buttonAdd(std::string_view label, LTBButton::Action action, std::string_view image = {},
                         std::string_view kind = "IMAGE", bool enabled = true, bool transparent = false);
    LTBButton& buttonAdd(std::string_view label, std::function<void()> action, std::string_view image = {},
                         std::string_view kind = "IMAGE", bool enabled = true, bool transparent = false);
    void separator(int size = 6);
    void enable() { lEnable = true; }
    void disable() { lEnable = false; }
    // Runs the button with that event number unless the tool bar is disabled; false
    // when nothing ran.
    bool event(int id);
    LTBButton* find(int id);

private:
    Ui& ui_;
};

LToolBar& LTOOLBAR(Ui& ui, LDialog* window = nullptr);
LToolBar* LTBACTIVE(Ui& ui);

}  // namespace tarvo
