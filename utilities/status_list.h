// The status list (list 52): every client of the register with its status and the status's
// text, the fee to charge, the seconds worked, the receipts of this and last year's
// declarations and the e-CAC access values, changed cell by cell and written to the register
// at once. The e-CAC password is never drawn (asterisks) and the access code only by its
// last three digits; a new one may be typed over them. Ctrl+Enter opens the e-CAC for the
// client under the cursor. A client whose declaration is open on another terminal is not
// written to (that terminal's save would put its own copy back).
#pragma once

#include <functional>
#include <string>

#include "entry/list_engine.h"

namespace tarvo {
struct Ui;
namespace store {
class Access;
class Table;
}  // namespace store
}  // namespace tarvo

namespace tarvo::utilities {

// Ctrl+Enter on a client (its CPF as stored); the register's record may have changed when
// it returns (codes stored by it).
using OpenEcac = std::function<void(const std::string& cpf)>;

// The list's description over the open register (work area 9).
ListDef status_list(store::Access& access, store::Table& reg, OpenEcac open_ecac);
// Opens the register and the status register, runs the list until Esc, closes them. False
// when the register could not be opened.
bool edit_status_list(Ui& ui, store::Access& access, OpenEcac open_ecac);

// How the list shows the password (asterisks, never its length) and the access code (its
// last three characters).
std::string masked_password(const std::string& password);
std::string masked_code(const std::string& code);

}  // namespace tarvo::utilities
