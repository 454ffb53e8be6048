// The terminal's colours (its record of table 56) and the main background drawn in them.
#pragma once

namespace tarvo {

struct Program;

void CRIACOR(Program& p);          // the terminal's colours, its record created when missing
void GRAVACOR(Program& p);         // writes the colours back
void draw_background(Program& p);  // the main background under every window, in the colours
// The background's bottom line (the terminal and the data folder) drawn again, unless a
// window lies over it now.
void show_data_folder(Program& p);

}  // namespace tarvo
