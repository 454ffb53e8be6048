// Framed screen windows: the registry of window definitions, looked up by number, and
// the stack of screen regions saved under the open ones (DEFINEJAN, ABREJAN, ESCRJAN,
// FECHAJAN ...). Window 10 is the message window of MENS; number 0 in ESCRJAN and
// ESCRLCOL is the bottom screen line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.h"

namespace tarvo {

struct Ui;

struct WindowDef {
    int number = 0;
    std::uint8_t attr1 = 0, attr2 = 0, attr3 = 0;  // colours 1, 2, 3
    int top = 0, left = 0, bottom = 0, right = 0;
    int frame = 0;     // 0 none, 1 box one cell outside, 2 box on the rectangle, 7 shadow
    std::string text;  // last text written, colour codes removed
    bool flag = false;

    std::string color2() const;  // ACHACOR of the second attribute
    // The screen rectangle a window covers when open (saved on ABREJAN).
    void region(int& t, int& l, int& b, int& r) const;
};

struct WindowRegistry {
    std::deque<WindowDef> windows;  // references stay valid as windows are added
    struct Saved {
        int number;
        Screen::Region region;
    };
    std::vector<Saved> saved;  // innermost last

    WindowDef* find(int n);
    const WindowDef* find(int n) const;
    bool is_open(int n) const;
};

// Text codes inside window texts.
inline constexpr char kColor1 = '\x01', kColor2 = '\x02', kColor3 = '\x03', kRun = '\x04';

// REDEFJAN: defines or redefines window n (frame type 7 adds 2 to the bottom row).
void REDEFJAN(Ui& ui, int n, int attr1, int attr2, int attr3, int top, int left, int bottom, int right, int frame);
void DEFINEJAN(Ui& ui, int n, int attr1, int attr2, int attr3, int top, int left, int bottom, int right, int frame);
// REDFATR: replaces colour `which` (1-3) of window n; n = 0 means window 10.
void REDFATR(Ui& ui, int n, int which, int attr);
// ABREJAN: saves the region under window n and draws its box (frame types 1 and 2).
void ABREJAN(Ui& ui, int n);
// ESCRJAN: writes text into window n with the colour and run-length codes, wrapping at
// the right limit; returns the position after the last character.
struct TextEnd {
    int row = 0, col = 0;
};
TextEnd ESCRJAN(Ui& ui, int n, std::string_view text);
// ESCRLCOL: writes text at (row, col) of window n (1-based), keeping the colours there.
void ESCRLCOL(Ui& ui, int n, int row, int col, std::string_view text);
// ESCRATR: recolours a stretch of window n's stored text.
void ESCRATR(Ui& ui, int n, int row, int col, int attr, int length);
// FECHAJAN: restores what was under window n; nothing when it is not open.
void FECHAJAN(Ui& ui, int n);
// MOVEVER / MOVEHOR: one row up (key 129) or down, one column left (129) or right,
// never leaving the screen.
void MOVEVER(Ui& ui, int n, int key);
void MOVEHOR(Ui& ui, int n, int key);

// Blanks the inside of window n (inside its box) in colour 1.
void clear_window(Ui& ui, int n);
// A single-line box "┌─┐│┘─└│" on the rectangle's border cells.
void draw_box(Screen& screen, int top, int left, int bottom, int right, std::uint8_t attr);
// Expands the run-length code (4, count, character).
std::string expand_runs(std::string_view text);

}  // namespace tarvo
