// Commands that run without the terminal:
//   tarvo --batch calc --folder DIR [CPF ...]                  recompute and save
//   tarvo --batch export --folder DIR [--irpf FOLDER] [CPF ...] send to the filing program
#pragma once

#include <string>
#include <vector>

namespace tarvo {

// Runs a batch command (the arguments after "--batch"); the exit status: 0 when every
// declaration was done, 1 when some failed, 2 for a command line or folder that is wrong.
int run_batch(const std::vector<std::string>& args);

}  // namespace tarvo
