// The lines behind the Carnê-Leão grid of screen 2, as lists of the list engine: list 17
// (mode 1: income lines from individuals, from abroad and cash-book expenses of the
// person), list 18 (mode 3: the same as dated entries) and list 24 (the single total line
// of the social security paid by carnê or of the Carnê-Leão paid). The grid itself is
// list 16, drawn by screen 2.
#pragma once

namespace tarvo {

// The mode argument of EDITA for these lists: the kind of line ('F' individuals, 'E'
// abroad, 'L' cash book, 'P' social security, 'I' Carnê-Leão paid) and the grid row's
// month (list 18 opens on its first entry).
constexpr int carne_list_mode(char kind, int month) { return int(static_cast<unsigned char>(kind)) + 256 * month; }

// Registers lists 17, 18 and 24 (once). The person is the one of the grid (LEAO_CPF).
void add_carne_lists();

}  // namespace tarvo
