#include "tax/variable_income.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/cp850.h"
#include "core/numbers.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

constexpr int kVariableIncome = 4;  // TIPO_BEM of the variable-income records

// The kind that stores a row of the common and day-trade grids: rows 1-17 belong to the grid's
// own kind; of the month's tax lines, the day-trade tax and withholding to day trade, the rest
// to common operations.
char row_owner(int row, char own_kind) {
    if (row <= 17) return own_kind;
    return (row == 19 || (row >= 21 && row <= 23)) ? '2' : '1';
}

char partner_of(char kind) { return kind == '1' ? '2' : '1'; }

char normal_kind(char kind) { return (kind == '2' || kind == '3') ? kind : '1'; }

bool any_month(const RvMonths& m) {
    return std::any_of(m.begin(), m.end(), [](double v) { return to_cents(v) != 0; });
}

// The columns of table 7 the variable-income records use, resolved once a scan.
struct RvColumns {
    Column type, row, kind, person;
    std::array<Column, 12> month;
    explicit RvColumns(const store::Table& t)
        : type(t, "TIPO_BEM"), row(t, "RVAR_NRO"), kind(t, "DAY_TRADE"), person(t, "CPF_DEPE") {
        for (int m = 1; m <= 12; ++m) month[std::size_t(m - 1)] = Column(t, "REC_MES" + STRZERO(m, 2));
    }
    bool variable_income(const store::Table& t) const { return int(type.num(t)) == kVariableIncome; }
    RvMonths months(const store::Table& t) const {
        RvMonths v{};
        for (std::size_t m = 0; m < 12; ++m) v[m] = month[m].num(t);
        return v;
    }
};

// Rows 1-17 of one kind: the month's net result (14), the loss carried from the month before
// (15), the base (16) and the loss to carry (17). `r` points at row 1.
void compute_results(RvMonths* r) {
    RvMonths& net = r[13];
    RvMonths& carried = r[14];
    RvMonths& base = r[15];
    RvMonths& loss = r[16];
    for (std::size_t m = 0; m < 12; ++m) {
        double sum = 0;
        for (int row = 0; row < 13; ++row) sum += r[row][m];
        net[m] = ROUND(sum, 2);
    }
    if (carried[0] > 0) carried[0] = -carried[0];
    for (std::size_t m = 0; m < 12; ++m) {
        const double R = ROUND(net[m] + carried[m], 2);
        if (m < 11) carried[m + 1] = R < 0 ? R : 0.0;
        base[m] = R > 0 ? R : 0.0;
        loss[m] = R < 0 ? R : 0.0;
    }
}

// The month's tax lines 18-28 of common operations and day trade from both kinds' bases.
void compute_month_lines(RvGrid& g, const RvMonths& common_base, const RvMonths& daytrade_base) {
    for (int m = 1; m <= 12; ++m) {
        const std::size_t i = std::size_t(m - 1);
        g.at(18, m) = DESPREZA(common_base[i] * RV_ALIQUOTA_COMUM, 14, 2);
        g.at(19, m) = DESPREZA(daytrade_base[i] * RV_ALIQUOTA_DAYTRADE, 14, 2);
        g.at(20, m) = ROUND(g.at(18, m) + g.at(19, m), 2);
        const double A = ROUND(g.at(20, m) - g.at(21, m) - g.at(22, m), 2);
        g.at(23, m) = A < 0 ? -A : 0.0;
        const double L = ROUND(g.at(24, m) + g.at(25, m), 2);
        if (A < 0) {
            g.at(26, m) = L;
            g.at(27, m) = 0;
        } else {
            const double F = ROUND(A - L, 2);
            g.at(26, m) = F > 0 ? 0.0 : -F;
            g.at(27, m) = F > 0 ? F : 0.0;
        }
        if (m < 12) {
            g.at(22, m + 1) = g.at(23, m);
            g.at(25, m + 1) = g.at(26, m);
        }
    }
}

void compute_fund(RvGrid& g) {
    for (int m = 1; m <= 12; ++m) {
        if (g.at(2, m) > 0) g.at(2, m) = -g.at(2, m);
        const double R = ROUND(g.at(1, m) + g.at(2, m), 2);
        g.at(3, m) = R >= 0 ? R : 0.0;
        g.at(4, m) = R >= 0 ? 0.0 : R;
        if (m < 12) g.at(2, m + 1) = R < 0 ? R : 0.0;
        g.at(5, m) = DESPREZA(g.at(3, m) * RV_ALIQUOTA_FII, 14, 2);
        const double W = ROUND(g.at(6, m) + g.at(7, m), 2);
        const double A = ROUND(g.at(5, m) - W, 2);
        g.at(8, m) = A < 0 ? -A : 0.0;
        g.at(9, m) = A < 0 ? 0.0 : A;
        if (m < 12) g.at(6, m + 1) = W > 0 ? g.at(8, m) : 0.0;
    }
}

// A row to store: its kind, its number and its months.
struct StoredRow {
    char kind;
    int row;
    RvMonths months;
    bool matched = false;
};

std::vector<StoredRow> rows_to_store(const RvGrid& g) {
    std::vector<StoredRow> out;
    auto add = [&](char kind, int row, const RvMonths& months) {
        if (any_month(months)) out.push_back({kind, row, months});
    };
    if (g.fund()) {
        for (int r = 1; r <= RV_FUND_ROWS; ++r) add('3', r, g.rows[std::size_t(r - 1)]);
        return out;
    }
    const char partner = partner_of(g.kind);
    for (int r = 1; r <= 17; ++r) {
        add(g.kind, r, g.rows[std::size_t(r - 1)]);
        add(partner, r, g.partner[std::size_t(r - 1)]);
    }
    for (int r = 18; r <= RV_ROWS; ++r) add(row_owner(r, g.kind), r, g.rows[std::size_t(r - 1)]);
    return out;
}

bool same_person(const Column& person, const store::Table& t, const std::string& cpf) { return person.text(t) == trim(cpf); }

}  // namespace

const std::string& rv_heading(char kind) {
    static const std::string common = "Mercado/Ativo em Operacao Comum";
    static const std::string daytrade = "Mercado/Ativo em Oper. DayTrade";
    static const std::string fund = "Fundo Investimento Imobiliario";
    kind = normal_kind(kind);
    return kind == '3' ? fund : kind == '2' ? daytrade : common;
}

const std::vector<std::string>& rv_labels(char kind) {
    static const std::vector<std::string> stocks = [] {
        std::vector<std::string> v;
        for (const char* label : {
                 "01.Mercado à Vista - Ações     ", "02.Mercado à Vista - Ouro      ",
                 "03.Mer.Vista Ouro fora de bolsa", "04.Mercado de Opções - Ações   ",
                 "05.Mercado de Opções - Ouro    ", "06.Merc.de Opções fora de bolsa",
                 "07.Mercado de Opções - Outros  ", "08.Mercado Futuro Dolar do EUA ",
                 "09.Mercado Futuro - Indices    ", "10.Mercado Futuro - Juros      ",
                 "11.Mercado Futuro - Outros     ", "12.Mercado a Termo - Ações/Ouro",
                 "13.Mercado a Termo - Outros    ", "14.RESUL.LIQUIDO DO MES        ",
                 "15.RESUL.NEGAT. MES ANTERIOR   ", "16.BASE DE CALCULO             ",
                 "17.PREJUIZO A COMPENSAR        ", "18.Imposto Operação comum (15%)",
                 "19.Imposto no Day Trade   (20%)", "20.Total do Imposto devido     ",
                 "21.IR fonte Day Trade no mês   ", "22.IR fonte D.Trade anteriores ",
                 "23.IR fonte D.Trade a compensar", "24.IR Lei 11.033  no mes       ",
                 "25.IR Lei 11.033 outros meses  ", "26.IR Lei 11.033 a compensar   ",
                 "27.IMPOSTO A PAGAR             ", "28.Imposto Pago                "})
            v.push_back(cp(label));
        return v;
    }();
    static const std::vector<std::string> funds = {
        "01.Resultado Liquido        ", "02.Negativo ate Mes Anterior", "03.BASE DE CALCULO          ",
        "04.Prejuizo a compensar     ", "05.Imposto Devido      (20%)", "06.Saldo Imp.Retido Anterior",
        "07.Imposto Retido no Mes    ", "08.Imposto a compensar      ", "09.IMPOSTO A PAGAR          ",
        "10.Imposto Pago             "};
    return normal_kind(kind) == '3' ? funds : stocks;
}

const std::vector<std::string>& rv_month_headings() {
    static const std::vector<std::string> months = [] {
        std::vector<std::string> v;
        for (const char* m : {"Janeiro  ", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto",
                              "Setembro", "Outubro", "Novembro", "Dezembro"})
            v.push_back(cp(m));
        return v;
    }();
    return months;
}

RvGrid ZER_RENVAR(char kind, const std::string& person) {
    RvGrid g;
    g.kind = normal_kind(kind);
    g.person = trim(person);
    return g;
}

RvGrid PRENCHE_MAT(Declaration& d, char kind, const std::string& person) {
    RvGrid g = ZER_RENVAR(kind, person);
    if (!d.list_open(7)) return g;
    const RvColumns c(d.list(7));
    for_each_record(d, 7, [&](store::Table& t) {
        if (!c.variable_income(t) || !same_person(c.person, t, g.person)) return;
        const char k = c.kind.letter(t);
        const int row = int(c.row.num(t));
        if (row < 1) return;
        if (g.fund()) {
            if (k != '3') return;
            const int target = row <= RV_FUND_ROWS ? row : row <= 20 ? 2 : 6;
            g.rows[std::size_t(target - 1)] = c.months(t);
            return;
        }
        if (k != '1' && k != '2') return;
        if (row <= 17) {
            RvMonths& target = k == g.kind ? g.rows[std::size_t(row - 1)] : g.partner[std::size_t(row - 1)];
            target = c.months(t);
        } else if (row <= RV_ROWS && row_owner(row, g.kind) == k) {
            g.rows[std::size_t(row - 1)] = c.months(t);
        }
    });
    SOMA_RENVAR(g);
    return g;
}

void SOMA_RENVAR(RvGrid& g) {
    if (g.fund()) {
        compute_fund(g);
        return;
    }
    compute_results(g.rows.data());
    compute_results(g.partner.data());
    const RvMonths& own_base = g.rows[15];
    const RvMonths& partner_base = g.partner[15];
    if (g.kind == '1') compute_month_lines(g, own_base, partner_base);
    else compute_month_lines(g, partner_base, own_base);
}

void GRAVA_RV(Declaration& d, const RvGrid& g) {
    if (!d.list_open(7)) return;
    store::Table& t = d.list(7);
    std::vector<StoredRow> wanted = rows_to_store(g);
    const RvColumns c(t);
    auto ours = [&](char k) { return g.fund() ? k == '3' : (k == '1' || k == '2'); };
    for_each_record(d, 7, [&](store::Table& r) {
        if (!c.variable_income(r) || !same_person(c.person, r, g.person)) return;
        const char k = c.kind.letter(r);
        if (!ours(k)) return;
        const int row = int(c.row.num(r));
        auto it = std::find_if(wanted.begin(), wanted.end(),
                               [&](const StoredRow& w) { return !w.matched && w.kind == k && w.row == row; });
        if (it == wanted.end()) {
            r.delete_record();
            r.commit();
            return;
        }
        it->matched = true;
        for (std::size_t m = 0; m < 12; ++m) c.month[m].put(r, it->months[m]);
        r.commit();
    });
    for (const StoredRow& w : wanted) {
        if (w.matched) continue;
        if (!t.append_blank()) continue;  // refused: the row is not stored (as the other grids)
        t.put("CPF", Value(d.CPF()));
        t.put("TIPO_BEM", Value(double(kVariableIncome)));
        t.put("BEM_NRO", Value(0.0));
        t.put("RVAR_NRO", Value(double(w.row)));
        t.put("DAY_TRADE", Value(std::string(1, w.kind)));
        t.put("CPF_DEPE", Value(g.person));
        for (std::size_t m = 0; m < 12; ++m) c.month[m].put(t, w.months[m]);
        t.commit();
    }
}

void CALC_GRV(Declaration& d) {
    auto& s = d.sum;
    double exclusive = 0, paid = 0, losses = 0, gains = 0;
    // The loss carried into January and the loss left in December, by grid (person and kind):
    // a grid's new losses never reduce what another grid recovered.
    std::map<std::pair<std::string, char>, std::pair<double, double>> carried;
    if (d.list_open(7)) {
        const RvColumns c(d.list(7));
        for_each_record(d, 7, [&](store::Table& t) {
            if (!c.variable_income(t)) return;
            const char k = c.kind.letter(t);
            if (k != '1' && k != '2' && k != '3') return;
            const int row = int(c.row.num(t));
            const RvMonths v = c.months(t);
            double year = 0;
            for (double x : v) year += x;
            auto& [january, december] = carried[{c.person.text(t), k}];
            if (k == '3') {
                if (row == 2) january += v[0];
                if (row == 3) {
                    gains += year;
                    exclusive += year;
                }
                if (row == 4) december += v[11];
                if (row == 7 || row == 10) paid += year;
                return;
            }
            if (row == 14)
                for (double x : v) (x < 0 ? losses : gains) += x;
            if (row == 15) january += v[0];
            if (row == 16) exclusive += year;
            if (row == 17) december += v[11];
            if ((row == 21 && k == '2') || ((row == 24 || row == 28) && k == '1')) paid += year;
        });
    }
    double recovered = 0;
    for (const auto& [grid, loss] : carried) {
        const auto [january, december] = loss;
        const double left = january < 0 ? january - december : january;
        if (left < 0) recovered -= left;
    }
    s.I13_47 = ROUND(paid, 2);
    s.I3_20 = ROUND(recovered, 2);
    s.I4_03 = std::max(ROUND(exclusive - s.I13_47, 2), 0.0);
    s.PREJRVA = losses < 0 ? ROUND(-losses, 2) : 0.0;
    s.LUCRRVA = ROUND(gains, 2);
}

std::vector<std::string> rv_persons(Declaration& d, char kind) {
    std::vector<std::string> out;
    if (!d.list_open(7)) return out;
    kind = normal_kind(kind);
    const RvColumns c(d.list(7));
    for_each_record(d, 7, [&](store::Table& t) {
        if (!c.variable_income(t)) return;
        const char k = c.kind.letter(t);
        const bool wanted = kind == '3' ? k == '3' : (k == '1' || k == '2');
        if (!wanted) return;
        std::string person = c.person.text(t);
        if (std::find(out.begin(), out.end(), person) == out.end()) out.push_back(std::move(person));
    });
    return out;
}

void RECALC_RENVAR(Declaration& d) {
    for (char kind : {'1', '3'})
        for (const std::string& person : rv_persons(d, kind)) GRAVA_RV(d, PRENCHE_MAT(d, kind, person));
    CALC_GRV(d);
}

RvCellRule VE_CELULA_RV(char kind, int row, int month) {
    static const std::string refused = cp("Não é permitido inserir valor nesse campo.");
    static const std::string common_tax = cp("Lance o valor do imposto pago na operação comum");
    kind = normal_kind(kind);
    const bool january = month == 1;
    if (kind == '3') {
        const bool typed = row == 1 || row == 7 || row == 10 || ((row == 2 || row == 6) && january);
        return typed ? RvCellRule{true, ""} : RvCellRule{false, refused};
    }
    const bool daytrade = kind == '2';
    if (row >= 1 && row <= 13) return {true, ""};
    switch (row) {
        case 15: return {january, ""};
        case 21: return {daytrade, ""};
        case 22: return {daytrade && january, ""};
        case 24: return daytrade ? RvCellRule{false, common_tax} : RvCellRule{true, ""};
        case 28: return {true, daytrade ? common_tax : ""};
        case 27: return {false, refused};
        default: return {false, ""};
    }
}

RvMonthTax rv_month_tax(const RvGrid& g, int month) {
    RvMonthTax out;
    if (month < 1 || month > 12) return out;
    if (g.fund()) {
        out.base = g.at(3, month);
        out.due = g.at(9, month);
        out.paid = g.at(10, month);
        return out;
    }
    const std::size_t m = std::size_t(month - 1);
    out.base = ROUND(g.rows[15][m] + g.partner[15][m], 2);
    out.due = g.at(27, month);
    out.paid = g.at(28, month);
    return out;
}

RvYearTotals rv_year_totals(const RvGrid& g) {
    RvYearTotals t;
    for (int m = 1; m <= 12; ++m) {
        if (g.fund()) {
            t.base += g.at(3, m);
            t.due += g.at(5, m);
            t.withheld += g.at(7, m);
            t.to_pay += g.at(9, m);
            t.paid += g.at(10, m);
            continue;
        }
        t.base += rv_month_tax(g, m).base;
        t.day_trade_withheld += g.at(21, m);
        t.due += g.at(20, m);
        t.withheld += g.at(24, m);
        t.to_pay += g.at(27, m);
        t.paid += g.at(28, m);
    }
    for (double* v : {&t.base, &t.day_trade_withheld, &t.due, &t.to_pay, &t.paid, &t.withheld}) *v = ROUND(*v, 2);
    return t;
}

RvYearTotals rv_year_totals(Declaration& d, char kind, const std::vector<std::string>& persons) {
    RvYearTotals sum;
    for (const std::string& person : persons) {
        const RvYearTotals t = rv_year_totals(PRENCHE_MAT(d, kind, person));
        sum.base += t.base;
        sum.day_trade_withheld += t.day_trade_withheld;
        sum.due += t.due;
        sum.to_pay += t.to_pay;
        sum.paid += t.paid;
        sum.withheld += t.withheld;
    }
    return sum;
}

}  // namespace tarvo::tax
