// The command dispatcher of the main menu.
#pragma once

namespace tarvo {

struct Program;

// Runs command `command` with its choices.
void MENUSELECT(Program& p, int command, int choice, int sub_choice);
inline void run_command(Program& p, int command, int choice, int sub_choice) { MENUSELECT(p, command, choice, sub_choice); }
// Whether a command is available in this version (the others stay in the menu, disabled).
bool command_available(int command, int choice);
// Guard before sending declarations to the filing program.
[[nodiscard]] bool AVISOSRF(Program& p);

}  // namespace tarvo
