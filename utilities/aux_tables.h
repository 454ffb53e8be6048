// The office's auxiliary lists of institutions and payers (AuxBanco, AUXFON, AUXPAG) and
// the bank numbers of the assets: repeated numbers removed, the numbers of one list
// carried into the other, the bank CNPJs of the assets written as digits. Messages and
// questions go through the operator; each routine answers what it did, -1 when the
// tables could not be opened (the opening said why).
#pragma once

#include "core/operator.h"
#include "store/access.h"

namespace tarvo::utilities {

inline constexpr int kAuxBanco = 77;  // banks: NOME, CNPJ, branch and account
inline constexpr int kAuxFon = 74;    // paying sources: NOME, CGCCPF
inline constexpr int kAuxPag = 53;    // payees: NOME, CGCCPF, CODIGO

// The field of the list's CNPJ (or CPF).
const char* id_field(int table);

// Removes the records of AuxBanco or AUXFON whose number (its digits: punctuated or not,
// the same number) another record before it in the file already holds; records without a
// number are kept. Packs the table, reports "Excluidos NNN CNPJs" and answers the count.
int remove_repeated_ids(store::Access& access, Operator& op, int table);

// Adds to AuxBanco (to_banks) every CNPJ of AUXFON that it does not hold yet, as its 14
// digits with the first 30 characters of the name; or to AUXFON every CNPJ of AuxBanco
// it does not hold, punctuated, with its name. Numbers compared by their digits; CPFs
// and incomplete numbers are not carried. Reports "Incluidos N CNPJs", answers the count.
int transfer_ids(store::Access& access, Operator& op, bool to_banks);

// The assets of the data folder whose CPF_CNPJ is a punctuated number (18 characters)
// get its digits only; clients whose declaration is open or being saved elsewhere are
// left as they are and named. Reports "Sem ocorrencias!" or "NNNN ocorrencias".
int fix_bank_ids(store::Access& access, Operator& op);

}  // namespace tarvo::utilities
