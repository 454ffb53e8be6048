// The findings on the screen from the main menu (command 13): the check of the chosen
// client and the dialog with its findings. Inside an open declaration the findings are
// screen 11 of the declaration menu (list 11 with Tab to the personal notes), which runs
// the check through CONFERE(3).
#pragma once

namespace tarvo {
struct Ui;
class Declaration;
}  // namespace tarvo

namespace tarvo::check {

// CONFERE(1) on the loaded client; with findings, the dialog "Pendências do CPf " + CPF +
// " " + name over the private copy of the findings (list 11, mode 1), until Esc.
void CONFERE_MENU(Ui& ui, Declaration& d);

}  // namespace tarvo::check
