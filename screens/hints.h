// The key hints of the declaration's screens and lists, shown on the status line
// (MRODAPE). Hints 7 and 12 depend on the screen's state and are written by their
// screens.
#pragma once

#include <string>

namespace tarvo {

struct Ui;

// The text of hint n (code page 850); "" for a number without a fixed text.
std::string rodape_text(int n);
// MRODAPE: hint n on the status line.
void MRODAPE(Ui& ui, int n);

}  // namespace tarvo
