// The main menu and the command dispatcher.
#pragma once

namespace tarvo {

struct Program;

// Builds the main menu bar (mode 0; mode 1: an empty bar) and runs the main loop until
// Esc or the end of the program.
void MENUCOMMAND(Program& p, int mode);
// Runs command `command` with its choices.
void MENUSELECT(Program& p, int command, int choice, int sub_choice);
inline void run_command(Program& p, int command, int choice, int sub_choice) { MENUSELECT(p, command, choice, sub_choice); }
// Whether a command is available in this version (the others stay in the menu, disabled).
bool command_available(int command, int choice);
// Guard before sending declarations to the filing program.
bool AVISOSRF(Program& p);

}  // namespace tarvo
