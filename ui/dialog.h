// Windows of the window layer: LDialog (a framed, titled window drawn on the screen,
// restoring what was under it when closed) and the main window LWindowMain, which covers
// the whole screen and carries the menu bar, tool bar and status bar of the chrome.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/get.h"
#include "ui/input.h"
#include "ui/read.h"
#include "ui/screen.h"

namespace tarvo {

struct Ui;
class LMenu;
class LToolBar;
class LStatusBar;

class LDialog {
public:
    // Missing values: 0, 0, the last row, the last column.
    LDialog(Ui& ui, int top = 0, int left = 0, int bottom = Screen::kRows - 1, int right = Screen::kCols - 1);
    virtual ~LDialog();
    LDialog(const LDialog&) = delete;
    LDialog& operator=(const LDialog&) = delete;

    // Class-wide settings.
    static inline std::string csColorWin = "N/W", csColorGet = "N/W*", csColorGetActive = "W*/B";
    static inline int nsValidRead = 0, nsFontDecrease = 85, nsParentWin = -2;
    static inline bool lsShortCuts = true, lsMainCoord = true;

    std::string ClassType = "WINDOW";
    std::any Cargo;
    std::string cColor = csColorWin;
    std::vector<Get> aGetList;
    std::vector<std::pair<int, Input::KeyAction>> aSetKey;  // key and the action it had before
    bool lBoxMaximize = false, lBoxMinimize = true, lBoxClose = false, lBoxSysMenu = false, lCaption = true,
         lBorder = false, lShow = false, lClosed = false, lExitEsc = true, lGetUpperCase = false;
    int nWnd = -1;  // 0 for the main window
    int nTop, nLeft, nBottom, nRight;
    int nStyle = -1, nLastButton = 0, nExit = 0, nEnd = 0;
    LMenu* oMenu = nullptr;
    LStatusBar* oStatusBar = nullptr;
    LToolBar* oToolBar = nullptr;

    // Draws the window (saving what is under it): the frame with the title, the inside
    // blank in cColor. The main window clears the whole screen.
    bool create();
    void showWindow();
    // The window's event loop: reads keys until end() or, with lExitEsc, Esc. Returns
    // the last key.
    int activate();
    void end() { nEnd = 1; }
    // Restores the screen under the window and the key bindings it changed.
    void close();
    // SET KEY for the window's lifetime: the previous action comes back on close.
    void setKey(int key, Input::KeyAction action);
    // Reads fields modally in the window's entry colours.
    ReadResult readmodal(std::vector<Get>& gets, ReadOptions options = {});
    ReadResult readmodal() { return readmodal(aGetList); }
    const std::string& cTitle() const { return title_; }
    void cTitle(std::string_view title);
    bool is_main() const { return nWnd == 0; }
    Ui& ui() { return ui_; }

private:
    void draw_frame();
    Ui& ui_;
    std::string title_;
    std::optional<Screen::Region> saved_;
};

// The main window: the whole screen, window number 0.
class LWindowMain : public LDialog {
public:
    explicit LWindowMain(Ui& ui);
};

// Window list and the active window.
LDialog& LWINDOWMAIN(Ui& ui);
LDialog* LWINDOWLAST(Ui& ui);
LDialog* LWINDOWACTIVE(Ui& ui);
// A new window, appended to the window list (not yet shown).
LDialog& LDIALOG(Ui& ui, int top = 0, int left = 0, int bottom = Screen::kRows - 1, int right = Screen::kCols - 1);
// Creates, shows and returns a dialog window.
LDialog& LDLGSHOW(Ui& ui, int top, int left, int bottom, int right, std::string_view title = {});
// Closes the active dialog window (":close() ignored. Window active not found." when
// there is none) and removes it from the list.
void LDLGCLOSE(Ui& ui);
// Closes and removes a given dialog window.
void close_dialog(Ui& ui, LDialog& dialog);

}  // namespace tarvo
