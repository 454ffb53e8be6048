// Opening a client's declaration: the checks of the selection screen (recovery offer,
// open-elsewhere warning, F4 recovery), resetting the values (LIMPVAR) and loading the
// client's records into the Declaration and this terminal's working copies (INIC_VAR).
#pragma once

#include <string>

#include "declarations/session.h"

namespace tarvo::declarations {

// LIMPVAR(existing): every value of the declaration back to empty; the CPF and the
// operator stay, the name too unless `existing` is 0.
void LIMPVAR(Declaration& d, int existing);

// INIC_VAR(load mode, existing): loads the client whose CPF is in d.reg.CPF (existing 0:
// a new client, 1: one in the register). From the data folder, each table opened alone and
// the client's records found through its CPF index; with d.LRECUPERA from this terminal's
// working copies instead. The whole declaration is then computed from its lists (tax::BALANCO,
// with the settings' dollar rate) unless the session says the save will. For command 11 the
// declaration is marked open on this terminal (NUSUAT). A load from the data folder over another client's unsaved work asks first
// (may_replace_working_copies). False when the load was abandoned (nothing is left open).
[[nodiscard]] bool INIC_VAR(DeclarationSession& s, int load_mode, int existing);

// Whether this terminal's working copy of table 9 exists and holds the CPF.
bool working_copy_holds(store::Access& access, const std::string& cpf);

// The recovery offer: "A declaração desse contribuinte não terminou corretamente." ...
// Yes sets LRECUPERA, No recovery_declined. Answers the choice.
bool offer_recovery(DeclarationSession& s);

// The open-elsewhere warning about terminal `terminal`; false when the operator declines.
[[nodiscard]] bool warn_open_elsewhere(DeclarationSession& s, const std::string& terminal);

// The CPF of the declaration whose unsaved work this terminal's working copies hold (their
// copy of the register says it is open on this terminal), and its name; empty when none.
std::string interrupted_cpf(store::Access& access, std::string* name = nullptr);

// Before a load from the data folder replaces this terminal's working copies: when they hold
// unsaved work (another client's, or this client's of another data folder, or a recovery
// not declined just before), the operator is asked. False: they are kept (no load).
[[nodiscard]] bool may_replace_working_copies(DeclarationSession& s);

// Before loading a client found in the register whose NUSUAT is `nusuat`: with `recover`
// (F4 chose the client) the load recovers; otherwise recovery is offered when this
// terminal's working copies hold the client's unsaved work of this data folder (or NUSUAT
// is this terminal and the copies hold the client); a batch (command 0) is offered none.
// A recovery of work begun before another terminal closed the client asks first. Warns
// when other terminals hold unsaved work of the client, or else when NUSUAT is another
// terminal's. False: the operator abandoned.
[[nodiscard]] bool check_before_load(DeclarationSession& s, const std::string& nusuat, bool recover = false);

// DIRETO (F4): the CPF of this terminal's interrupted declaration, from its working copy of
// table 9, becomes the selection and the next load recovers (LRECUPERA). False with the
// error "Impossível recuperar o último CPF." when there is none.
[[nodiscard]] bool DIRETO(DeclarationSession& s);

// Writes the working copy of table `number` anew with `records` (images of the catalogue
// layout) and opens it with its index. Not synced: a working copy is scratch until saved.
[[nodiscard]] bool write_working_copy(store::Access& access, int number, const std::string& records);

}  // namespace tarvo::declarations
