// Capital gains received in instalments: the twelve months of receipts of a gain record, for
// a sale of 2020 received in instalments and for a sale of an earlier year still being
// received in 2020. Each month carries the amount received, its day, the brokerage and the
// amount applied to another residential property deducted from it, the taxable gain and the
// tax of the month, the tax paid and the tax withheld or paid abroad.
//
// The grid of receipts is the gain's month fields (month_field(), capital_gains.h): a screen
// edits them in the Gain and calls, after each accepted cell, PEGA_VALOR (an amount received:
// what to propose in the confirmation window) and FX_GANHO (every cell: the month's taxable gain
// and tax); leaving the grid calls close_receipts(). The routines never draw; their warnings go
// to the GainEnv's operator. A window that may be cancelled works on a copy of the Gain and
// assigns it back when confirmed, so that cancelling changes nothing.
#pragma once

#include <array>
#include <vector>

#include "tax/capital_gains.h"

namespace tarvo::tax {

// What PEGA_VALOR proposes for the month of an amount received.
struct ReceiptProposal {
    bool proposed = false;        // false: the amount stays but nothing is proposed
    double brokerage = 0;         // brokerage to deduct in the month
    double brokerage_limit = 0;   // what is left of the brokerage for this month
    bool applied_allowed = false; // the month may carry an amount applied to another property
    double applied = 0;           // amount applied to propose
    double applied_limit = 0;     // what is left of the applied amount for this month
};
// PEGA_VALOR: the amount received in `month` (REC_MES, or REC_USA abroad, already in the Gain)
// checked against the sale value, and the brokerage and applied amount to propose. The receipt
// day must be in the month's DIA_REC for the applied amount's 180 days. Changes nothing.
ReceiptProposal PEGA_VALOR(const GainEnv& e, const Gain& g, int month);
// CONF_LIM: the brokerage confirmed for a month, within what is left of the declared brokerage.
bool CONF_LIM(const GainEnv& e, const Gain& g, int month, double brokerage);
// The applied amount confirmed for a month: above what is left it is told (and accepted).
void applied_notice(const GainEnv& e, const Gain& g, int month, double applied);
// The tax paid confirmed for a month: told the month's tax when it differs (and accepted).
void tax_paid_notice(const GainEnv& e, const Gain& g, int month, double paid);
// The confirmed brokerage, applied amount and tax paid written into the month, and FX_GANHO.
void accept_receipt(const GainEnv& e, Gain& g, int month, double brokerage, double applied, double paid);

// The columns of the receipts grid after the month: the taxable gain and the tax due of the
// month (computed), the day and the amount received (REC_USA, in dollars, abroad), then by
// kind: real property the tax paid, the brokerage (while some is left to deduct) and the amount
// applied to another property; a movable asset in Brazil the tax paid and the brokerage; an
// asset abroad the dollar rate, the tax paid, the tax paid abroad and the brokerage in dollars;
// shares the tax paid, the brokerage (while some is left) and the tax withheld; other holdings
// and currency the tax paid and the brokerage.
std::vector<MonthField> receipt_columns(const Gain& g);
// Whether a column is typed (all but the taxable gain and the tax due).
bool receipt_typed(MonthField f);
// A cell typed in `month`: a wrong day (CONF_DIA) or a brokerage above what is left (CONF_LIM)
// is refused and nothing changes; otherwise the value is stored and the month recomputed
// (FX_GANHO). An amount received is then confirmed with PEGA_VALOR's proposal (accept_receipt).
bool receipt_cell(const GainEnv& e, Gain& g, int month, MonthField f, double value);

// CONF_DIA: a day of receipt of `month` of 2020 (0: not given); refused with "Atenção. Dia
// errado para pagamento".
bool CONF_DIA(const GainEnv& e, int day, int month);

// FX_GANHO: the taxable gain (VAL_TRI) and tax (IMP_DEV) of `month` from what was received;
// with an applied amount larger than the instalment, the applied amount is adjusted.
void FX_GANHO(const GainEnv& e, Gain& g, int month);

// TOTALIZA: the total row, each month field summed over the twelve months (by MonthField).
std::array<double, 10> TOTALIZA(const Gain& g);

// ULTIMA_PAR: the amount received against what was to be received, compared in cents:
// 0 equal (fully paid), -1 less, 1 more.
int ULTIMA_PAR(double received, double total);

// Leaving the grid: the sale's totals of the year from the months (VAL_TRIBU, GAN_TRIP,
// VAL_IMPOSP, VAL_RECOL, IMPPAGO, IMP_PAGEX and VAL_RECUS abroad, LEI_11083 of a holding;
// REC_MES of an asset abroad in reais), the date of the final instalment DATA_PAR when the sale
// is fully received, and the warnings about brokerage and applied amounts.
void close_receipts(const GainEnv& e, Gain& g);
// Every month recomputed (FX_GANHO) and the grid closed, silently.
void recompute_receipts(const GainEnv& e, Gain& g);

// ---- a sale of an earlier year
// VEDIFE: whether a field of the form may be typed for this sale: PER_TRI, GANHOAN, FOIDIFE,
// VAL_ANTE, VAL_DIFE, CM_PONDER and MOV_ACAO only for an earlier-year sale (GANHOAN of a holding
// only for shares and quotas), VEN_PRAZO and PEQ_VALOR-free fields as usual, IMPPAGO only for a
// sale paid at once, LEI_11083 only for shares paid at once. Fields not named are typed.
bool VEDIFE(const Gain& g, std::string_view field);
// Whether typing VAL_ANTE or VAL_DIFE asks the brokerage (and for property the applied amount)
// already deducted in earlier years: the gain has brokerage.
bool asks_earlier_deductions(const Gain& g);
// CONF_ANTE: 1 CORR_ANTE not above VAL_CORR, 2 APLI_ANTE not above VAL_PARTE; refused with a message.
bool CONF_ANTE(const GainEnv& e, const Gain& g, int which, double value);
// CALCINVER: VAL_ANTE (which 1) or VAL_DIFE (which 2) typed: the sale value of that year, the gain
// already realised (GANHOAN), and for movable assets and holdings the taxable gain and its tax.
// A holding without a taxable percentage above 20,000.00 is refused (nothing changes).
bool CALCINVER(const GainEnv& e, Gain& g, CostLots& lots, int which, double value);

// SOMADIFE: the sale and tax summary, four lines of value and tax: the sale, the value deferred
// at the end of 2019, the receipts of 2020, the value deferred to 2021. Also keeps IMP_ANTE (the
// sale's net tax), IMP_DIFE (the tax of the value deferred at the end of 2019) and, for a sale of
// 2020, VAL_ANTE (a copy of the sale value).
struct SummaryLine {
    double value = 0;
    double tax = 0;
};
struct SaleSummary {
    SummaryLine sale, deferred_before, received, deferred_after;
};
SaleSummary SOMADIFE(Gain& g);

// Money as the messages write it: thousands dot, decimal comma, "0,00" for zero.
std::string gain_money(double value);

}  // namespace tarvo::tax
