// Values the tax computations keep with the open declaration besides its stored records:
// the gross totals behind the limited summary items, subtotals by person, the patrimony and
// cash-balance figures, the monthly Carnê-Leão working values and the computation's flags.
// They live as long as the open declaration and are never written to a table; the
// computations rebuild them from the records and the working copies.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "core/date.h"
#include "core/year.h"

namespace tarvo {

struct TaxValues {
    // Gross totals behind limited items, and the parts of split items.
    double I13_10A = 0, I13_10B = 0;  // social security withheld on RRA: titular, dependants
    double I13_11T = 0;               // private pension paid (before the 12 % limit)
    double I13_13T = 0;               // education paid (before the per-person limit)
    double I13_14D = 0;               // medical expenses refunded
    double I13_22C = 0, I13_22T = 0, I13_22P = 0;  // incentives paid: child funds, culture etc., codes 45/46
    double I13_24T = 0;
    double I13_25A = 0, I13_25B = 0;  // tax due on RRA taxed exclusively
    double I13_34A = 0, I13_34B = 0;  // tax withheld on RRA
    double I3_04D = 0, I3_04C = 0;    // exempt capital gains: the declarant's and the spouse's share

    // Subtotals by person.
    double NFUNPRESP = 0;             // Funpresp deducted as official social security
    double NPREVTIT = 0, NPREVDEP = 0;  // social security withheld by legal entities
    double NISENTIT = 0, NISENDEP = 0;  // exempt income
    double NTRIFTIT = 0, NTRIFDEP = 0;  // income taxed exclusively
    double NIMPFTIT = 0, NIMPFDEP = 0;
    double N_DEPEN = 0;               // dependants (codes below 98)
    double N_ALIM = 0;                // alimony recipients (codes 98, 99); DESPALIM keeps it too

    // Models and base.
    double DESCON = 0;  // deduction applied to the base
    double LIMMAX = 0;  // income minus deductions, not below zero
    double NSIMPL = 0, NCOMPL = 0;  // tax of the simplified and of the complete model

    // Patrimony and cash balance.
    double I10_1 = 0, I10_2 = 0;  // patrimony increase, decrease
    double VARPATR = 0;
    double NTOTBANT1 = 0, NTOTDANT1 = 0;  // previous declaration's assets and debts
    double AMORT = 0;                     // debts paid off during the year
    double RECEITA = 0, DESPESA = 0;
    double DESPSIMP = 0;                  // payments that are not deductions
    double TOTCORRET = 0;                 // brokerage of the capital gains, in reais

    // Monthly Carnê-Leão.
    double PENSAOM = 0;   // alimony paid in the year (titular's monthly deduction)
    double NTOTDEP = 0;   // dependants' deductions applied in the year
    double LEAO_DEV = 0;  // the last row's tax due
    double TOTLEAO = 0;   // the last person's Carnê-Leão carried to the summary
    std::array<double, 12> PENSAO_MES{};  // monthly alimony the last titular computation used
    std::string LEAO_CPF;  // the grid's person: "" the titular, else the dependant's CPF
    Date DF_PAGTO;         // payment date assumed for the late-payment column
    std::string ANOMES;    // latest month ("YYYYMM") of the SELIC rates
    std::map<std::string, double> SELIC;  // monthly SELIC rates in percent by "YYYYMM"
    bool SELIC_LOADED = false;

    // Rural activity.
    double NVALDOLAR = year::DOLAR_FIM_ANO_BASE;  // dollar rate of the result abroad (VAL_DOLAR)
    double DIVAN_BR = 0, DIVAN_EX = 0;            // rural debts at 31/12/2019, Brazil and abroad
    double DIVAN = 0, DIVAD = 0;                  // rural debts at 31/12/2019 and at 31/12/2020
    bool RURAL_APAGADO = false;  // rural rows were deleted: the save writes the rural tables back

    // Payment categories that are not deductions (balance detail), in display order.
    std::array<double, 8> CATEGORIA{};

    // Flags of the computation.
    bool JA_CALC = false;          // the payment aggregation is up to date
    bool MELHOR_COMPLETO = false;  // simplified model chosen but the complete one pays less

    // The numeric values by name (for forms, exports and reports).
    static std::span<const std::pair<const char*, double TaxValues::*>> numbers();
};

inline std::span<const std::pair<const char*, double TaxValues::*>> TaxValues::numbers() {
    using T = TaxValues;
    static constexpr std::pair<const char*, double T::*> table[] = {
        {"I13_10A", &T::I13_10A},     {"I13_10B", &T::I13_10B},     {"I13_11T", &T::I13_11T},
        {"I13_13T", &T::I13_13T},     {"I13_14D", &T::I13_14D},     {"I13_22C", &T::I13_22C},
        {"I13_22T", &T::I13_22T},     {"I13_22P", &T::I13_22P},     {"I13_24T", &T::I13_24T},
        {"I13_25A", &T::I13_25A},     {"I13_25B", &T::I13_25B},     {"I13_34A", &T::I13_34A},
        {"I13_34B", &T::I13_34B},     {"NFUNPRESP", &T::NFUNPRESP}, {"NPREVTIT", &T::NPREVTIT},
        {"NPREVDEP", &T::NPREVDEP},   {"NISENTIT", &T::NISENTIT},   {"NISENDEP", &T::NISENDEP},
        {"NTRIFTIT", &T::NTRIFTIT},   {"NTRIFDEP", &T::NTRIFDEP},   {"NIMPFTIT", &T::NIMPFTIT},
        {"NIMPFDEP", &T::NIMPFDEP},   {"N_DEPEN", &T::N_DEPEN},     {"DESCON", &T::DESCON},
        {"LIMMAX", &T::LIMMAX},       {"NSIMPL", &T::NSIMPL},       {"NCOMPL", &T::NCOMPL},
        {"I10_1", &T::I10_1},         {"I10_2", &T::I10_2},         {"VARPATR", &T::VARPATR},
        {"NTOTBANT1", &T::NTOTBANT1}, {"NTOTDANT1", &T::NTOTDANT1}, {"AMORT", &T::AMORT},
        {"RECEITA", &T::RECEITA},     {"DESPESA", &T::DESPESA},     {"DESPSIMP", &T::DESPSIMP},
        {"PENSAOM", &T::PENSAOM},     {"NTOTDEP", &T::NTOTDEP},     {"LEAO_DEV", &T::LEAO_DEV},
        {"TOTLEAO", &T::TOTLEAO},     {"I3_04D", &T::I3_04D},       {"I3_04C", &T::I3_04C},
        {"TOTCORRET", &T::TOTCORRET},
        {"NVALDOLAR", &T::NVALDOLAR}, {"DIVAN_BR", &T::DIVAN_BR},   {"DIVAN_EX", &T::DIVAN_EX},
        {"DIVAN", &T::DIVAN},         {"DIVAD", &T::DIVAD},
    };
    return table;
}

}  // namespace tarvo
