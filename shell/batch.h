// Commands that run without the terminal:
//   tarvo --batch calc --folder DIR [CPF ...]                  recompute and save
//   tarvo --batch export --folder DIR [--irpf FOLDER] [CPF ...] send to the filing program
#pragma once

#include <string>
#include <vector>

namespace tarvo {

// Runs a batch command (the arguments after "--batch"); the exit status: 0 when every
// declaration was done, 1 when some failed (a CPF argument that is not a valid CPF, a
// client another terminal held beyond the waiting time TARVO_ESPERA) or what the command
// needs could not be opened or completed (the register, an unfinished save of the folder),
// 2 for a command line, a setting or a folder that is wrong (a folder without the register
// is not a data folder).
int run_batch(const std::vector<std::string>& args);

}  // namespace tarvo
