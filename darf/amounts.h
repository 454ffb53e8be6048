// DARF amounts: for each kind of payment slip the principal the declaration calls for, its
// period, due date and revenue code, and the fine and interest of a payment on a given
// date. The late charges are those of tax/late_charges (one routine for every late
// federal tax); the due dates are the month-end and next-business-day rules of
// tax/due_dates. Nothing here draws: messages go through the Operator.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "tax/late_charges.h"

namespace tarvo {
class Declaration;
class Operator;
}  // namespace tarvo

namespace tarvo::darf {

// The kinds of the DARF menu.
enum Kind : int {
    QUOTA = 1,           // 0211 a quota of the annual tax
    CARNE_LEAO = 2,      // 0190 a month's Carnê-Leão
    GANHO_CAPITAL = 3,   // 4600 (8523 movable asset abroad) a capital gain's month
    RENDA_VARIAVEL = 4,  // 6015 a month of the stock market
    FUNDO = 5,           // 6015 a month of real-estate funds
    MULTA_ATRASO = 6,    // 5320 the fine for filing late
    DOACAO_ECA = 7,      // 3351 a donation to a children's fund
    MOEDA = 8,           // 8960 the gain on foreign cash
    QUALQUER = 9,        // a slip typed by hand
    DATAS = 10,          // the quota due dates of the settings (no slip)
    DOACAO_IDOSO = 11,   // 9090 a donation to an elderly fund
};

// The revenue code printed for a kind (kind 3 asks whether the asset is a movable one abroad).
std::string revenue_code(int kind, bool movable_abroad = false);

// The smallest total a bank accepts.
inline constexpr double VALOR_MINIMO = 10.0;
// The late-filing fine: 1 % of the tax due a month or fraction, at least this, at most 20 %.
inline constexpr double MULTA_ATRASO_MINIMA = 165.74;
inline constexpr double MULTA_ATRASO_MES = 1.0;
inline constexpr double MULTA_ATRASO_MAXIMA = 20.0;

// One DARF: the boxes of the slip and what its texts are made from.
struct Darf {
    int kind = 0;
    int quota = 0;          // kind 1: k of `quotas`
    int quotas = 0;         // kind 1: QTD_QUOTA
    int month = 0;          // kinds 2-5: the month of 2020
    int gain = 0;           // kind 3: the gain number BEM_NRO
    int gain_kind = 0;      // kind 3: TIPO_BEM (1 real property, 2 movable, 3 holding)
    bool abroad = false;    // kind 3: a movable asset abroad
    bool only_quota_values = false;  // several quotas printed with the quota values only

    std::string DF_CODIG;   // box 04
    std::string DF_REFER;   // box 05, 16 digits or blank
    Date DF_PERIODO;        // box 02
    Date DF_VCTO;           // box 06
    Date DF_PGTO;           // the payment date the charges are worked to
    double IMPO_REAL = 0;   // box 07
    double DF_MULTA = 0;    // fine rate, percent
    double DF_JURO = 0;     // interest rate, percent
    double VAL_MULTA = 0;   // box 08
    double VAL_JURO = 0;    // box 09
    double VAL_TOTAL = 0;   // box 10
    bool rates_missing = false;  // a SELIC rate the interest needed is not in the table

    // Box 01 and 03: whose DARF it is.
    std::string name, cpf, phone;
    bool dependant = false;

    // What the principal came from (the slip's texts show them).
    double due = 0, paid = 0, base = 0;
    double income = 0, cash_book = 0, deductions = 0;  // kind 2, nothing paid yet
    int months_late = 0;                               // kind 6
    double fine_before_limits = 0;                     // kind 6
    std::string payee, payee_cnpj;                     // kinds 7 and 11
    std::array<std::string, 5> DF_OUTR;                // kind 9: the typed lines

    // A total below 10.00 is not paid on its own (it is added to the next DARF of its code).
    bool payable() const;
};

// MES_ANTER: the period of a month of 2020: its last business day (December: 30/12/2020).
Date MES_ANTER(int month);

// VALI_DATA's weekend rule: a payment dated on a Saturday or a Sunday moves to Monday;
// `moved` tells the operator why.
Date payment_day(Date date, Operator* moved = nullptr);

// CALCJU: the fine and interest of `d` paid on d.DF_PGTO, and the total. Every kind but
// the late-filing fine carries the late-payment charges from its due date; a quota after
// the first carries the interest of the instalments from the filing deadline on, however
// early it is paid.
void CALCJU(Darf& d, const tax::SelicRates& rates);

// The late-filing fine on `tax_due` for a declaration delivered on `delivery`: 1 % a month
// or fraction of a month from the day after the filing deadline, at least 165.74, at most
// 20 % of the tax due; 0 when delivered in time. `months` and `before_limits` get the count
// and the fine before the minimum and the cap.
double late_filing_fine(double tax_due, Date delivery, int* months = nullptr, double* before_limits = nullptr);
// Months or fractions of a month from the day after `deadline` to `delivery`.
int months_or_fraction(Date deadline, Date delivery);

// Whose DARF: the client's name, CPF and telephone.
void set_taxpayer(const Declaration& decl, Darf& d);

// BUS_IMPO, kind by kind: the DARF of one quota or month, or nothing (with the message
// that says why when `op` is given). The charges are not yet computed (CALCJU).
// A quota's principal is the quota value I13_37, the first quota's with the cents the cut of
// the balance I13_36 into quotas leaves (900.02 in three: 300.02, 300.00, 300.00).
std::optional<Darf> quota_darf(const Declaration& decl, const std::array<Date, 8>& VCTO, int quota, Operator* op);
// `person`: the titular (empty) or a dependant's CPF.
std::optional<Darf> carne_leao_darf(Declaration& decl, const std::string& person, int month, Operator* op);
std::optional<Darf> variable_income_darf(Declaration& decl, int kind, const std::string& person, int month,
                                         Operator* op);
// Every month of gain `gain` with tax left to pay (an instalment sale can have several).
std::vector<Darf> capital_gain_darfs(Declaration& decl, int gain, Operator* op);
std::optional<Darf> foreign_cash_darf(Declaration& decl, Operator* op);
// Kind 6: nothing when the declaration was delivered in time (or has no delivery date).
std::optional<Darf> late_filing_darf(const Declaration& decl, const std::array<Date, 8>& VCTO, Operator* op);
// Kinds 7 and 11: one DARF per donation; none (with the message) after the filing deadline.
std::vector<Darf> donation_darfs(Declaration& decl, int kind, Date payment, Operator* op);

// Every DARF the declaration calls for, paid on `payment`, in the menu's order: each
// quota, each Carnê-Leão, capital-gain, variable-income and fund month with tax left to
// pay, the donations, foreign cash and the late-filing fine. The charges are computed.
std::vector<Darf> every_darf(Declaration& decl, const std::array<Date, 8>& VCTO, Date payment,
                             const tax::SelicRates& rates);

// The stale-SELIC warning: the table's last month `latest` ("YYYYMM") is earlier than the
// month 30 days before `today`. A status line when only an earlier year, an error box when
// the month is of this year. False when warned.
bool check_selic_current(Operator& op, const std::string& latest, Date today);

// VE_MPAG: a month 1..12; VE_MPG2: a last month not before the first. CONF_QUOT: a quota
// 1..QTD_QUOTA ("Essa quota não existe !!").
bool VE_MPAG(Operator& op, int month);
bool VE_MPG2(Operator& op, int first, int last);
bool CONF_QUOT(Operator& op, int quota, int quotas);

}  // namespace tarvo::darf
