// The main menu: its bar built from the menu tree and the main loop.
#pragma once

namespace tarvo {

struct Program;

// Builds the main menu bar (mode 0; mode 1: an empty bar) and runs the main loop until
// Esc or the end of the program.
void MENUCOMMAND(Program& p, int mode);

}  // namespace tarvo
