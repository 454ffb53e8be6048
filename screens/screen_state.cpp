#include "screens/screen_state.h"

#include "tax/annual.h"

namespace tarvo {

void calc_on_screen(ScreenState& state, Declaration& d, int kind, int mode) {
    const tax::CalcResult r = tax::CALC(d, kind, mode, {state.TELA == 7, state.LTROCOU});
    if (kind == 7 && !state.LTROCOU) state.AVISO_MODELO = r.AVISO_MODELO;
}

}  // namespace tarvo
