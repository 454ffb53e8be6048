// Questions, messages and small entry dialogs of the shell, on the screen when there is one
// and through the operator interface otherwise (batch runs take the safe answer).
#pragma once

#include <string>
#include <vector>

#include "core/value.h"
#include "ui/prompts.h"

namespace tarvo {

struct Program;

// Lines are CP850.
[[nodiscard]] bool ask_yes_no(Program& p, const std::vector<std::string>& lines, const std::string& title = {}, char safe = 'N');
char ask_yes_no_cancel(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void error_box(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void info_box(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void status_note(Program& p, const std::string& text);
// The terminal cleared (nothing without a screen).
void clear_screen(Program& p);

// The fields in a small titled dialog (ui/prompts.h); false on Esc or without a screen.
bool entry_dialog(Program& p, const std::string& title, std::vector<EntryField> fields);
// A choice among the lines of a list window; 0 for Esc, else the 1-based line.
int pick_list(Program& p, const std::string& title, const std::vector<std::string>& lines, int start = 1);

}  // namespace tarvo
