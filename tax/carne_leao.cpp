#include "tax/carne_leao.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/due_dates.h"
#include "tax/income_tax.h"
#include "tax/late_charges.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::flag;
using model::Column;
using model::ListPosition;
using model::for_each_record;
namespace {

// The 7 x 13 fields of a grid record, resolved once.
struct GridColumns {
    Column depen;
    std::array<std::array<Column, 7>, 13> cell;
    explicit GridColumns(const store::Table& t) : depen(t, "CPFdepen") {
        // The cells' field names I2_cmm, made once.
        static const auto names = [] {
            std::array<std::array<std::string, 7>, 13> n;
            for (int m = 1; m <= 13; ++m)
                for (int c = 1; c <= 7; ++c)
                    n[std::size_t(m - 1)][std::size_t(c - 1)] = "I2_" + std::to_string(c) + STRZERO(m, 2);
            return n;
        }();
        for (std::size_t m = 0; m < 13; ++m)
            for (std::size_t c = 0; c < 7; ++c) cell[m][c] = Column(t, names[m][c]);
    }
};

// Positions table 12 on the person's record; false (at EOF) when there is none.
bool find_person(store::Table& t, const GridColumns& cols, const std::string& cpf) {
    for (t.go_top(); !t.eof(); t.skip())
        if (cols.depen.text(t) == cpf) return true;
    return false;
}

// The person's grid from table 12, whose columns are `cols`.
LeaoGrid grid_of(store::Table& t, const GridColumns& cols, const std::string& cpf_depen) {
    LeaoGrid g;
    ListPosition keep(t);
    if (!find_person(t, cols, cpf_depen)) return g;
    for (int m = 1; m <= 13; ++m)
        for (int c = 1; c <= 7; ++c) g.at(m, c) = cols.cell[std::size_t(m - 1)][std::size_t(c - 1)].num(t);
    return g;
}

// The grid into the person's record of table 12, whose columns are `cols`.
void store_grid(Declaration& d, const GridColumns& cols, const std::string& cpf_depen, const LeaoGrid& grid) {
    store::Table& t = d.list(12);
    ListPosition keep(t);
    if (!find_person(t, cols, cpf_depen)) {
        if (!t.append_blank()) return;
        Column(t, "CPF").put_text(t, d.CPF());
        cols.depen.put_text(t, cpf_depen);
    }
    for (int m = 1; m <= 13; ++m)
        for (int c = 1; c <= 7; ++c) cols.cell[std::size_t(m - 1)][std::size_t(c - 1)].put(t, grid.at(m, c));
    t.commit();
}

bool grid_empty(const LeaoGrid& g) {
    for (const auto& row : g.cell)
        for (double v : row)
            if (to_cents(v) != 0) return false;
    return true;
}

// The totals by income type of the titular ("T" columns) or of the dependants ("D").
struct TypeTotals {
    double* work;
    double* rent;
    double* other;
    void add(char type, double amount) const {
        if (type == 'A') *rent += amount;
        else if (type == 'O') *other += amount;
        else *work += amount;
    }
    void clear() const { *work = *rent = *other = 0; }
};

TypeTotals type_totals(Declaration& d, bool titular) {
    auto& s = d.sum;
    return titular ? TypeTotals{&s.totTrabT, &s.totAlugT, &s.TotOutrT} : TypeTotals{&s.totTrabD, &s.totAlugD, &s.TotOutrD};
}

char default_type(const Declaration& d) {
    const char t = flag(d.sum.TIPO_PF);
    return t == ' ' ? 'O' : t;
}

// The titular's alimony of each month: payments with codes 30-34.
std::array<double, 12> monthly_alimony(Declaration& d) {
    std::array<double, 12> out{};
    if (!d.list_open(6)) return out;
    store::Table& t = d.list(6);
    const Column code(t, "I6_3");
    std::array<Column, 12> months;
    for (int m = 1; m <= 12; ++m) months[std::size_t(m - 1)] = Column(t, "I6_4" + STRZERO(m, 2));
    for_each_record(d, 6, [&](store::Table& r) {
        const int c = int(code.num(r));
        if (c >= 30 && c <= 34)
            for (std::size_t m = 0; m < 12; ++m) out[m] += months[m].num(r);
    });
    return out;
}

// The grid of one person from the income lines (modes 1 and 3).
void grid_from_lines(Declaration& d, const std::string& cpf, LeaoGrid& g) {
    const bool titular = cpf.empty();
    const bool dated = leao_mode(d) == 3;
    std::array<double, 12> pf{}, ext{}, social{}, book{}, paid{};
    // Months in which a legal entity withheld the titular's tax: its withholding already
    // took the dependants' deduction of that month.
    std::array<bool, 12> dependants_used_at_source{};
    const TypeTotals types = type_totals(d, titular);
    const char fallback = default_type(d);
    if (d.list_open(2)) {
        store::Table& t = d.list(2);
        const Column kind(t, "I1_1"), whose(t, "I1_11"), depen(t, "I1_8"), amount(t, "I1_4"), date(t, "DT_LC"),
            payer(t, "I1_3"), type(t, "I1_41");
        std::array<Column, 12> months, withheld;
        for (int m = 1; m <= 12; ++m) {
            months[std::size_t(m - 1)] = Column(t, "I1_4" + STRZERO(m, 2));
            withheld[std::size_t(m - 1)] = Column(t, "I1_5" + STRZERO(m, 2));
        }
        for_each_record(d, 2, [&](store::Table& r) {
            const char k = kind.letter(r);
            if (k == 'J') {
                if (titular)
                    for (std::size_t m = 0; m < 12; ++m)
                        if (to_cents(withheld[m].num(r)) > 0) dependants_used_at_source[m] = true;
                return;
            }
            std::array<double, 12>* target = nullptr;
            switch (k) {
                case 'F': target = &pf; break;
                case 'E': target = &ext; break;
                case 'P': target = &social; break;
                case 'L': target = &book; break;
                case 'I': target = &paid; break;
                default: return;
            }
            const bool line_titular = whose.letter(r) != 'N';
            if (line_titular != titular || (!titular && depen.text(r) != cpf)) return;
            double year = 0;
            if (dated && (k == 'F' || k == 'L' || k == 'E')) {
                // A dated entry belongs to the month of its date; its monthly fields follow it.
                const Date when = date.date(r);
                if (when.empty()) return;
                const double v = amount.num(r);
                for (int m = 1; m <= 12; ++m) months[std::size_t(m - 1)].put(r, m == when.month() ? v : 0.0);
                (*target)[std::size_t(when.month() - 1)] += v;
                year = v;
            } else {
                for (std::size_t m = 0; m < 12; ++m) {
                    const double v = months[m].num(r);
                    (*target)[m] += v;
                    year += v;
                }
            }
            if (k == 'F') {
                char ty = type.letter(r);
                if (ty != 'T' && ty != 'A' && ty != 'O') ty = payer.text(r).empty() ? fallback : 'T';
                types.add(ty, year);
            }
        });
    }
    std::array<double, 12> alimony{};
    if (titular) {
        alimony = monthly_alimony(d);
        d.tax.PENSAO_MES = alimony;
        d.tax.PENSAOM = 0;
        for (double v : alimony) d.tax.PENSAOM += v;
        d.tax.NTOTDEP = 0;
        NRODP(d);
    }
    for (int m = 1; m <= 12; ++m) {
        const std::size_t i = std::size_t(m - 1);
        double deductions = social[i] + alimony[i];
        if (titular && !dependants_used_at_source[i]) {
            // Dependants are deducted only in a month whose income reaches their deduction,
            // and only when no withholding at source took them that month.
            const double dependants = ROUND(d.tax.N_DEPEN * monthly_dependant_deduction(m), 2);
            if (to_cents(pf[i] + ext[i]) >= to_cents(dependants)) {
                deductions += dependants;
                d.tax.NTOTDEP += dependants;
            }
        }
        g.at(m, LEAO_PF) = pf[i];
        g.at(m, LEAO_EXTERIOR) = ext[i];
        g.at(m, LEAO_LIVRO) = book[i];
        g.at(m, LEAO_DEDUCOES) = deductions;
        g.at(m, LEAO_PAGO) = paid[i];
    }
}

// One person's grid computed and stored (a person without any value gets no record).
void compute_person(Declaration& d, const std::string& cpf) {
    bool exists = false;
    std::optional<GridColumns> cols;
    LeaoGrid g;
    if (d.list_open(12)) {
        store::Table& t = d.list(12);
        cols.emplace(t);
        {
            ListPosition keep(t);
            exists = find_person(t, *cols, cpf);
        }
        g = grid_of(t, *cols, cpf);
    }
    const int mode = leao_mode(d);
    if (mode == 1 || mode == 3) {
        grid_from_lines(d, cpf, g);
    } else {
        const TypeTotals types = type_totals(d, cpf.empty());
        const char type = default_type(d);
        for (int m = 1; m <= 12; ++m) types.add(type, g.at(m, LEAO_PF));
    }
    double carried = 0;
    for (int m = 1; m <= 12; ++m) {
        g.at(m, LEAO_DEVIDO) = row_due(g, m);
        carried += d.sum.SO_REC ? g.at(m, LEAO_PAGO) : std::max(g.at(m, LEAO_PAGO), g.at(m, LEAO_DEVIDO));
    }
    g.sum_rows();
    CORR_DARF(d, g);
    d.tax.TOTLEAO = ROUND(carried, 2);
    d.tax.LEAO_DEV = g.at(12, LEAO_DEVIDO);
    if ((exists || !grid_empty(g)) && d.list_open(12)) {
        if (!cols) cols.emplace(d.list(12));
        store_grid(d, *cols, cpf, g);
    }
}

// The dependants that have a grid or (modes 1 and 3) income lines of the Carnê-Leão.
std::vector<std::string> dependants_with_grid(Declaration& d) {
    std::vector<std::string> cpfs;
    auto add = [&](const std::string& cpf) {
        if (!cpf.empty() && std::find(cpfs.begin(), cpfs.end(), cpf) == cpfs.end()) cpfs.push_back(cpf);
    };
    if (d.list_open(12)) {
        const Column depen(d.list(12), "CPFdepen");
        for_each_record(d, 12, [&](store::Table& r) { add(depen.text(r)); });
    }
    const int mode = leao_mode(d);
    if ((mode == 1 || mode == 3) && d.list_open(2)) {
        store::Table& t = d.list(2);
        const Column kind(t, "I1_1"), whose(t, "I1_11"), depen(t, "I1_8");
        for_each_record(d, 2, [&](store::Table& r) {
            const char k = kind.letter(r);
            if ((k == 'F' || k == 'E' || k == 'P' || k == 'L' || k == 'I') && whose.letter(r) == 'N') add(depen.text(r));
        });
    }
    return cpfs;
}

// The dependants' deduction and social security within a deductions cell of the titular.
void split_year(Declaration& d, const LeaoGrid& g) {
    double social = 0, dependants = 0;
    for (int m = 1; m <= 12; ++m) {
        const double v = g.at(m, LEAO_DEDUCOES);
        const double dd = ROUND(d.tax.N_DEPEN * monthly_dependant_deduction(m), 2);
        dependants += std::min(v, dd);
        social += std::max(v - dd, 0.0);
    }
    d.sum.CARNEINSS = ROUND(social, 2);
    d.tax.NTOTDEP = ROUND(dependants, 2);
}

}  // namespace

void LeaoGrid::sum_rows() {
    for (int c = 1; c <= 7; ++c) {
        double total = 0;
        for (int m = 1; m <= 12; ++m) total += at(m, c);
        at(13, c) = ROUND(total, 2);
    }
}

LeaoGrid read_grid(Declaration& d, const std::string& cpf_depen) {
    if (!d.list_open(12)) return LeaoGrid{};
    return grid_of(d.list(12), GridColumns(d.list(12)), cpf_depen);
}

void write_grid(Declaration& d, const std::string& cpf_depen, const LeaoGrid& grid) {
    if (d.list_open(12)) store_grid(d, GridColumns(d.list(12)), cpf_depen, grid);
}

int leao_mode(const Declaration& d) {
    const int mode = int(d.sum.CAL_AUTO);
    return mode >= 1 && mode <= 4 ? mode : 1;
}

void leao_titular(Declaration& d, int /*mode*/) {
    type_totals(d, true).clear();
    compute_person(d, "");
    FI1_T(d, 0);
    leao_items(d);
    share_summary(d);
}

void leao_dependants(Declaration& d, int /*mode*/) {
    type_totals(d, false).clear();
    for (const std::string& cpf : dependants_with_grid(d)) compute_person(d, cpf);
    FI1_T(d, 0);
    leao_items(d);
    share_summary(d);
}

void leao_everyone(Declaration& d) {
    type_totals(d, true).clear();
    compute_person(d, "");
    type_totals(d, false).clear();
    for (const std::string& cpf : dependants_with_grid(d)) compute_person(d, cpf);
    FI1_T(d, 0);
    leao_items(d);
    share_summary(d);
}

void FDE_LEAO(Declaration& d, int mode) {
    if (d.tax.LEAO_CPF.empty()) leao_titular(d, mode);
    else leao_dependants(d, mode);
}

double row_due(const LeaoGrid& g, int month) {
    const double base = g.at(month, LEAO_PF) + g.at(month, LEAO_EXTERIOR) - g.at(month, LEAO_LIVRO) - g.at(month, LEAO_DEDUCOES);
    return monthly_tax(base);
}

void leao_inverse(LeaoGrid& g, int month) {
    const double paid = g.at(month, LEAO_PAGO);
    const double deductions = g.at(month, LEAO_LIVRO) + g.at(month, LEAO_DEDUCOES);
    double income = 0, tax = 0;
    bool found = false;
    for (int i = 3; i >= 0 && !found; --i) {
        income = (paid + NDEDUME[i] + deductions * RATES[i]) / RATES[i];
        tax = monthly_tax(income - deductions);
        found = ROUND(tax, 0) == ROUND(paid, 0);
    }
    if (!found) g.at(month, LEAO_PAGO) = tax;
    g.at(month, LEAO_PF) = std::max(ROUND(income - g.at(month, LEAO_EXTERIOR), 2), 0.0);
}

void VE_LEAO(Declaration& d, LeaoGrid& g, int month, bool totals) {
    if (month < 1 || month > 12) return;
    const bool inverse = leao_mode(d) == 4;
    if (inverse) leao_inverse(g, month);
    d.tax.LEAO_DEV = row_due(g, month);
    g.at(month, LEAO_DEVIDO) = d.tax.LEAO_DEV;
    if (inverse) {
        g.sum_rows();
    } else if (totals) {
        double due = 0;
        for (int m = 1; m <= 12; ++m) due += g.at(m, LEAO_DEVIDO);
        g.at(13, LEAO_DEVIDO) = ROUND(due, 2);
    }
    if (month == 12 || totals) CORR_DARF(d, g);
}

Date DF_PAGTO(Declaration& d) {
    if (d.tax.DF_PAGTO.empty()) {
        const Date now = today();
        d.tax.DF_PAGTO = ULT_DIA(now.month(), now.year(), 1);
    }
    return d.tax.DF_PAGTO;
}

void CORR_DARF(Declaration& d, LeaoGrid& g) {
    const SelicRates& rates = selic_of(d);
    const Date pay = DF_PAGTO(d);
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        const double due = g.at(m, LEAO_DEVIDO), paid = g.at(m, LEAO_PAGO);
        double amount = 0;
        if (to_cents(due) > to_cents(paid)) {
            const double unpaid = ROUND(due - paid, 2);
            amount = late_charges(ULT_DIA(m, year::NANOANTER, 2), pay, rates).total(unpaid);
        }
        g.at(m, LEAO_CORRIGIDO) = amount;
        total += amount;
    }
    g.at(13, LEAO_CORRIGIDO) = ROUND(total, 2);
}

void MUDA_LEAO(Declaration& d) {
    d.sum.SO_REC = !d.sum.SO_REC;
    if (!d.sum.SO_REC) {
        d.access.op().message(cp(" ATENÇÃO! O valor total do Carnê Leão a ser transportado   \n"
                                 "para a tela 7 será a SOMA DOS MAIORES VALORES encontrados  \n"
                                 "entre o valor informado como pago e o valor devido.        \n"
                                 "Uma diferença para menor deve ser emitido DARF desse valor"));
    } else {
        d.access.op().message(cp("  ATENÇÂO! O valor total do Carnê Leão a ser transportado \n"
                                 "para a tela 7 será apenas o VALOR INFORMADO COMO PAGO.    \n"
                                 "Um valor para menor será detectado pela Receita que poderá \n"
                                 "emitir a cobrança posterior da diferença com juros e correções.  "));
    }
    FDE_LEAO(d, 1);
}

double CONF_CARNE(Declaration& d, LeaoGrid& g, int month, double value) {
    if (month < 1 || month > 12) return value;
    if (!d.tax.LEAO_CPF.empty()) {
        d.access.op().message(cp("Se deseja lançar a previdência de dependentes\nuse a opção de preenchimento no modo Individual"));
        g.at(month, LEAO_DEDUCOES) = value;
        return value;
    }
    NRODP(d);
    const double dd = ROUND(d.tax.N_DEPEN * monthly_dependant_deduction(month), 2);
    double keep = value;
    if (to_cents(dd) > 0) {
        if (to_cents(value) > to_cents(dd)) {
            const std::string question = "O valor " + transform(Value(value - dd), "@Ez 9999,999.99") +
                                         cp(" deve ser considerado como  Previdência?");
            if (d.access.op().ask_yes_no(question, 'S') != 'S') keep = dd;
        } else if (to_cents(value) < to_cents(dd)) {
            keep = 0;
        }
    }
    g.at(month, LEAO_DEDUCOES) = keep;
    split_year(d, g);
    return keep;
}

void APREVID(Declaration& d, LeaoGrid& g) {
    if (!d.tax.LEAO_CPF.empty()) return;
    NRODP(d);
    for (int m = 1; m <= 12; ++m) {
        const double dd = ROUND(d.tax.N_DEPEN * monthly_dependant_deduction(m), 2);
        if (to_cents(g.at(m, LEAO_DEDUCOES)) < to_cents(dd)) g.at(m, LEAO_DEDUCOES) = 0;
    }
    g.sum_rows();
    split_year(d, g);
}

bool CHECK_LETRA(Declaration& d, char letter, int mode, const std::string& payer_cpf, const std::string& beneficiary_cpf) {
    Operator& op = d.access.op();
    const char c = static_cast<char>(upper_char(static_cast<unsigned char>(letter)));
    const bool valid = c == 'T' || c == 'O' || c == 'A' || (mode == 0 && c == ' ');
    if (!valid) {
        std::string text = cp("O caracter ") + std::string(1, letter) + cp(" digitado está errado\n") +
                           "Preencha com a letra T para Trabalho autonomo\n";
        text += mode == 1 ? "Preencha com a letra A se o rendimento for Aluguel\nPreencha com a letra O se Outros rendimentos"
                          : "Preencha com a letra A para rendimento de Aluguel\nPreencha com a letra O para Outros rendimentos";
        op.error(text);
        return false;
    }
    if (mode == 1) {
        const int filling = leao_mode(d);
        const std::string occupation = trim(d.reg.CDPRO);
        if (c == 'T' && (filling == 2 || filling == 4) && trim(d.reg.CODAT) == "11" &&
            (occupation == "225" || occupation == "226" || occupation == "229" || occupation == "241" ||
             occupation == "255")) {
            op.message(cp("Não deve ser preenchido aqui para Profisionais Liberais\n") + cp("Com ocupação código ") +
                       occupation + cp(" como é esse contribuinte.\n") +
                       cp("Use o modo 1 ou 3, pois é preciso o CPF do Beneficiário"));
        }
        return true;
    }
    const bool has_payer = !trim(payer_cpf).empty();
    const bool has_beneficiary = !trim(beneficiary_cpf).empty();
    if (c == 'O' || c == 'A') {
        const std::string word = c == 'O' ? "outros" : "aluguel";
        if (has_payer) {
            std::string text = "Para " + word + cp(" não é conveniente ter o CPF do pagador");
            if (has_beneficiary) text += cp("\ne nem preenchido o CPF do Beneficiário");
            op.message(text);
        } else if (has_beneficiary) {
            op.message("Para " + word + cp(" não é conveniente ter o CPF do Beneficiário"));
        }
    } else if (c == 'T' && !has_payer) {
        op.message(cp("Para Trabalho Autônomo é necessário ter o CPF do pagador"));
    }
    return true;
}

}  // namespace tarvo::tax
