// What the declaration's screens share with the declaration menu and with the open
// declaration's session while it is open: the screen shown, the menu command that chose
// it, whether the declaration is being left, and the summary screen's own state. The
// session keeps it (it lives as long as the open declaration); the computations never
// read it: a screen tells them what they need.
#pragma once

#include <string>

namespace tarvo {

class Declaration;

struct ScreenState {
    int TELA = 0;              // current screen (form)
    int OPCIR_1 = 0;           // current declaration-menu command
    bool LSAI = false;         // leave the declaration
    std::string CIGNORE;       // "I": leave without saving
    bool LTROCOU = false;      // the summary is being drawn again after a model switch
    std::string AVISO_MODELO;  // the summary's bottom line: the model comparison's hint ("" none)
};

// CALC(kind, mode) for whatever runs under the declaration's screens: told whether the
// summary screen is current and whether it is being drawn again (then nothing is
// computed); the full computation's hint becomes the summary's bottom line.
void calc_on_screen(ScreenState& state, Declaration& d, int kind, int mode = 0);

}  // namespace tarvo
