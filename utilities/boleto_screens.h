// The fee boletos on the screen: BOLETO(option) of the main menu with its options, the
// settings dialog (CONF_BOLETO), single boletos and boletos for the marked clients
// (FAZ_BOLETO), the waiting boletos' amounts, and the remittance file.
#pragma once

#include <string>
#include <vector>

#include "core/operator.h"
#include "store/access.h"
#include "utilities/boleto.h"

namespace tarvo {
struct Ui;
}

namespace tarvo::utilities {

// LOCALI_CPF: the CPF checked (check digits) and its client found in the register of the
// data folder or of the other folders; the client's name and fee, or an error box.
Payer LOCALI_CPF(store::Access& access, Operator& op, const std::string& cpf, const std::vector<std::string>& other_folders);

void CONF_BOLETO(Ui& ui, Operator& op, store::Access& access);
// Option 2 (single) or 3 (marked clients).
void FAZ_BOLETO(Ui& ui, Operator& op, store::Access& access, int option, const std::vector<std::string>& other_folders);
// Option 4: the amounts of the waiting boletos.
void edit_boletos(Ui& ui, Operator& op, store::Access& access);

// BOLETO(option): 1 settings, 2 single boletos, 3 boletos for the marked clients, 4 the
// waiting boletos' amounts, 5 the remittance file.
void BOLETO(Ui& ui, Operator& op, store::Access& access, int option, const std::vector<std::string>& other_folders);

}  // namespace tarvo::utilities
