// The data folder's tables brought to the current layout: the test of an old layout
// (VER_ATUAZ) and the rewrite of tables 1, 9 and 16 (CORRECAO, CORRIGE).
#pragma once

#include <string>

namespace tarvo {

struct Program;

bool VER_ATUAZ(Program& p, int n);     // table n of the data folder has the old layout
bool CORRECAO(Program& p, int mode);   // layout upgrade of the data folder's tables 1, 9, 16
[[nodiscard]] bool CORRIGE(Program& p, const std::string& nn);

}  // namespace tarvo
