// Page 4 (the summary, the bank data, the balance) and page 5 (the cross-check page).
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"
#include "tax/annual.h"
#include "tax/balance.h"

namespace tarvo::reports {

using namespace detail;

namespace {

// A row of two columns: labels padded to 24 characters with the values beside them.
struct Pair {
    std::string left;
    double left_value;
    std::string right;
    double right_value;
};

void pair_row(PageContext& c, const std::string& left, double lv, const std::string& right = {}, double rv = 0) {
    if (!left.empty()) {
        c.at(0, pad_right(left, 24));
        put_money(c, 24, lv);
    }
    if (!right.empty()) {
        c.at(40, pad_right(right, 24));
        put_money(c, 64, rv);
    }
    ++c.QLIN;
}

std::string quotas(const store::Imp01Record& s) { return "Em " + STR(s.QTD_QUOTA, 1) + " Quotas de"; }

void bank_information(PageContext& c) {
    const auto& s = c.d->sum;
    const auto& r = c.d->reg;
    line(c, 0, "INFORMACOES BANCARIAS");
    const int kind = int(r.TIPOCONTA);
    const std::string account_kind = kind == 2 ? "Conta poupanca" : kind == 3 ? "Conta pagamento" : "Conta corrente";
    if (s.I13_36 > 0) {
        line(c, 0, "Debito Automatico: " + yes_no(r.DEBITAUT));
        if (trim(r.DEBITAUT) == "S") {
            c.at(0, "Banco: " + trim(r.BANCO));
            c.at(15, "Agencia: " + trim(r.AGENCIA));
            line(c, 35, "Conta para debito " + trim(r.CONTACO));
        }
    } else if (s.I13_38 > 0) {
        c.at(0, "Banco: " + trim(r.BANCO));
        c.at(15, "Agencia: " + trim(r.AGENCIA));
        c.at(35, account_kind);
        line(c, 55, "Conta para credito " + trim(r.CONTACO));
    }
}

}  // namespace

void MOSBALAN(PageContext& c) {
    using R = tax::BalanceRow;
    const tax::CashBalance b = tax::cash_balance(*c.d);
    const auto row = [&](const char* left, R l, const char* right, R r) { pair_row(c, left, b.row(l), right, b.row(r)); };
    line(c, 0, "                           B A L A N C O");
    line(c, 0, "   R E C E I T A S                         D E S P E S A S");
    row("Rendimentos tributaveis", R::Taxable, "Impostos pagos no ano", R::TaxesPaid);
    row("Rendimentos isentos", R::Exempt, "Imposto de anos anteri.", R::EarlierTaxes);
    row("Rend.tributado na fonte", R::TaxedAtSource, "Despesas declaradas", R::DeclaredSpending);
    row("Ganho na Renda Variavel", R::VariableGains, "Perda na Renda Variavel", R::VariableLosses);
    row("Renda oficial do Conjuge", R::SpouseResult, "Custo p/manter os Bens", R::Upkeep);
    row("Outras rendas Conjuge", R::SpouseOther, "Perdas na venda de Bens", R::SaleLosses);
    row("Emprestimos", R::Loans, "Prejuizo na Ativ. Rural", R::RuralLoss);
    row("Emprestimos Ativ.Rural", R::RuralLoans, "Amortiz. Dividas Rural", R::RuralAmortisation);
    row("Entradas no G.de Capital", R::GainEntries, "Custo dos Bens vendidos", R::CostBefore);
    row("Abat.Isento e Trib. GC", R::GainAbatement, "Custo ano Bens vendidos", R::CostInYear);
    row("Diminuicao patrimonial", R::PatrimonyDecrease, "Aumento  Patrimonial", R::PatrimonyIncrease);
    row("Exigibilidade suspensa", R::Suspended, "Gastos pessoais", R::Personal);
    pair_row(c, "Outras receitas", b.row(R::OtherIncome));
    if (b.future_counted) pair_row(c, "G.Capital a receber", b.row(R::FutureGains));
    pair_row(c, "Total das RECEITAS......", b.RECEITA, "Total das DESPESAS.....", b.DESPESA);
    if (!b.future_counted) pair_row(c, "G.Capital a receber", b.VALFUTUR);
    pair_row(c, std::string(b.SALDO > 0 ? "Saldo  " : "Deficit") + ".......", b.SALDO);
    pair_row(c, "Renda media mensal", ROUND(b.RECEITA / 12, 2), "Saldo mensal medio", ROUND(b.SALDO / 12, 2));
    if (b.SALDO < 0) line(c, 0, "*  MUITA ATENCAO!!  DECLARACAO COM PROBLEMAS DE CAIXA *");
}

void PAGINA4(PageContext& c) {
    const auto& s = c.d->sum;
    const auto& r = c.d->reg;
    CABEC_PAG(c, 0);
    if (c.QUEIMP == 1) line(c, 0, "RESUMO  - " + DTOC(c.today) + "  " + c.now);
    const bool to_pay = s.I13_36 > 0;
    if (tax::simplified(*c.d)) {
        line(c, 0, "-REND. TRIBUTAVEIS/DESC. SIMPLIFICADO-  --------  IMPOSTO PAGOS --------------");
        pair_row(c, "Rec.P.Juridica Titular", s.I13_01, "Imposto Retido Titular", s.I13_27);
        pair_row(c, "Rec.P.Jurid. Dependente", s.I13_02, "Imp.Retido Dependente", s.I13_28);
        pair_row(c, "Rec.PF /Exterior Titular", s.I13_03 + s.I13_49, "Carne Leao titular", s.I13_29);
        pair_row(c, "Rec.P.F /Ext. Dependente", s.I13_04 + s.I13_50, "Carne Leao dependente", s.I13_30);
        pair_row(c, "Acumulados do Titular", s.I13_05, "Imposto complementar", s.I13_31);
        pair_row(c, "Acumulados do Dependente", s.I13_06, "Imp. Lei 11.033/2004", s.I13_33);
        pair_row(c, "Resul da Atividade Rural", s.I13_07, "Imposto retido RRA", s.I13_34);
        pair_row(c, "    TOTAL RENDIMENTO....", s.I13_08);
        pair_row(c, "Desconto Simplificado", s.DESPADRAO);
        pair_row(c, "Base de calculo", s.I13_20);
        pair_row(c, "Imposto devido RRA", s.I13_25);
        pair_row(c, "  TOTAL IMPOSTO DEVIDO..", s.I13_26, "  TOTAL IMPOSTO PAGO....", s.I13_35);
        if (to_pay) pair_row(c, "SALDO IMPOSTO A PAGAR", s.I13_36, quotas(s), s.I13_37);
        else pair_row(c, "IMPOSTO A RESTITUIR..", s.I13_38);
    } else {
        line(c, 0, "---- RENDIMENTOS TRIBUTAVEIS ---------- --------  IMPOSTOS DEVIDOS  ----------");
        pair_row(c, "Rec.P.Juridica Titular", s.I13_01, "Base de calculo", s.I13_20);
        pair_row(c, "Rec.P.Jurid. Dependente", s.I13_02, "Imposto devido", s.I13_21);
        pair_row(c, "Rec.PF /Exterior Titular", s.I13_03 + s.I13_49, "Deducoes de Incentivo", s.I13_22);
        pair_row(c, "Rec.P.F /Ext. Dependente", s.I13_04 + s.I13_50, "Imposto devido I", s.I13_23);
        pair_row(c, "Acumulados do Titular", s.I13_05, "INSS Empregado Domestico", s.I13_24);
        pair_row(c, "Acumulados do Dependente", s.I13_06, "Imposto devido II", s.I13_23 - s.I13_24);
        pair_row(c, "Resul da Atividade Rural", s.I13_07, "Imposto devido RRA", s.I13_25);
        pair_row(c, "    TOTAL RENDIMENTO....", s.I13_08, "    TOTAL IMP.DEVIDO....", s.I13_26);
        line(c, 0, "------ DEDUCOES ----------------------- ---------- IMPOSTO PAGO --------------");
        pair_row(c, "Previd. Oficial/Funpresp", s.I13_09, "Imposto Retido Titular", s.I13_27);
        pair_row(c, "Contri. Previd. RRA", s.I13_10, "Imp.Retido Dependente", s.I13_28);
        pair_row(c, "Contri.Prev.Privada/FAPI", s.I13_11, "Carne Leao titular", s.I13_29);
        pair_row(c, "Dependentes", s.I13_12, "Carne Leao dependente", s.I13_30);
        pair_row(c, "Despesas com Instrucao", s.I13_13, "Imposto complementar", s.I13_31);
        pair_row(c, "Despesas medicas", s.I13_14, "Imposto pg. Exterior", s.I13_32);
        pair_row(c, "Pensao alime. Judicial", s.I13_15, "Imp. Lei 11.033/2004", s.I13_33);
        pair_row(c, "Pensao alime. Escritura", s.I13_16, "Imposto retido RRA", s.I13_34);
        pair_row(c, "Pensao alime. RRA", s.I13_17, "    TOTAL IMPOSTO PAGO..", s.I13_35);
        if (to_pay) pair_row(c, "Livro Caixa", s.I13_18, "    IMPOSTO A PAGAR.....", s.I13_36);
        else pair_row(c, "Livro Caixa", s.I13_18, "    IMPOSTO A RESTITUIR ", s.I13_38);
        if (to_pay) pair_row(c, "    TOTAL...............", s.I13_19, quotas(s), s.I13_37);
        else pair_row(c, "    TOTAL...............", s.I13_19);
    }
    bank_information(c);
    if (!c.LIMPBAL) {
        line(c, 0, "--------------- EVOLUCAO PATRIMONIAL E OUTRAS INFORMACOES -------------------");
        pair_row(c, std::string("Bens    em 31/12/20") + year::CANOANTES, s.I13_39,
                 std::string("Bens    em 31/12/20") + year::CANOANTER, s.I13_40);
        pair_row(c, std::string("Dividas em 31/12/20") + year::CANOANTES, s.I13_41,
                 std::string("Dividas em 31/12/20") + year::CANOANTER, s.I13_42);
        pair_row(c, "Rendimentos isentos", s.I13_44, "Imposto pago G. Capital", s.I13_46);
        pair_row(c, "Ren.tributacao exclusiva", s.I13_45, "Imposto pago R. Variavel", s.I13_47);
    } else {
        MOSBALAN(c);
    }
    (void)r;
    new_sheet(c);
}

namespace {

constexpr int kIncomeLabel = 44, kExpenseLabel = 43;

void income_row(PageContext& c, const tax::BalanceLine& l) {
    c.at(0, pad_right(l.label, kIncomeLabel, '.'));
    put_money(c, 44, l.value);
    c.at(60, percent(l.of_income));
    ++c.QLIN;
}

void expense_row(PageContext& c, const tax::BalanceLine& l) {
    if (l.heading) {
        line(c, 0, l.label);
        return;
    }
    c.at(0, pad_right(l.label, kExpenseLabel, '.'));
    put_money(c, 43, l.value);
    c.at(60, percent(l.of_spending));
    c.at(67, percent(l.of_income));
    ++c.QLIN;
}

// A line is printed when it always is or holds a value.
bool printed_line(const tax::BalanceLine& l) { return l.always || to_cents(l.value) != 0; }

}  // namespace

void PAGINA5(PageContext& c) {
    const Declaration& d = *c.d;
    const auto& s = d.sum;
    const tax::CashBalance b = tax::cash_balance(d);
    CABEC_PAG(c, 0);
    line(c, 0, std::string("CALCULO DA MALHA FINA IR PESSOA FISICA 20") + year::CANOATUAL + "/20" + year::CANOANTER);
    line(c, 0, "      RECEITAS                              SITUACAO ATUAL % total");
    for (const tax::BalanceLine& l : b.income)
        if (l.row != tax::BalanceRow::FutureGains || b.future_counted) income_row(c, l);
    c.at(0, pad_right("      TOTAL DAS RECEITAS", kIncomeLabel, '.'));
    put_money(c, 44, b.RECEITA);
    if (b.RECEITA > 0) c.at(60, percent(100));
    ++c.QLIN;
    if (!b.future_counted) {
        // The gains still to be received, shown apart from the income.
        tax::BalanceLine apart = b.income.back();
        apart.value = b.VALFUTUR;
        apart.of_income = ROUND(safe_div(b.VALFUTUR, b.RECEITA) * 100, 2);
        income_row(c, apart);
    }
    ++c.QLIN;
    line(c, 0, "     DESPESAS                              SITUACAO ATUAL  % Desp.  %Rec.");
    for (const tax::BalanceLine& l : b.spending)
        if (printed_line(l)) expense_row(c, l);
    c.at(0, pad_right("     TOTAL DOS GASTOS", kExpenseLabel, '.'));
    put_money(c, 43, b.DESPESA);
    if (b.DESPESA > 0) c.at(60, percent(100));
    c.at(67, percent(ROUND(safe_div(b.DESPESA, b.RECEITA) * 100, 2)));
    ++c.QLIN;
    ++c.QLIN;
    const double balance = b.SALDO;
    const double index = ROUND(safe_div(balance, b.RECEITA) * 100, 2);  // NINDGAS
    c.at(0, balance > 0 ? "RESERVA ........." : "DEFICIT .........");
    put_money(c, 43, balance);
    c.at(60, transform(Value(index), "@Z 999.99"));
    ++c.QLIN;
    ++c.QLIN;
    const double alert = s.INDALERTA;
    if (index < alert && balance > 0) {
        line(c, 0, "Atencao. O valor esta inferior aos " + transform(Value(alert), "@z 99.99") + "% ,estabelecido.");
    } else if (index < alert) {
        line(c, 0, "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO");
        line(c, 0, "ENTREGA-LA NESSAS CONDICOES PODE CAUSAR-LHE PROBLEMAS FUTUROS.");
    } else if (2 * index > alert) {
        // The percentage keeps the width of its picture (a blank before two digits).
        line(c, 0, "O valor da reserva de " + transform(Value(index), "999.99") + "% da receita esta alto.");
        const bool upkeep = to_cents(s.DESPNAO) != 0, personal = to_cents(s.OUTRDES) != 0;
        bool property = false;
        each_record(c, 4, 0, [&](store::Table& t) {
            const int code = int(number(t, "I7_5"));
            property = property || (code >= 1 && code <= 28);
        });
        if (upkeep && personal) {
            line(c, 0, "Use dinheiro em poder do contribuinte. Pode precisar nas proximas declaracoes");
        } else if (!upkeep && property) {
            line(c, 0, "Recomenda-se lancar as despesas para a manutencao do patrimonio.");
            if (!personal) line(c, 0, "Recomenda-se lancar despesas nao declaradas nos gastos pessoais.");
        } else if (!upkeep && !personal) {
            line(c, 0, "Recomenda-se lancar despesas nao declaradas nos gastos pessoais.");
        } else if (upkeep && !personal) {
            line(c, 0, "Recomenda-se lancar despesas nao declaradas nos gastos para viver.");
        }
        if (s.I13_14 > 0.25 * b.RECEITA)
            line(c, 0, "Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos.");
    }
    new_sheet(c);
}

}  // namespace tarvo::reports
