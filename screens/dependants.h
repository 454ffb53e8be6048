// The declaration's dependants that can have grids of their own: relationship codes below 98
// (not alimony recipients) with a CPF typed, in the list's order.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class Declaration;

struct DependantPerson {
    std::string cpf;  // 11 digits
    std::string name;
};

std::vector<DependantPerson> dependants_with_cpf(Declaration& d);

}  // namespace tarvo
