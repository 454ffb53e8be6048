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

double suspended_income(PageContext& c) {
    double sum = 0;
    each_record(c, 2, 0, [&](store::Table& t) { sum += number(t, "I1_19"); });
    return sum;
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
    Declaration& d = *c.d;
    const auto& s = d.sum;
    const auto& r = d.reg;
    const auto& x = d.tax;
    d.tax.JA_CALC = false;
    tax::FDE_TUDO(d);
    const double balance = tax::VE_SALDO(d);
    const double suspended = suspended_income(c);
    double declared = 0;
    if (tax::simplified(d))
        declared = trim(r.SO_SIMPLES) == "S" ? s.DESPADRAO + x.DESPSIMP : s.DESPDECLA + s.I13_09 + s.I13_18;
    else
        declared = s.DESPDECLA + s.I13_09 + s.I13_12 + s.I13_18;
    const bool future_in = trim(r.SOMAG) != "N";
    line(c, 0, "                           B A L A N C O");
    line(c, 0, "   R E C E I T A S                         D E S P E S A S");
    pair_row(c, "Rendimentos tributaveis", s.I13_08, "Impostos pagos no ano", s.I13_35 + s.I13_46 + s.I13_47 + s.I13_48);
    pair_row(c, "Rendimentos isentos", s.I13_44, "Imposto de anos anteri.", s.IMPOANTER);
    pair_row(c, "Rend.tributado na fonte", s.I13_45 + s.I13_46 - s.I4_03, "Despesas declaradas", declared);
    pair_row(c, "Ganho na Renda Variavel", s.LUCRRVA, "Perda na Renda Variavel", s.PREJRVA);
    pair_row(c, "Renda oficial do Conjuge", r.I9_2, "Custo p/manter os Bens", s.DESPNAO);
    pair_row(c, "Outras rendas Conjuge", r.I9_3 - r.I9_2, "Perdas na venda de Bens", s.PREJVEN1);
    pair_row(c, "Emprestimos", s.EMPREST, "Prejuizo na Ativ. Rural", s.PREJRUR);
    pair_row(c, "Emprestimos Ativ.Rural", s.EMPRUR, "Amortiz. Dividas Rural", s.AMORUR);
    pair_row(c, "Entradas no G.de Capital", s.ENTRADGP, "Custo dos Bens vendidos", s.CUSTOANT);
    pair_row(c, "Abat.Isento e Trib. GC", -s.ISENTNAO, "Custo ano Bens vendidos", s.CUSTOANO);
    pair_row(c, "Diminuicao patrimonial", x.I10_2, "Aumento  Patrimonial", x.I10_1);
    pair_row(c, "Exigibilidade suspensa", suspended, "Gastos pessoais", s.OUTRDES);
    pair_row(c, "Outras receitas", s.OUTREC);
    if (future_in) pair_row(c, "G.Capital a receber", s.VALFUTUR);
    pair_row(c, "Total das RECEITAS......", x.RECEITA, "Total das DESPESAS.....", x.DESPESA);
    if (!future_in) pair_row(c, "G.Capital a receber", s.VALFUTUR);
    pair_row(c, std::string(balance > 0 ? "Saldo  " : "Deficit") + ".......", balance);
    pair_row(c, "Renda media mensal", ROUND(x.RECEITA / 12, 2), "Saldo mensal medio", ROUND(balance / 12, 2));
    if (balance < 0) line(c, 0, "*  MUITA ATENCAO!!  DECLARACAO COM PROBLEMAS DE CAIXA *");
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

void income_row(PageContext& c, const std::string& label, double value) {
    c.at(0, pad_right(label, kIncomeLabel, '.'));
    put_money(c, 44, value);
    c.at(60, percent(ROUND(safe_div(value, c.d->tax.RECEITA) * 100, 2)));
    ++c.QLIN;
}

void expense_row(PageContext& c, const std::string& label, double value) {
    c.at(0, pad_right(label, kExpenseLabel, '.'));
    put_money(c, 43, value);
    c.at(60, percent(ROUND(safe_div(value, c.d->tax.DESPESA) * 100, 2)));
    c.at(67, percent(ROUND(safe_div(value, c.d->tax.RECEITA) * 100, 2)));
    ++c.QLIN;
}

}  // namespace

void PAGINA5(PageContext& c) {
    Declaration& d = *c.d;
    auto& s = d.sum;
    const auto& r = d.reg;
    auto& x = d.tax;
    x.JA_CALC = false;
    tax::FDE_TUDO(d);
    const double suspended = suspended_income(c);
    CABEC_PAG(c, 0);
    line(c, 0, std::string("CALCULO DA MALHA FINA IR PESSOA FISICA 20") + year::CANOATUAL + "/20" + year::CANOANTER);
    const double balance = tax::VE_SALDO(d);
    const bool future_in = trim(r.SOMAG) != "N";
    line(c, 0, "      RECEITAS                              SITUACAO ATUAL % total");
    income_row(c, "Rendimentos tributaveis", s.I13_08);
    income_row(c, "Rendimentos Isentos e nao tributados", s.I13_44);
    income_row(c, "Rendimentos Tributacao exclusiva", s.I13_45 + s.I13_46 - s.I4_03);
    income_row(c, "Ganhos na Renda Variavel", s.LUCRRVA);
    income_row(c, "Diminuicao Patrimonial", x.I10_2);
    income_row(c, "Rendimento do conjuge", r.I9_2);
    income_row(c, "Outras Rendas ou Despesas do conjuge", r.I9_3 - r.I9_2);
    income_row(c, "Emprestimos", s.EMPREST);
    income_row(c, "Emprestimos na atividade Rural", s.EMPRUR);
    income_row(c, "Entradas no Ganho de Capital", s.ENTRADGP);
    income_row(c, "Abatimento de Isentos/Tributados G.Capital.", -s.ISENTNAO);
    income_row(c, "Exigibilidade suspensa", suspended);
    income_row(c, "Outras receitas", s.OUTREC);
    if (future_in) income_row(c, "Valor a receber no proximo exercicio", s.VALFUTUR);
    c.at(0, pad_right("      TOTAL DAS RECEITAS", kIncomeLabel, '.'));
    put_money(c, 44, x.RECEITA);
    if (x.RECEITA > 0) c.at(60, percent(100));
    ++c.QLIN;
    if (!future_in) income_row(c, "Valor a receber no proximo exercicio", s.VALFUTUR);
    ++c.QLIN;
    line(c, 0, "     DESPESAS                              SITUACAO ATUAL  % Desp.  %Rec.");
    if (tax::simplified(d)) {
        expense_row(c, "Total do abatimento", s.DESPADRAO);
    } else {
        const auto& cat = x.CATEGORIA;
        line(c, 0, "Pagamentos Declarados ");
        expense_row(c, "    Contribuicoes previdenciarias", s.I13_09 + s.I13_10 + x.I13_11T);
        expense_row(c, "    Abatimento com Dependentes", s.I13_12);
        expense_row(c, "    Despesas com instrucao", x.I13_13T);
        expense_row(c, "    Despesas medicas e/ou hospitalares", s.I13_14);
        expense_row(c, "    Pensao alimenticia", s.I13_15 + s.I13_16 + s.I13_17);
        expense_row(c, "    Livro Caixa", s.I13_18);
        expense_row(c, "    Doacoes e incentivos a cultura", x.I13_22T);
        expense_row(c, "    Salario Anual do Empr.Domestico+INSS", s.I13_24);
        expense_row(c, "    Doacoes em dinheiro ou bens", cat[4]);
        expense_row(c, "    Doacoes a Partidos/Candidatos Politicos", cat[6]);
        expense_row(c, "    Advogados, Engenheiros etc", cat[0]);
        expense_row(c, "    Alugueis e Arrendamentos rurais", cat[1] + cat[2] + cat[3]);
        expense_row(c, "    Outros", cat[7]);
        expense_row(c, "    Valor usado para ajustes no caixa", cat[5]);
    }
    line(c, 0, "Impostos pagos");
    const auto when_positive = [&](const std::string& label, double value) {
        if (value > 0) expense_row(c, label, value);
    };
    when_positive(std::string("    Ref.anos anteriores pago em 20") + year::CANOANTER, s.IMPOANTER);
    expense_row(c, "    IR Pagos no exterior", s.I13_32);
    when_positive("    IR Lei 11033/ Ir RRA", s.I13_33 + s.I13_34 + s.I13_48);
    expense_row(c, "    Retido na fonte titular e dependentes", s.I13_27 + s.I13_28);
    expense_row(c, "    Carne leao do Titular e Dependentes", s.I13_29 + s.I13_30);
    expense_row(c, "    Ir Complementar / IR retido RRA", s.I13_31 + s.I13_34);
    when_positive("    IR Sobre Ganho de Capital", s.I13_46);
    when_positive("    IR Sobre a Renda Variavel", s.I13_47);
    expense_row(c, "Custo Anterior dos Bens Baixados", s.CUSTOANT);
    expense_row(c, "Custo no Ano dos Bens Vendidos", s.CUSTOANO);
    expense_row(c, "Aumento do patrimonio", x.I10_1);
    when_positive("Amortizacao de dividas na Atividade Rural", s.AMORUR);
    when_positive("Prejuizo na renda Variavel", s.PREJRVA);
    when_positive("Prejuizo na venda bens de pequeno valor", s.PREJVEN1);
    when_positive("Prejuizo na atividade Rural", s.PREJRUR);
    expense_row(c, "Gastos para manutencao do patrimonio", s.DESPNAO);
    expense_row(c, "Gastos pessoais", s.OUTRDES);
    c.at(0, pad_right("     TOTAL DOS GASTOS", kExpenseLabel, '.'));
    put_money(c, 43, x.DESPESA);
    if (x.DESPESA > 0) c.at(60, percent(100));
    c.at(67, percent(ROUND(safe_div(x.DESPESA, x.RECEITA) * 100, 2)));
    ++c.QLIN;
    ++c.QLIN;
    const double index = ROUND(safe_div(balance, x.RECEITA) * 100, 2);  // NINDGAS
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
        if (s.I13_14 > 0.25 * x.RECEITA)
            line(c, 0, "Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos.");
    }
    new_sheet(c);
}

}  // namespace tarvo::reports
