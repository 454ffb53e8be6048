// The monthly accounts of the income from individuals and from abroad of one person (the
// taxpayer, one dependant or all dependants), as the filing program's month elements state
// them: the income from individuals by kind, and the income from abroad, the cash book, the
// deductions for dependants and the others, the monthly tax paid and due. From the income
// lines (Carnê-Leão kept by lines) or from the monthly book (list 12).
#pragma once

#include <array>
#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// The CPF that stands for all the dependants together.
inline constexpr const char* kAllDependants = "99999999999";

struct IndividualMonths {
    // Rows 1-12 the months, 13 the year. by_kind: 1 work, 2 rent, 3 other income from
    // individuals. book: 3 abroad, 4 cash book, 5 the dependants' deduction, 6 the other
    // deductions (and the social security of the lines), 7 the taxpayer's alimony paid (not
    // rounded), 8 tax paid, 9 tax due.
    std::array<std::array<double, 4>, 14> by_kind{};
    std::array<std::array<double, 10>, 14> book{};
    bool any = false;  // some amount of the year above zero
};

// The accounts of the taxpayer (owner 'S') or of dependant `cpf` (owner 'N'; kAllDependants
// for all of them); `dependants` is the number of dependants deducted each month, each by the
// year's monthly deduction.
IndividualMonths individual_months(Declaration& d, char owner, const std::string& cpf, int dependants);

}  // namespace tarvo::tax
