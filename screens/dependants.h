// The declaration's dependants that can have grids of their own: relationship codes below 98
// (not alimony recipients) with a CPF typed, in the list's order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvo {

class Declaration;
struct ScreenEnv;

struct DependantPerson {
    std::string cpf;  // 11 digits
    std::string name;
};

std::vector<DependantPerson> dependants_with_cpf(Declaration& d);

// The dependants as a list to pick from ("CPF - name") titled `title`, starting on the first
// for whom `has_own` holds (a grid of theirs is stored): the one picked, nothing after Esc.
// Without dependants with a CPF the operator is told so and nothing is picked.
std::optional<DependantPerson> pick_dependant(ScreenEnv& env, const std::string& title,
                                              const std::function<bool(const std::string& cpf)>& has_own);

// Whose grid a screen shows: "Dependente CPF 999.999.999-99 " + the name.
std::string dependant_heading(const DependantPerson& p);

}  // namespace tarvo
