// The totals of the declaration's lists that the filing program's collections and the printed
// pages state beside the summary's figures: the income from legal entities of each owner
// (with and without a serious-illness pension), their income with suspended enforceability,
// and the payments by kind. Computed here once, read by the export and the pages.
#pragma once

#include <string>

namespace tarvo {
class Declaration;
}

namespace tarvo::tax {

// The legal-entity income of one owner: the taxpayer's rows ("J") or the dependants' ("D").
struct LegalEntityTotals {
    double income = 0;          // I1_4 of every row
    std::string largest_payer;  // I1_3 of the row with the largest income
    double irrf13 = 0, thirteenth = 0, withheld = 0, social = 0;          // rows without an exempt pension
    double pension_irrf13 = 0, pension_withheld = 0, pension_social = 0;  // rows with one (I1_18 above 0)
    double suspended = 0, deposit = 0;  // income with suspended enforceability (I1_19) and its deposits (I1_20)
};

struct LegalEntityIncome {
    LegalEntityTotals titular, dependants;
    double pension_thirteenth = 0;  // the 13th salary of the exempt pensions, both owners
    double total = 0;               // the income of both owners
    const LegalEntityTotals& of(bool is_titular) const { return is_titular ? titular : dependants; }
};

// The totals over the income lines (working copy 2), each rounded to cents.
LegalEntityIncome legal_entity_income(Declaration& d);

// The totals of the payments (working copy 6) the filing program's sections state. Rows
// without a payee's name and the codes 90 and 98 are left out (98, the electoral donations,
// has its own total); the funds and the incentives count only in the complete model.
struct PaymentTotals {
    struct Fund {
        double gross = 0, net = 0;
        int count = 0;
    };
    double education = 0, medical = 0, alimony = 0, alimony_deed = 0;
    double pension = 0;         // private pension, with the public servants' own part
    double public_pension = 0;  // public servants' pension (Funpresp)
    Fund children, elderly;
    double incentive = 0, electoral = 0;
};
PaymentTotals payment_totals(Declaration& d, bool complete);

}  // namespace tarvo::tax
