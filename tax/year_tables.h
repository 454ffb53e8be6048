// The tax year's figures (base year 2020, filed in 2021), in one place: the progressive
// tables, deductions and limits, the rates of the incentive and late-payment rules, the
// monthly dollar rates and the year's dates. Nothing else in the program writes these
// numbers.
#pragma once

#include "core/date.h"
#include "core/year.h"

namespace tarvo::tax {

// Rates of the brackets above the exempt one: 7.5 %, 15 %, 22.5 %, 27.5 %.
inline constexpr double RATES[4] = {0.075, 0.15, 0.225, 0.275};

// Annual table: upper limits of the brackets 0 %, 7.5 %, 15 %, 22.5 % (above the last:
// 27.5 %) and the amounts subtracted in the brackets 7.5 % ... 27.5 %.
inline constexpr double NBASEAN[4] = {22847.76, 33919.8, 45012.6, 55976.16};
inline constexpr double NDEDUAN[4] = {1713.58, 4257.57, 7633.51, 10432.32};

// Monthly table, used exactly as stored (a monthly base of 1903.99 is still exempt).
inline constexpr double NBASEME[4] = {1903.99, 2826.66, 3751.06, 4664.68};
inline constexpr double NDEDUME[4] = {142.8, 354.8, 636.13, 869.36};

// Accumulated income taxed exclusively (RRA): the published table multiplies the monthly
// limits and the monthly amounts subtracted by the number of months.
inline constexpr double NDEDURRA[4] = {142.80, 354.80, 636.13, 869.36};

inline constexpr double NVALDEPANO = 2275.08;  // annual deduction per dependant
// Monthly deduction per dependant: months 1-3 and months 4-12.
inline constexpr double NVALDEPEN[2] = {189.59, 189.59};
inline double monthly_dependant_deduction(int month) { return NVALDEPEN[month <= 3 ? 0 : 1]; }

inline constexpr double NVALESCOL = 3561.5;    // annual education limit per person
inline constexpr double NDESCPRAD = 16754.34;  // cap of the simplified discount
inline constexpr double DESCONTO_PADRAO = 0.20;  // simplified discount rate
inline constexpr double PREV_PRIVADA = 0.12;   // private pension limit, of the taxable income
inline constexpr double NVALAPOSE = 1903.98;   // monthly exempt retirement from 65 on
inline constexpr double NVALAPOSA = 24751.74;  // annual exempt retirement from 65 on
inline constexpr int ANO_65 = 1955;            // born this year: turned 65 during the base year

// Incentive deductions: overall share of the tax, direct donations per fund, codes 45/46.
inline constexpr double INCENTIVOS = 0.06;
inline constexpr double DOACAO_FUNDO = 0.03;
inline constexpr double INCENTIVO_45_46 = 0.01;

// Instalments: each at least 50.00, at most 8.
inline constexpr double QUOTA_MINIMA = 50.0;
inline constexpr int QUOTAS_MAXIMO = 8;

// Late payment: fine per calendar day and its cap (percent); interest of the month of payment.
inline constexpr double MULTA_DIA = 0.33;
inline constexpr double MULTA_MAXIMA = 20.0;
inline constexpr double JUROS_MES_PAGAMENTO = 1.0;

// Variable income: the rates on the month's net gains of common operations, of day trade and
// of real-estate investment funds.
inline constexpr double RV_ALIQUOTA_COMUM = 0.15;
inline constexpr double RV_ALIQUOTA_DAYTRADE = 0.20;
inline constexpr double RV_ALIQUOTA_FII = 0.20;

// Rural activity: the share of the gross revenue that may be taken as the result.
inline constexpr double RURAL_LIMITE_RECEITA = 0.20;
// The dollar rate the rural result abroad is converted with when the settings give none.
using year::DOLAR_FIM_ANO_BASE;

// The employer's part of the domestic employee's contribution (payment code 50).
inline constexpr double PATRONAL = 0.314286;

// Dollar rates of the base year's months, January to December.
inline constexpr double TAB_DOLAR[12] = {4.0943, 4.1616, 4.3157, 4.7355, 5.2573, 5.8223,
                                         5.1877, 5.3485, 5.3846, 5.2722, 5.6166, 5.4848};

// Dates: the filing deadline (core/year.h), which the late charges of the balance to pay or
// to refund start from, and the last delivery day on which one quota may be paid by
// automatic debit (core/year.h).
using year::DDIADEBA;
using year::DDIAENTRA;

}  // namespace tarvo::tax
