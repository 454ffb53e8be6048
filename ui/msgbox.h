// Modal message boxes drawn on the screen: the question and information boxes of
// AVISOSN and the button dialog MSGALERT. Centred, framed, titled, with a row of
// buttons: Enter presses the focused one, Tab/arrows move the focus, a button's letter
// presses it, Esc cancels when the box allows it; mouse clicks press buttons too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct Ui;

struct ButtonBox {
    std::string title;
    std::vector<std::string> lines;     // at most 16 shown; Up/Down scroll the rest
    std::vector<std::string> buttons;   // labels as drawn
    std::vector<char> hotkeys;          // upper-case letter per button, 0 for none
    int focus = 0;
    std::uint8_t attr = 0x70;           // box and text
    std::uint8_t focus_attr = 0x1F;     // the focused button
    bool escape = true;                 // Esc leaves the box
};
// Index of the button pressed, -1 for Esc.
int run_button_box(Ui& ui, const ButtonBox& box);

// Splits a text into lines at CR LF / LF (and at `separator` when given), and cuts lines
// longer than `width` at a blank where possible.
std::vector<std::string> box_lines(std::string_view text, char separator = 0, std::size_t width = 72);

// AVISOSN: kinds 0 information (OK, ""), 1 plain (OK, "N"), 2 Yes/No ("S"/"N"),
// 3 Yes/No/Cancel ("S"/"N"/"I"), 8 error (OK, "", title "ERRO"); 4 "Sim"/"Não"/"Fim"
// ("S"/"N"/"F", "N" on Esc), 5 "1"/"2"/"3" (the digit, "0" on Esc), 6 the given buttons
// and 7 "1".."6" (the button's number as text, "0" on Esc). `focus` is the button Enter
// presses before the focus is moved (0 the first: "Sim"; 1 "Não").
std::string AVISOSN(Ui& ui, std::string_view text, int kind = 0, const std::vector<std::string>& buttons = {},
                    std::string_view title = {}, int focus = 0);
std::string AVISOSN(Ui& ui, const std::vector<std::string>& lines, int kind = 0,
                    const std::vector<std::string>& buttons = {}, std::string_view title = {}, int focus = 0);

// MSGALERT: text lines (a string is split at ";") over a row of buttons; returns the
// number of the button pressed (1-based), 0 when left with Esc.
int MSGALERT(Ui& ui, std::string_view text, const std::vector<std::string>& buttons = {"<ENTER>"},
             std::string_view color = {}, std::string_view title = {}, bool leave_on_esc = true);
int MSGALERT(Ui& ui, const std::vector<std::string>& lines, const std::vector<std::string>& buttons = {"<ENTER>"},
             std::string_view color = {}, std::string_view title = {}, bool leave_on_esc = true);

// Plain boxes of the window layer: LMSG (information), LMSGBOX (plain) and LMSGYN
// (Yes/No, default text "Confirma ?", true for Yes).
void LMSG(Ui& ui, std::string_view text, std::string_view title = {});
void LMSGBOX(Ui& ui, std::string_view text, std::string_view title = {});
[[nodiscard]] bool LMSGYN(Ui& ui, std::string_view text = "Confirma ?", std::string_view title = {});

}  // namespace tarvo
