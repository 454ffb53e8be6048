// The terminal's folder list held for the whole run, and the switch of the current data
// folder (TROCASIM).
#pragma once

#include <string>

namespace tarvo {

struct Program;

// The folder list opened and held (its exclusive hold keeps two copies off one terminal
// number); the reference tables and the agenda created; the current folder in the list.
[[nodiscard]] bool open_folder_list(Program& p);
// TROCASIM: mode 1 makes `folder` the current data folder (created when the operator
// agrees; its unfinished saves completed); mode 0 only marks it in the list.
[[nodiscard]] bool TROCASIM(Program& p, int mode, const std::string& folder = {});

}  // namespace tarvo
