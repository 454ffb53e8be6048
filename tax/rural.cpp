#include "tax/rural.h"

#include <algorithm>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::flag;
using model::Column;
using model::for_each_record;
namespace {

using Rural = store::Imp15Record;

constexpr double Rural::*kRevenue[12] = {&Rural::I3_01OR, &Rural::I3_02OR, &Rural::I3_03OR, &Rural::I3_04OR,
                                         &Rural::I3_05OR, &Rural::I3_06OR, &Rural::I3_07OR, &Rural::I3_08OR,
                                         &Rural::I3_09OR, &Rural::I3_10OR, &Rural::I3_11OR, &Rural::I3_12OR};
constexpr double Rural::*kExpense[12] = {&Rural::I3_01OD, &Rural::I3_02OD, &Rural::I3_03OD, &Rural::I3_04OD,
                                         &Rural::I3_05OD, &Rural::I3_06OD, &Rural::I3_07OD, &Rural::I3_08OD,
                                         &Rural::I3_09OD, &Rural::I3_10OD, &Rural::I3_11OD, &Rural::I3_12OD};

// The rural working copies whose rows carry their location in ATV_BRASIL.
constexpr int kRuralLists[] = {15, 16, 17, 18, 19, 21};

// The location of a row of a rural working copy.
char row_location(const Column& where, const store::Table& t) { return where.letter(t) == 'N' ? 'N' : 'S'; }

double dollar_rate(const Declaration& d) { return d.tax.NVALDOLAR > 0 ? d.tax.NVALDOLAR : DOLAR_FIM_ANO_BASE; }

std::string yes_no(bool yes) { return yes ? "S" : "N"; }

// Both option flags in the Brazil record and, when the activity abroad is on, in the abroad
// record too; blank ones become "N".
void sync_options(Declaration& d, bool abroad) {
    const std::string brazil = yes_no(optou_20(d, 'S'));
    const std::string foreign = yes_no(optou_20(d, 'N'));
    d.rural.OPT_20 = brazil;
    d.rural.OPT_20E = foreign;
    if (abroad) {
        d.rural_ext.OPT_20 = brazil;
        d.rural_ext.OPT_20E = foreign;
    }
}

// The properties abroad: each row's result in dollars, its 20 % in dollars and in reais
// (written when `write`), and their totals.
struct AbroadTotals {
    double dollars = 0;    // sum of RESUS
    double option_rs = 0;  // sum of OPC20RS
};
AbroadTotals abroad_properties(Declaration& d, bool write) {
    AbroadTotals out;
    if (!d.list_open(16)) return out;
    const double rate = dollar_rate(d);
    store::Table& t = d.list(16);
    const Column where(t, "ATV_BRASIL"), revenue(t, "RECEXT"), expense(t, "DESEXT"), per_dollar(t, "VALUSE"),
        result(t, "RESUS"), option_us(t, "OPC20US"), option_rs(t, "OPC20RS");
    for_each_record(d, 16, [&](store::Table& r) {
        if (row_location(where, r) != 'N') return;
        const double units = per_dollar.num(r);
        const double dollars = ROUND(safe_div(revenue.num(r) - expense.num(r), units), 2);
        const double limit_us = ROUND(safe_div(revenue.num(r), units) * RURAL_LIMITE_RECEITA, 2);
        const double limit_rs = ROUND(limit_us * rate, 2);
        out.dollars += dollars;
        out.option_rs += limit_rs;
        if (!write) return;
        result.put(r, dollars);
        option_us.put(r, limit_us);
        option_rs.put(r, limit_rs);
        r.commit();
    });
    out.dollars = ROUND(out.dollars, 2);
    out.option_rs = ROUND(out.option_rs, 2);
    return out;
}

// The location's record with its result computed from the typed figures (the declaration's
// record is not changed; the property rows abroad are written when `write_rows`).
Rural computed(Declaration& d, char location, bool write_rows) {
    Rural r = rural_record(d, location);
    if (location == 'N') {
        const AbroadTotals a = abroad_properties(d, write_rows);
        r.I4R_01 = a.dollars;
        r.I4R_02 = a.dollars;  // the result in dollars is also kept where the export reads it
        r.I4R_03 = ROUND(a.dollars * dollar_rate(d), 2);
        r.I4R_06 = a.option_rs;
    } else {
        double revenue = 0, expense = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            revenue += r.*kRevenue[m];
            expense += r.*kExpense[m];
        }
        r.I4R_01 = ROUND(revenue, 2);
        r.I4R_02 = ROUND(expense, 2);
        r.I4R_03 = ROUND(r.I4R_01 - r.I4R_02, 2);
        r.I4R_06 = ROUND(r.I4R_01 * RURAL_LIMITE_RECEITA, 2);
    }
    const RuralLines lines = rural_lines(r.I4R_03, r.I4R_06, r.I4R_04, optou_20(d, location), r.I5_09, r.I5_10);
    r.I4R_05 = lines.offset;
    r.I4R_07 = lines.taxable;
    r.I5_08 = lines.carry;
    r.I6_10 = lines.nontaxable;
    return r;
}

// The loss of the year of a computed location: with the option, a negative Result I; without
// it, what the loss to carry grew by.
double year_loss(const Rural& r, bool option) {
    if (option) return r.I4R_03 < 0 ? -r.I4R_03 : 0.0;
    const double grown = ROUND(r.I5_08 - r.I4R_04, 2);
    return grown > 0 ? grown : 0.0;
}

}  // namespace

bool abroad_active(const Declaration& d) { return d.has_rural() && flag(d.reg.RUX_EXTER) == 'S'; }

double rural_amortised(double before, double now) { return std::max(ROUND(before - now, 2), 0.0); }

namespace {

// The debts of a location, optionally writing each row's amortised part.
RuralDebts debts_of(Declaration& d, char location, bool write) {
    RuralDebts out;
    if (!d.list_open(18)) return out;
    store::Table& t = d.list(18);
    const Column where(t, "ATV_BRASIL"), before(t, "I9R_2"), now(t, "I9R_3"), paid(t, "I9R_4"), amortised(t, "I9R_5");
    for_each_record(d, 18, [&](store::Table& r) {
        if (row_location(where, r) != location) return;
        const double part = rural_amortised(before.num(r), now.num(r));
        out.before += before.num(r);
        out.now += now.num(r);
        out.paid += paid.num(r);
        out.amortised += part;
        if (write) {
            amortised.put(r, part);
            r.commit();
        }
    });
    out.before = ROUND(out.before, 2);
    out.now = ROUND(out.now, 2);
    out.paid = ROUND(out.paid, 2);
    out.amortised = ROUND(out.amortised, 2);
    out.interest = ROUND(out.paid - out.amortised, 2);
    return out;
}

double assets_value(Declaration& d, char location) {
    if (!d.list_open(17)) return 0;
    store::Table& t = d.list(17);
    const Column where(t, "ATV_BRASIL"), value(t, "I8R_2");
    double total = 0;
    for_each_record(d, 17, [&](store::Table& r) {
        if (row_location(where, r) == location) total += value.num(r);
    });
    return ROUND(total, 2);
}

// The first letter of an answer, upper case; ' ' when blank.
char answer_of(std::string_view answer) { return flag(answer); }

}  // namespace

char rural_location(char location) { return upper_char(static_cast<unsigned char>(location)) == 'N' ? 'N' : 'S'; }

store::Imp15Record& rural_record(Declaration& d, char location) {
    return rural_location(location) == 'N' ? d.rural_ext : d.rural;
}

RuralLines rural_lines(double result, double limit20, double prior_loss, bool option, double advance,
                       double recognised) {
    RuralLines l;
    if (option) {
        l.taxable = ROUND(limit20, 2);
    } else {
        if (result < prior_loss) {
            l.carry = ROUND(prior_loss - result, 2);
            l.offset = std::max(ROUND(prior_loss - l.carry, 2), 0.0);
        } else {
            l.offset = ROUND(prior_loss, 2);
        }
        l.taxable = std::max(ROUND(result - l.offset, 2), 0.0);
    }
    l.nontaxable = std::max(ROUND(result + advance - (recognised + l.taxable), 2), 0.0);
    return l;
}

bool optou_20(const Declaration& d, char location) {
    if (rural_location(location) == 'S') return flag(d.rural.OPT_20) == 'S';
    const char own = flag(d.rural.OPT_20E);
    return (own == ' ' ? flag(d.rural_ext.OPT_20E) : own) == 'S';
}

void PRENCHERUX(Declaration& d, char location) {
    location = rural_location(location);
    Rural& r = rural_record(d, location);
    r.CPF = d.CPF();
    r.ATV_BRASIL = std::string(1, location);
    sync_options(d, location == 'N' || abroad_active(d));
}

void APURA_RURAL(Declaration& d, char location) {
    location = rural_location(location);
    PRENCHERUX(d, location);
    rural_record(d, location) = computed(d, location, true);
}

double FI4R_03(Declaration& d, char location) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I4R_03;
}
double FI4R_04(Declaration& d, char location) { return rural_record(d, location).I4R_04; }
double FI4R_05(Declaration& d, char location) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I4R_05;
}
double FI4R_06(Declaration& d, char location) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I4R_06;
}
double FI4R_07(Declaration& d, char location) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I4R_07;
}
double FI5_08(Declaration& d, char location) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I5_08;
}
double FI6_10(Declaration& d, char location, int /*mode*/) {
    APURA_RURAL(d, location);
    return rural_record(d, location).I6_10;
}

void CALC_PREJU(Declaration& d) {
    auto& reg = d.reg;
    auto& s = d.sum;
    auto& x = d.tax;
    reg.TRIB_BR = reg.NTRIB_BR = reg.PREJU_BR = reg.DIVAD_BR = reg.DIVPG_BR = 0;
    reg.TRIB_EX = reg.NTRIB_EX = reg.PREJU_EX = reg.DIVAD_EX = reg.DIVPG_EX = 0;
    x.DIVAN_BR = x.DIVAN_EX = x.DIVAN = x.DIVAD = 0;
    s.I13_07 = s.I3_11 = s.PREJRUR = s.AMORUR = s.EMPRUR = 0;
    if (!d.has_rural()) return;
    for (char location : {'S', 'N'}) {
        if (location == 'N' && !abroad_active(d)) continue;
        const Rural& r = rural_record(d, location);
        const RuralDebts debts = debts_of(d, location, false);
        const double loss = year_loss(r, optou_20(d, location));
        const bool brazil = location == 'S';
        (brazil ? reg.TRIB_BR : reg.TRIB_EX) = r.I4R_07;
        (brazil ? reg.NTRIB_BR : reg.NTRIB_EX) = r.I6_10;
        (brazil ? reg.PREJU_BR : reg.PREJU_EX) = loss;
        (brazil ? reg.DIVAD_BR : reg.DIVAD_EX) = debts.now;
        (brazil ? reg.DIVPG_BR : reg.DIVPG_EX) = debts.paid;
        (brazil ? x.DIVAN_BR : x.DIVAN_EX) = debts.before;
    }
    s.I13_07 = ROUND(reg.TRIB_EX + reg.TRIB_BR, 2);
    const double loss = ROUND(reg.PREJU_BR + reg.PREJU_EX, 2);
    const double advance = d.rural.I5_09;
    s.PREJRUR = to_cents(advance) <= to_cents(loss) ? ROUND(loss - advance, 2) : 0.0;
    s.I3_11 = ROUND(reg.NTRIB_EX + reg.NTRIB_BR, 2);
    x.DIVAN = ROUND(x.DIVAN_EX + x.DIVAN_BR, 2);
    x.DIVAD = ROUND(reg.DIVAD_EX + reg.DIVAD_BR, 2);
    const double change = ROUND(x.DIVAN - x.DIVAD, 2);
    s.AMORUR = change > 0 ? change : 0.0;
    s.EMPRUR = change < 0 ? -change : 0.0;
}

void PREJ_RUR(Declaration& d, char location) {
    rural_record(d, location).I4R_04 = 0;
    APURA_RURAL(d, location);
    CALC_PREJU(d);
}

bool SOMA_RUR(Declaration& d, int mode) {
    if (!d.list_open(19)) return false;
    // The shares of the Brazil properties, in list order.
    std::vector<double> shares;
    if (d.list_open(16)) {
        const store::Table& p = d.list(16);
        const Column where(p, "ATV_BRASIL"), share(p, "I2R_04");
        for_each_record(d, 16, [&](store::Table& r) {
            if (row_location(where, r) == 'S') shares.push_back(share.num(r));
        });
    }
    const bool simple = int(d.rural.TIPO_LANCA) == 0;
    std::array<double, 12> revenue{}, expense{};
    bool any = false;
    const store::Table& t = d.list(19);
    const Column where(t, "ATV_BRASIL"), date(t, "DT_LC"), value(t, "VALOR"), property(t, "NROIMO"), kind(t, "TIPOCR");
    for_each_record(d, 19, [&](store::Table& r) {
        const Date when = date.date(r);
        if (row_location(where, r) != 'S' || when.empty()) return;
        any = true;
        const int n = int(property.num(r));
        const double f = simple && n > 0 && std::size_t(n) <= shares.size() ? shares[std::size_t(n - 1)] / 100.0 : 1.0;
        const std::size_t m = std::size_t(when.month() - 1);
        const char k = kind.letter(r);
        if (k == 'C') revenue[m] += value.num(r) * f;
        else if (k == 'D') expense[m] += value.num(r) * f;
    });
    if (!any && mode == 1) return false;
    for (std::size_t m = 0; m < 12; ++m) {
        d.rural.*kRevenue[m] = ROUND(revenue[m], 2);
        d.rural.*kExpense[m] = ROUND(expense[m], 2);
    }
    APURA_RURAL(d, 'S');
    return true;
}

RuralDebts SOMA_DIV(Declaration& d, char location) { return debts_of(d, rural_location(location), true); }
RuralDebts rural_debt_totals(Declaration& d, char location) { return debts_of(d, rural_location(location), false); }

std::array<bool, 12> VE_DESPESAS(const Declaration& d) {
    std::array<bool, 12> marks{};
    for (std::size_t m = 0; m < 11; ++m) marks[m] = to_cents(d.rural.*kExpense[m]) > to_cents(d.rural.*kRevenue[m]);
    return marks;
}

bool VE_SENEG(const Declaration& d, char location) {
    const Rural& r = rural_location(location) == 'N' ? d.rural_ext : d.rural;
    return to_cents(r.I4R_07) > 0;
}

bool OPTOU20(Declaration& d, char location, std::string_view answer) {
    location = rural_location(location);
    char c = answer_of(answer);
    if (c == ' ') c = 'N';
    if (c != 'S' && c != 'N') {
        d.access.op().error(cp("Informe com 'S'(Sim) ou 'N'(Não) se optará pelos 20% da receita bruta."));
        return false;
    }
    if (c == 'S')
        d.access.op().message(cp("A opção pelo limite dos 20% da receita bruta implica\n"
                                 "a perda do direito a compensação total do prejuízo!"));
    (location == 'S' ? d.rural.OPT_20 : d.rural.OPT_20E) = std::string(1, c);
    // The abroad record carries the options only while it is in use: one holding nothing
    // but them would be saved as an activity abroad.
    if (location == 'N' || abroad_active(d))
        (location == 'S' ? d.rural_ext.OPT_20 : d.rural_ext.OPT_20E) = std::string(1, c);
    APURA_RURAL(d, location);
    CALC_PREJU(d);
    return true;
}

const std::array<const char*, 5>& herd_species() {
    static constexpr std::array<const char*, 5> species = {"B", "S", "C", "A", "V1"};
    return species;
}

double herd_final(const store::Imp15Record& r, std::string_view species) {
    double total = 0;
    for (int column = 1; column <= 5; ++column) {
        const double n = r.get("I7_" + std::to_string(column) + std::string(species)).number();
        total += column <= 3 ? n : -n;
    }
    return total;
}

bool CALCRUR(Declaration& d, int screen, char location, std::string_view field) {
    location = rural_location(location);
    if (screen == 15) {
        const std::string name = UPPER(trim(field));
        // "I7_" + column (1-5) + species: consumption (4) and sales (5) may not leave the
        // final stock negative.
        if (name.size() > 4 && name.compare(0, 3, "I7_") == 0 && (name[3] == '4' || name[3] == '5') &&
            herd_final(rural_record(d, location), name.substr(4)) < 0) {
            d.access.op().error(cp("Atenção! Estoque Final negativo"));
            return false;
        }
        return true;
    }
    APURA_RURAL(d, screen == 13 ? 'S' : location);
    CALC_PREJU(d);
    return true;
}

char MUDA_ATV(Declaration& d, char location) {
    location = rural_location(location);
    APURA_RURAL(d, location);
    return location;
}

void SALVE35(Declaration& d, char location) {
    APURA_RURAL(d, location);
    CALC_PREJU(d);
}

bool rural_entries(Declaration& d, char location) {
    for (char where : {'S', 'N'}) {
        if (location != ' ' && rural_location(location) != where) continue;
        const Rural r = computed(d, where, false);
        const RuralDebts debts = debts_of(d, where, false);
        const double figures[] = {r.I4R_07,  r.I6_10,   r.I5_08,   year_loss(r, optou_20(d, where)),
                                  debts.before, debts.now, debts.paid, assets_value(d, where)};
        for (double v : figures)
            if (to_cents(v) != 0) return true;
    }
    return false;
}

bool VEJARUR(Declaration& d, std::string_view field, std::string_view answer) {
    const std::string name = UPPER(trim(field));
    const char c = answer_of(answer);
    if (c != 'S' && c != 'N' && c != ' ') return false;
    const std::string typed = c == ' ' ? std::string() : std::string(1, c);
    Operator& op = d.access.op();
    if (name == "TEMRURAL") {
        if (c == 'S') {
            d.reg.TEMRURAL = "S";
            d.reg.ATV_BRASIL = "S";
            PRENCHERUX(d, 'S');
            RECALC_RURAL(d);
            return true;
        }
        if (d.has_rural()) {
            if (rural_entries(d, ' ')) {
                d.reg.TEMRURAL = "S";
                op.error(cp("Existem lançamentos na Atividade que devem ser retirados\n"
                            "antes da retirada da Atividade Rural!"));
                return false;
            }
            APAGA_RURAL(d, ' ');
        }
        d.reg.TEMRURAL = typed;
        d.reg.ATV_BRASIL.clear();
        d.reg.RUX_EXTER.clear();
        RECALC_RURAL(d);
        return true;
    }
    if (name == "RUX_EXTER") {
        if (!d.has_rural()) return false;
        if (c == 'S') {
            d.reg.RUX_EXTER = "S";
            PRENCHERUX(d, 'N');
            RECALC_RURAL(d);
            return true;
        }
        if (abroad_active(d)) {
            if (rural_entries(d, 'N')) {
                d.reg.RUX_EXTER = "S";
                op.error(cp("Existem lançamentos na Atividade que devem ser retirados\n"
                            "antes da retirada da Atividade Rural no exterior!"));
                return false;
            }
            APAGA_RURAL(d, 'N');
        }
        d.reg.RUX_EXTER = typed;
        RECALC_RURAL(d);
        return true;
    }
    return false;
}

void APAGA_RURAL(Declaration& d, char location) {
    const char only = location == ' ' ? ' ' : rural_location(location);
    for (int n : kRuralLists) {
        if (!d.list_open(n)) continue;
        const Column where(d.list(n), "ATV_BRASIL");
        for_each_record(d, n, [&](store::Table& r) {
            if (only != ' ' && row_location(where, r) != only) return;
            r.delete_record();
            r.commit();
        });
    }
    if (only != 'N') d.rural = {};
    if (only != 'S') d.rural_ext = {};
    d.tax.RURAL_APAGADO = true;
}

bool VE_PART_RURAL(Operator& op, double share) {
    if (share <= 100) return true;
    op.error(cp("Confira a participação digitada. Não pode ser mais que 100%!"));
    return false;
}

void PRIMEIRA_CONTA(Declaration& d) {
    if (!d.list_open(21)) return;
    store::Table& t = d.list(21);
    bool any = false;
    for_each_record(d, 21, [&](store::Table&) { any = true; });
    if (any) return;
    if (!t.append_blank()) return;
    t.put("CPF", Value(d.CPF()));
    for (const auto& [field, value] : cash_account()) t.put(field, value);
    t.commit();
}

const std::vector<std::pair<const char*, Value>>& cash_account() {
    static const std::vector<std::pair<const char*, Value>> fields = {
        {"ATV_BRASIL", Value(std::string("S"))}, {"COD_CONTA", Value(0.0)},  {"NRO_BANCO", Value(std::string("000"))},
        {"NOM_BANCO", Value(std::string("Dinheiro"))}, {"NRO_AGENC", Value(0.0)}, {"NRO_CONTA", Value(0.0)},
        {"PAIS_CTA", Value(std::string("BR"))},
    };
    return fields;
}

void RECALC_RURAL(Declaration& d) {
    if (d.has_rural()) {
        const int entry = int(d.rural.TIPO_LANCA);
        if (entry == 0 || entry == 2) SOMA_RUR(d, 1);
        APURA_RURAL(d, 'S');
        SOMA_DIV(d, 'S');
        if (abroad_active(d)) {
            APURA_RURAL(d, 'N');
            SOMA_DIV(d, 'N');
        }
    }
    CALC_PREJU(d);
}

}  // namespace tarvo::tax
