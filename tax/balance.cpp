#include "tax/balance.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "tax/list_scan.h"

namespace tarvo::tax {

void FI7_T(Declaration& d, int /*screen*/) {
    const auto [before, now, previous] = sum_columns<3>(d, 4, {"I7_3", "I7_4", "I7_9"});
    d.sum.I13_39 = before;
    d.sum.I13_40 = now;
    d.tax.NTOTBANT1 = previous;
}

void FI8_T(Declaration& d, int /*screen*/) {
    auto& s = d.sum;
    const auto [before, now, previous, paid] = sum_columns<4>(d, 5, {"I8_3", "I8_4", "I8_6", "I8_7"});
    s.I13_41 = before;
    s.I13_42 = now;
    d.tax.NTOTDANT1 = previous;
    s.I13_51 = paid;
    d.tax.AMORT = ROUND(s.I13_41 - s.I13_42, 2);
}

void FI10_1(Declaration& d) {
    auto& s = d.sum;
    auto& x = d.tax;
    const double assets = ROUND(s.I13_40 - s.I13_39, 2);  // ΔB
    const double debts = ROUND(s.I13_42 - s.I13_41, 2);   // ΔD
    if (assets >= 0 && debts >= 0) {
        s.EMPREST = std::max(debts - assets, 0.0);
        x.I10_2 = 0;
    } else if (assets < 0 && debts >= 0) {
        s.EMPREST = debts;
        x.I10_2 = -assets;
    } else if (assets < 0 && debts < 0) {
        s.EMPREST = 0;
        x.I10_2 = std::max(debts - assets, 0.0);
    } else {
        s.EMPREST = 0;
        x.I10_2 = 0;
    }
    x.VARPATR = ROUND(assets - debts, 2);
    x.I10_1 = std::max(x.VARPATR, 0.0);
}

double VE_SALDO(Declaration& d) {
    auto& s = d.sum;
    auto& r = d.reg;
    auto& x = d.tax;
    FI13_08(d);
    const double G = flag(r.SOMAG) == 'N' ? 0.0 : s.VALFUTUR;
    x.RECEITA = r.I9_2 + (r.I9_3 - r.I9_2) + x.I10_2 + s.EMPREST + s.EMPRUR + s.OUTREC + s.ENTRADGP - s.ISENTNAO +
                r.EXGSUSP + s.I13_08 + s.I13_44 + s.I13_45 - s.I4_03 + s.LUCRRVA + G + s.I13_34;
    double spending = 0;
    if (simplified(d)) {
        spending = flag(r.SO_SIMPLES) == 'S' ? s.DESPADRAO + x.DESPSIMP : s.DESPDECLA + s.I13_09 + s.I13_18;
    } else {
        spending = s.DESPDECLA + s.I13_09 + s.I13_12 + s.I13_18;
    }
    x.DESPESA = s.IMPOANTER + s.I13_35 + s.I13_46 + s.I13_47 + s.I13_48 + x.I10_1 + s.AMORUR + s.PREJRVA + s.PREJVEN1 +
                s.PREJRUR + s.DESPNAO + s.OUTRDES + s.CUSTOANO + s.CUSTOANT + spending;
    r.SALDO = ROUND(x.RECEITA - x.DESPESA, 2);
    r.INDGAS = ROUND(safe_div(r.SALDO, x.RECEITA) * 100.0, 2);
    if (r.INDGAS < -99.99) r.INDGAS = -99.99;
    if (r.INDGAS > 1000) r.INDGAS = 999;
    if (r.SALDO < -99999999.99) r.SALDO = -99999999.99;
    return r.SALDO;
}

void BALANCO(Declaration& d) {
    NRODP(d);
    CALC(d, 1, 2);
    CALC(d, 2, 2);
    CALC(d, 3, 0);
    d.tax.JA_CALC = false;
    CALC(d, 4, 2);
    FI1_T(d, 0);
    FI7_T(d, 0);
    FI8_T(d, 0);
    FI10_1(d);
    CALC(d, 7, 0);
    d.sum.I13_43 = d.reg.I9_2;
    VE_SALDO(d);
    d.tax.JA_CALC = true;
    share_summary(d);
}

const std::vector<std::string>& payment_categories() {
    static const std::vector<std::string> labels = {
        cp("Advogados, Engenheiros etc"),
        cp("Aluguéis e Arrendamentos rurais"),
        cp("Administrador de Imoveis "),
        cp("Pagamentos de corretagem ja computado"),
        cp("Doações em espécie ou Bens"),
        cp("Valor usado para ajustes no caixa"),
        cp("Doações a Partidos/Candidatos Políticos"),
        cp("Outros"),
    };
    return labels;
}

std::vector<DetailLine> POERESTO(const Declaration& d) {
    const auto& s = d.sum;
    const auto& x = d.tax;
    std::vector<DetailLine> lines;
    auto add = [&](const std::string& label, double value) {
        if (!(to_cents(value) > 0)) return;
        lines.push_back({label, value, ROUND(safe_div(value, x.DESPESA) * 100.0, 2),
                         ROUND(safe_div(value, x.RECEITA) * 100.0, 2)});
    };
    add(cp("Despesas com instrução"), x.I13_13T);
    add(cp("Despesas médicas e/ou hospitalares"), s.I13_14);
    add(cp("Pensão alimentícia judicial"), s.I13_15);
    add(cp("Pensão alimentícia Cartório"), s.I13_16);
    add(cp("Pensão alimentícia RAA"), s.I13_17);
    add(cp("Doações e incentivos a cultura"), x.I13_22T);
    add(cp("Doações e incentivos a criança"), x.I13_22C);
    const auto& labels = payment_categories();
    for (std::size_t i = 0; i < labels.size(); ++i) add(labels[i], x.CATEGORIA[i]);
    return lines;
}

double TOTALDESP(Declaration& d) { return ROUND(sum_columns<1>(d, 10, {"VALODESP"})[0] * 12, 2); }

}  // namespace tarvo::tax
