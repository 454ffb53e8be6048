// The rural activity: the result of the activity in Brazil and abroad, the figures it hands
// to the annual computation (the taxable result I13_07, the non-taxable result I3_11, the loss
// to carry PREJRUR, the variation of the rural debts AMORUR / EMPRUR) and the rules on the
// rural data that the rural screens apply.
//
// Data: the result record of each location is held by the open declaration (Declaration::
// rural for Brazil, rural_ext abroad; the save writes them to table 15); the properties
// (table 16), rural assets (17), rural debts (18), cash-book entries (19) and the book's bank
// accounts (21) are working copies, each row marked with its location in ATV_BRASIL. A
// location is 'S' (Brazil) or 'N' (abroad); any other letter is taken as Brazil.
//
// How the screens use this (none of it draws; messages go through the operator):
//   identification form   VEJARUR on TEMRURAL and RUX_EXTER (after the S/N letter check)
//   switching location    MUDA_ATV
//   monthly grid          CALCRUR(13) after each month; with a cash book SOMA_RUR(d, 0)
//                         after the book's lists are edited; VE_DESPESAS marks the months
//   property list         VE_PART_RURAL on the share; CALCRUR(14) after a row abroad
//   result screen         OPTOU20 on the option; CALCRUR(14) after each value; PREJ_RUR
//   herd screen           CALCRUR(15, field) after each count (false: refuse the value)
//   debts list            SOMA_DIV after each value
//   bank accounts (107)   PRIMEIRA_CONTA when the list opens
//   leaving result/herd   SALVE35, then the declaration's records are stored as after any
//                         accepted value (declarations::store_open_records)
// CALC(7) recomputes everything here from the typed fields (RECALC_RURAL).
#pragma once

#include <array>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

#include "core/value.h"
#include "store/records.h"

namespace tarvo {
class Declaration;
class Operator;
}  // namespace tarvo

namespace tarvo::tax {

// 'N' abroad, 'S' otherwise.
char rural_location(char location);
// The result record of the location (Declaration::rural or rural_ext).
store::Imp15Record& rural_record(Declaration& d, char location);

// The result lines of one location from Result I, the 20 % of the revenue, the prior loss and
// the option: the loss offset (I4R_05), the taxable result (I4R_07), the loss to carry (I5_08)
// and the non-taxable result (I6_10), with the advance received (I5_09) and the advance
// recognised (I5_10).
struct RuralLines {
    double offset = 0;      // I4R_05
    double taxable = 0;     // I4R_07
    double carry = 0;       // I5_08
    double nontaxable = 0;  // I6_10
};
RuralLines rural_lines(double result, double limit20, double prior_loss, bool option, double advance,
                       double recognised);

// The 20 % option of the location (OPT_20 in Brazil, OPT_20E abroad).
bool optou_20(const Declaration& d, char location);

// The whole result of the location from its typed figures: revenue and expenses (Brazil: the
// twelve months; abroad: each property's result in dollars, RESUS, OPC20US and OPC20RS, with
// the settings' dollar rate d.tax.NVALDOLAR), Result I, the 20 %, and the lines above. The
// location's record gets them; a blank option becomes "N" (PRENCHERUX).
void APURA_RURAL(Declaration& d, char location);

// The result lines, each recomputing the location first.
double FI4R_03(Declaration& d, char location);
double FI4R_04(Declaration& d, char location);
double FI4R_05(Declaration& d, char location);
double FI4R_06(Declaration& d, char location);
double FI4R_07(Declaration& d, char location);
double FI5_08(Declaration& d, char location);
double FI6_10(Declaration& d, char location, int mode = 0);

// CALC_PREJU: both locations folded into the declaration's figures: the register's TRIB_BR,
// NTRIB_BR, PREJU_BR, DIVAD_BR, DIVPG_BR (and _EX), d.tax.DIVAN_BR/_EX, DIVAN, DIVAD, and the
// summary's I13_07, I3_11, PREJRUR, AMORUR, EMPRUR. Without rural activity all are 0; the
// activity abroad counts only when RUX_EXTER is "S".
void CALC_PREJU(Declaration& d);

// PREJ_RUR: the location's prior loss cleared, then the result and the figures recomputed.
void PREJ_RUR(Declaration& d, char location);

// SOMA_RUR: the cash book (table 19) summed into the Brazil record's months: each dated entry
// adds VALOR x f to its month's revenue ("C") or expense ("D"); f is the share of the property
// it names (NROIMO: the n-th Brazil property in list order) in the simple book (TIPO_LANCA 0),
// 1 otherwise. Then the revenue and expenses. Mode 0 (after the book is edited) always
// rebuilds the months; mode 1 (the full computation) keeps typed months when the book has no
// dated entry of Brazil. Answers whether the months were rebuilt.
bool SOMA_RUR(Declaration& d, int mode = 0);

// SOMA_DIV: the debts of the location: each row's amortised part I9R_5 := I9R_2 - I9R_3 when
// positive, else 0 (written), and the totals.
struct RuralDebts {
    double before = 0;      // at 31/12/2019: sum of I9R_2
    double now = 0;         // at 31/12/2020: sum of I9R_3
    double paid = 0;        // paid in 2020: sum of I9R_4
    double amortised = 0;   // sum of I9R_5
    double interest = 0;    // paid less amortised
};
RuralDebts SOMA_DIV(Declaration& d, char location);
// The amortised part of one debt: what it fell in the year, never below 0.
double rural_amortised(double before, double now);
// The same totals as the rows stand, writing nothing (printing).
RuralDebts rural_debt_totals(Declaration& d, char location);
// The activity abroad is on: the declaration has rural activity and RUX_EXTER "S".
bool abroad_active(const Declaration& d);

// VE_DESPESAS: the months January..November whose expenses exceed their revenue (Brazil).
std::array<bool, 12> VE_DESPESAS(const Declaration& d);
// VE_SENEG: the location's taxable result is positive.
bool VE_SENEG(const Declaration& d, char location);

// OPTOU20: the 20 % option typed for the location. "S" is kept with the warning that the
// option gives up the compensation of losses; blank is kept as "N"; any other answer is
// refused with a message. The result is recomputed.
bool OPTOU20(Declaration& d, char location, std::string_view answer);

// Herd movement: the species suffixes in screen order (B, S, C, A, V1) and the final stock of
// one of them: initial + bought + born - consumed/lost - sold.
const std::array<const char*, 5>& herd_species();
double herd_final(const store::Imp15Record& r, std::string_view species);

// CALCRUR: the totals of a rural screen after a value: 13 the monthly grid (revenue,
// expenses, result), 14 the result screen, 15 the herd screen, where `field` names the cell
// just typed (e.g. "I7_4B"): a consumption or sales count that leaves the species' final
// stock negative is refused ("Atenção! Estoque Final negativo"; answers false). The
// declaration's figures follow (CALC_PREJU).
bool CALCRUR(Declaration& d, int screen, char location, std::string_view field = {});

// PRENCHERUX: a location's record made ready for the screens: its CPF and ATV_BRASIL, and
// the options "N" where blank.
void PRENCHERUX(Declaration& d, char location);
// MUDA_ATV: the rural screens switch to the location (answered normalised): its record made
// ready and recomputed.
char MUDA_ATV(Declaration& d, char location);
// SALVE35: on leaving the result or herd screen the location's record is completed (result,
// options, figures); the caller then stores the declaration's records.
void SALVE35(Declaration& d, char location);

// Whether the location (' ' both) still holds rural figures that removing the activity would
// lose: a taxable or non-taxable result, a loss to carry, debts at either year end or paid,
// or rural assets with a value. Computed from the records, not from the stored register.
bool rural_entries(Declaration& d, char location);

// VEJARUR: TEMRURAL or RUX_EXTER set to `answer` (the caller has checked that it is S, N or
// blank). "S" turns the activity on (TEMRURAL also sets ATV_BRASIL). "N" or blank is refused
// while rural figures are left ("Existem lançamentos na Atividade que devem ser retirados" /
// "antes da retirada da Atividade Rural!", or "... no exterior!"); accepted, it deletes every
// rural row of the client (TEMRURAL) or of the activity abroad (RUX_EXTER). RUX_EXTER is
// refused while TEMRURAL is not "S".
bool VEJARUR(Declaration& d, std::string_view field, std::string_view answer);

// APAGA_RURAL: deletes every rural row of the client of the location (' ' both): the result
// records, properties, rural assets, debts, cash-book entries and bank accounts, so that the
// save leaves no orphan rows behind in the data folder.
void APAGA_RURAL(Declaration& d, char location);

// VE_PART_RURAL: a property's share, at most 100 %.
bool VE_PART_RURAL(Operator& op, double share);

// PRIMEIRA_CONTA: the cash book's first bank account (code 0, bank "000", "Dinheiro", agency
// 0, account 0, country "BR") appended when the client has no account yet.
void PRIMEIRA_CONTA(Declaration& d);
// The fields of that first account (the cash row "Dinheiro"), besides the CPF.
const std::vector<std::pair<const char*, Value>>& cash_account();

// The rural part of the full computation: the book summed into the months (SOMA_RUR mode 1),
// both locations' results, each debt's amortised part, and CALC_PREJU.
void RECALC_RURAL(Declaration& d);

}  // namespace tarvo::tax
