// Questions, messages and small entry dialogs of the shell, on the screen when there is one
// and through the operator interface otherwise (batch runs take the safe answer).
#pragma once

#include <string>
#include <vector>

#include "core/value.h"

namespace tarvo {

struct Program;

// Lines are CP850.
bool ask_yes_no(Program& p, const std::vector<std::string>& lines, const std::string& title = {}, char safe = 'N');
char ask_yes_no_cancel(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void error_box(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void info_box(Program& p, const std::vector<std::string>& lines, const std::string& title = {});
void status_note(Program& p, const std::string& text);

// One entry field in a small titled dialog: `prompt` then the field. False on Esc (the
// value is left as it was). `valid` refuses a value by returning false.
struct EntryField {
    std::string prompt;
    Value* value = nullptr;
    std::string picture;
    std::string hint;  // shown on the status bar while the field is edited
};
bool entry_dialog(Program& p, const std::string& title, std::vector<EntryField> fields);
// A choice among the lines of a list window; 0 for Esc, else the 1-based line.
int pick_list(Program& p, const std::string& title, const std::vector<std::string>& lines, int start = 1);

}  // namespace tarvo
