// Limits and warnings applied while an item is edited: direct donations made in the
// declaration, the education limit and non-deductible parts of payments, and the exempt
// retirement income of taxpayers and dependants aged 65 or more. Each works on the current
// record of the list being edited (table 6 payments, table 2 income lines).
#pragma once

#include <array>
#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// LIMDOA: the amount still available for a direct donation in the declaration to a child
// fund (1) or an elderly fund (2).
double LIMDOA(Declaration& d, int fund);
// VELIMD: `value` is within that amount; otherwise the operator is told and false.
bool VELIMD(Declaration& d, int fund, double value);

// FDOAPAG: after the amount of the current payment (written to I6_4): the education limit
// (codes 1-6), the private pension warning (36, 38), the Funpresp note (37), the incentive
// limits (39-46). Answers true (the amount is accepted).
bool FDOAPAG(Declaration& d, double value);

// FCONFNDEDU: after the non-deductible amount of the current payment: what the field keeps
// (written to I6_5) and whether it is accepted (a medical refund above the amount paid is not).
struct FieldResult {
    bool accepted = true;
    double value = 0;
};
FieldResult FCONFNDEDU(Declaration& d, double value);

// FI7_13: the twelve months of the current payment's monthly grid stored (I6_401..I6_412)
// with their sum in I6_4; with mode 1 or 2 an education payment gets the part above the
// limit as non-deductible.
void FI7_13(Declaration& d, int mode, const std::array<double, 12>& months);

// LIMIT3: the part of an over-65 exempt retirement amount (column I1_17 of the current
// legal-entity income record) that may stay exempt for the person `cpf` ("" or the titular's
// CPF: the titular). The excess may go to the record's taxable income when the operator agrees.
double LIMIT3(Declaration& d, double value, int mode, const std::string& cpf);

}  // namespace tarvo::tax
