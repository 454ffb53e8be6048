#include "tax/balance.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/year.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::flag;
using model::sum_columns;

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

namespace {

// The lines of the balance without their percentages.
struct LineList {
    std::vector<BalanceLine>& lines;
    void add(BalanceRow row, std::string label, double value, bool always = true) {
        lines.push_back({row, std::move(label), ROUND(value, 2), 0, 0, false, always});
    }
    void heading(BalanceRow row, const char* label) { lines.push_back({row, label, 0, 0, 0, true, true}); }
};

double total_of(const std::vector<BalanceLine>& lines) {
    double sum = 0;
    for (const BalanceLine& l : lines) sum += l.value;
    return ROUND(sum, 2);
}

// The declared spending's parts: the simplified discount (with the payments that are not
// deductions), or the deductions and every payment of the list.
void declared_spending(const Declaration& d, LineList out) {
    const auto& s = d.sum;
    const auto& x = d.tax;
    const auto& cat = x.CATEGORIA;
    const BalanceRow row = BalanceRow::DeclaredSpending;
    const auto categories = [&](bool always) {
        out.add(row, "    Doacoes em dinheiro ou bens", cat[4], always);
        out.add(row, "    Doacoes a Partidos/Candidatos Politicos", cat[6], always);
        out.add(row, "    Advogados, Engenheiros etc", cat[0], always);
        out.add(row, "    Alugueis e Arrendamentos rurais", cat[1] + cat[2] + cat[3], always);
        out.add(row, "    Outros", cat[7], always);
        out.add(row, "    Valor usado para ajustes no caixa", cat[5], always);
    };
    if (simplified(d) && flag(d.reg.SO_SIMPLES) == 'S') {
        out.add(row, "Total do abatimento", s.DESPADRAO);
        categories(false);
        return;
    }
    // Every payment of the list counts (DESPDECLA): the pensions paid in full (the Funpresp
    // sponsor's part is official social security), the medical expenses before refunds, and
    // what no line below names apart.
    const double pensions = x.I13_11T + x.NFUNPRESP;
    const double medical = s.I13_14 + x.I13_14D;
    const double alimony = s.I13_15 + s.I13_16;
    double named = pensions + x.I13_13T + medical + alimony + x.I13_22T;
    for (double c : cat) named += c;
    out.heading(row, "Pagamentos Declarados ");
    out.add(row, "    Contribuicoes previdenciarias", s.I13_09 + pensions);
    if (!simplified(d)) out.add(row, "    Abatimento com Dependentes", s.I13_12);
    out.add(row, "    Despesas com instrucao", x.I13_13T);
    out.add(row, "    Despesas medicas e/ou hospitalares", medical);
    out.add(row, "    Pensao alimenticia", alimony);
    out.add(row, "    Livro Caixa", s.I13_18);
    out.add(row, "    Doacoes e incentivos a cultura", x.I13_22T);
    categories(true);
    out.add(row, "    Demais pagamentos declarados", s.DESPDECLA - named, false);
}

}  // namespace

CashBalance cash_balance(const Declaration& d) {
    const auto& s = d.sum;
    const auto& r = d.reg;
    const auto& x = d.tax;
    CashBalance b;
    b.future_counted = flag(r.SOMAG) != 'N';
    b.VALFUTUR = s.VALFUTUR;

    LineList in{b.income};
    using R = BalanceRow;
    in.add(R::Taxable, "Rendimentos tributaveis", s.I13_08);
    in.add(R::Exempt, "Rendimentos Isentos e nao tributados", s.I13_44);
    in.add(R::TaxedAtSource, "Rendimentos Tributacao exclusiva", s.I13_45 - s.I4_03 + s.I13_34);
    in.add(R::VariableGains, "Ganhos na Renda Variavel", s.LUCRRVA);
    in.add(R::PatrimonyDecrease, "Diminuicao Patrimonial", x.I10_2);
    in.add(R::SpouseResult, "Rendimento do conjuge", r.I9_2);
    in.add(R::SpouseOther, "Outras Rendas ou Despesas do conjuge", r.I9_3 - r.I9_2);
    in.add(R::Loans, "Emprestimos", s.EMPREST);
    in.add(R::RuralLoans, "Emprestimos na atividade Rural", s.EMPRUR);
    in.add(R::GainEntries, "Entradas no Ganho de Capital", s.ENTRADGP);
    in.add(R::GainAbatement, "Abatimento de Isentos/Tributados G.Capital.", -s.ISENTNAO);
    in.add(R::Suspended, "Exigibilidade suspensa", r.EXGSUSP);
    in.add(R::OtherIncome, "Outras receitas", s.OUTREC);
    in.add(R::FutureGains, "Valor a receber no proximo exercicio", b.future_counted ? s.VALFUTUR : 0.0);

    LineList out{b.spending};
    declared_spending(d, out);
    out.heading(R::TaxesPaid, "Impostos pagos");
    out.add(R::EarlierTaxes, std::string("    Ref.anos anteriores pago em 20") + year::CANOANTER, s.IMPOANTER, false);
    out.add(R::TaxesPaid, "    IR Pagos no exterior", s.I13_32);
    out.add(R::TaxesPaid, "    IR Lei 11.033/2004", s.I13_33 + s.I13_48, false);
    out.add(R::TaxesPaid, "    Retido na fonte titular e dependentes", s.I13_27 + s.I13_28);
    out.add(R::TaxesPaid, "    Carne leao do Titular e Dependentes", s.I13_29 + s.I13_30);
    out.add(R::TaxesPaid, "    Ir Complementar / IR retido RRA", s.I13_31 + s.I13_34);
    out.add(R::TaxesPaid, "    IR Sobre Ganho de Capital", s.I13_46, false);
    out.add(R::TaxesPaid, "    IR Sobre a Renda Variavel", s.I13_47, false);
    out.add(R::CostBefore, "Custo Anterior dos Bens Baixados", s.CUSTOANT);
    out.add(R::CostInYear, "Custo no Ano dos Bens Vendidos", s.CUSTOANO);
    out.add(R::PatrimonyIncrease, "Aumento do patrimonio", x.I10_1);
    out.add(R::RuralAmortisation, "Amortizacao de dividas na Atividade Rural", s.AMORUR, false);
    out.add(R::VariableLosses, "Prejuizo na renda Variavel", s.PREJRVA, false);
    out.add(R::SaleLosses, "Prejuizo na venda bens de pequeno valor", s.PREJVEN1, false);
    out.add(R::RuralLoss, "Prejuizo na atividade Rural", s.PREJRUR, false);
    out.add(R::Upkeep, "Gastos para manutencao do patrimonio", s.DESPNAO);
    out.add(R::Personal, "Gastos pessoais", s.OUTRDES);

    b.RECEITA = total_of(b.income);
    b.DESPESA = total_of(b.spending);
    b.SALDO = ROUND(b.RECEITA - b.DESPESA, 2);
    for (BalanceLine& l : b.income) l.of_income = ROUND(safe_div(l.value, b.RECEITA) * 100.0, 2);
    for (BalanceLine& l : b.spending) {
        l.of_income = ROUND(safe_div(l.value, b.RECEITA) * 100.0, 2);
        l.of_spending = ROUND(safe_div(l.value, b.DESPESA) * 100.0, 2);
    }
    return b;
}

double CashBalance::row(BalanceRow r) const {
    double sum = 0;
    for (const auto* lines : {&income, &spending})
        for (const BalanceLine& l : *lines)
            if (l.row == r) sum += l.value;
    return ROUND(sum, 2);
}

double VE_SALDO(Declaration& d) {
    auto& r = d.reg;
    auto& x = d.tax;
    FI13_08(d);
    const CashBalance b = cash_balance(d);
    x.RECEITA = b.RECEITA;
    x.DESPESA = b.DESPESA;
    r.SALDO = b.SALDO;
    r.INDGAS = ROUND(safe_div(r.SALDO, x.RECEITA) * 100.0, 2);
    if (r.INDGAS < -99.99) r.INDGAS = -99.99;
    if (r.INDGAS > 1000) r.INDGAS = 999;
    if (r.SALDO < -99999999.99) r.SALDO = -99999999.99;
    return r.SALDO;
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
