// INTER: the update check of the start (mode 0) and of the menu (mode 1): the SELIC rates
// received are stored, a newer version is told.
#pragma once

namespace tarvo {

struct Program;

void INTER(Program& p, int mode);

}  // namespace tarvo
