// The message and pick routines every screen uses: MENS (status line, message windows,
// one-letter questions and one-field prompts), AVISO, the pick menus ESC_ITEM and
// ESC_OPCAO, BEEP_ERRO, and the column helpers CENTER and DIREITA.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "ui/get.h"

namespace tarvo {

struct Ui;

struct MensOptions {
    int row = 20;
    std::string align{};   // "E": column 2; "C": centred; otherwise 70 - width
    int column = -1;       // a column given as a number (wins over align)
    int lines = 1;
    std::string letters{}; // mode 2: the letters accepted
    Var variable{};        // mode 4: the variable read
    int width = 0;         // mode 4: cells of a numeric variable
    std::string picture = "@KS";          // mode 4
    std::function<bool(Get&)> valid{};    // mode 4; none accepts anything
    int window = 10;
    std::string title{};   // dialog title; empty: UiState::mens_title
    int item = 0;          // mode 9: the item number in the title
};

// MENS(kind, text, ...): the tens digit of kind is the frame type (0, 1, 2, 7), the units
// digit the mode: 0 status bar; 1 beep and wait for a key; 2 wait for one of
// `letters` (returned upper case) or Esc (" "); 3 the window stays open; 4 read
// `variable` after the text (Esc empties it; returns its value); 5 wait for a key;
// 9 the item dialog of the asset and debt lists (tens digit 1-4 chooses its title).
// Positions are kept inside the screen. Returns the letter (mode 2), the value (mode 4)
// or an empty text.
Value MENS(Ui& ui, int kind, std::string_view text, const MensOptions& options = {});
Value MENS(Ui& ui, int kind, const std::vector<std::string>& lines, MensOptions options = {});

// AVISO: text at (row, col), by default on the bottom line in COR_CLI_HE.
void AVISO(Ui& ui, std::string_view text, int row = 24, int col = 0, std::string_view color = {});

// ESC_ITEM: moves a "*" mark over the items first..last of window n (row = item +
// row_offset, at `column`); Enter returns the item, Esc 0. Stores it in ULTESC.
int ESC_ITEM(Ui& ui, int n, int last, int column, int row_offset, int first = 1);

// ESC_OPCAO: a highlight bar over lines 1..last of window n (COR_ESCOL on the current
// line over `width` cells from `column`, COR_TEL1 on the others); Enter returns POSVER,
// Esc 0, a letter of OPCOES returns its option at once, Alt+A opens the calculator.
// With message 1 the help line MENSMENU of the option is shown while moving and put on
// the status line when chosen. Closes window 10, and window n when close is 1. Stores
// the position in POSVER and ULTPOS.
int ESC_OPCAO(Ui& ui, int n, int last, int column, int width, int row_offset, int close = 0, int message = 0);

// BEEP_ERRO: count times two pairs of tones of 300 Hz and 499 Hz, one tick each.
void BEEP_ERRO(Ui& ui, int count = 1);

// Column at which text is centred in width (0 when longer); width - length (1 when longer).
int CENTER(std::string_view text, int width = 80);
int DIREITA(std::string_view text, int width = 80);

}  // namespace tarvo
