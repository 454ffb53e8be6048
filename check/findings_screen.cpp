#include "check/findings_screen.h"

#include "check/confere.h"
#include "entry/list_engine.h"
#include "model/declaration.h"
#include "screens/declaration_lists.h"

namespace tarvo::check {

void CONFERE_MENU(Ui& ui, Declaration& d) {
    const CheckResult r = CONFERE(d, 1);
    if (!r.ran || r.findings.empty()) return;
    register_declaration_lists();
    ListEnv env(ui, d);
    // The notices alone (the personal notes are edited inside the declaration, where they
    // are saved): a key typed here closes the dialog.
    EDITA(env, 11, 1);
}

}  // namespace tarvo::check
