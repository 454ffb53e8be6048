// Page 6, the capital-gain statement of each sale, and page 7, the variable-income statement.
// They print what the gain and variable-income computations stored or compute (the months
// received as the gain's breakdown gives them); nothing is worked out here.
#include <algorithm>
#include <array>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"
#include "store/record_io.h"
#include "tax/gain_breakdown.h"
#include "tax/variable_income.h"

namespace tarvo::reports {

using namespace detail;

namespace {

const char* gain_kind_title(int kind, bool abroad) {
    switch (kind) {
        case 1: return "BEM IMOVEL";
        case 2: return abroad ? "BEM MOVEL NO EXTERIOR" : "BEM MOVEL";
        case 3: return "PARTICIPACAO SOCIETARIA";
        case 5: return "MOEDA ESTRANGEIRA EM ESPECIE";
        default: return "";
    }
}

std::string rate(double value) { return trim(transform(Value(value), "@E 999.99")) + " %"; }

// The seller: the declarant or the dependant of that CPF.
std::string seller(PageContext& c, const std::string& cpf) {
    const std::string own = trim(c.d->reg.CPF);
    if (cpf.empty() || cpf == own) return "TITULAR " + trim(c.d->reg.NOMECONTR);
    std::string name;
    each_record(c, 3, 0, [&](store::Table& t) {
        if (name.empty() && trimmed(t, "CPFDEPEN") == cpf) name = trimmed(t, "NOMEDEPEN");
    });
    return "DEPENDENTE " + cpf_mask(cpf) + (name.empty() ? "" : " " + name);
}

// The months of the sale's receipts that carry any value, as the gain's breakdown gives them.
void receipt_months(PageContext& c, store::Table& t) {
    store::Imp07Record r;
    store::read_record(t, r);
    const tax::GainBreakdown b = tax::gain_breakdown(r);
    auto values = [](const tax::MonthBreakdown& m) {
        return std::array<double, 4>{m.amount, m.taxable, m.tax, m.paid};
    };
    auto blank = [](const std::array<double, 4>& v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return to_cents(x) == 0; });
    };
    bool any = false;
    for (const tax::MonthBreakdown& m : b.months) any = any || !blank(values(m));
    if (!any) return;
    PULA_PAG(c, 4);
    ++c.QLIN;
    line(c, 0, "RECEBIMENTOS NO ANO");
    c.at(0, "Mes");
    c.at(10, "Valor recebido");
    c.at(25, "Ganho tributavel");
    c.at(44, "Imposto devido");
    line(c, 63, "Imposto pago");
    for (const tax::MonthBreakdown& m : b.months) {
        const std::array<double, 4> v = values(m);
        if (blank(v)) continue;
        PULA_PAG(c, 1);
        c.at(0, TRAZ_MES(m.month));
        for (std::size_t i = 0; i < 4; ++i) put_money(c, 10 + 17 * int(i), v[i]);
        ++c.QLIN;
    }
    c.at(0, "Total");
    const double totals[4] = {b.received, b.taxable, b.tax, b.paid};
    for (int i = 0; i < 4; ++i) put_money(c, 10 + 17 * i, totals[i]);
    ++c.QLIN;
}

}  // namespace

void gain_statement(PageContext& c, store::Table& t) {
    const int kind = int(number(t, "TIPO_BEM"));
    const bool abroad = kind == 2 && trimmed(t, "BEMBRASIL") == "N";
    CABEC_PAG(c, 0);
    line(c, 0, "DEMONSTRATIVO DA APURACAO DO GANHO DE CAPITAL - " + std::string(gain_kind_title(kind, abroad)));
    line(c, 0, c.LIN_DIV1);
    c.at(0, "Ganho nro.: " + STRZERO(number(t, "BEM_NRO"), 2));
    line(c, 20, "Alienante: " + seller(c, trimmed(t, "CPFALIEN")));
    line(c, 0, "Bem: " + trimmed(t, "ESPC_BEM"));
    if (kind == 1) {
        line(c, 0, "Endereco: " + street_with_type(text(t, "RUAIMO"), text(t, "ENDEIMO")) + ", " + trimmed(t, "NUMIMO") +
                       " " + trimmed(t, "COMPIMO"));
        line(c, 0, "Bairro: " + trimmed(t, "BAIRIMO") + "  Municipio: " + trimmed(t, "MUNICIMO") +
                       "  UF: " + trimmed(t, "UFIMO"));
    }
    if (kind == 3) {
        line(c, 0, "Empresa: " + trimmed(t, "NOME_SOCIE") + "  CNPJ: " + cnpj_mask(trimmed(t, "CGC_SOCIE")));
        line(c, 0, "Quantidade: " + trim(transform(t.get("MOV_ACAO"), "@E 999,999,999")) +
                       "  Custo medio: " + trim(transform(t.get("CM_PONDER"), "@E 999,999.999999")));
    }
    line(c, 0, "Natureza da operacao: " + trimmed(t, "NATUOPER"));
    if (trimmed(t, "MAISDE1") == "S") line(c, 0, "Adquirentes: " + trimmed(t, "CPFNOME"));
    else line(c, 0, "Adquirente: " + cnpj_mask(trimmed(t, "CPFADQ")) + " " + trimmed(t, "NOME_ADQ"));
    c.at(0, "Data de aquisicao: " + DTOC(t.get("DATA_ADQ").date()));
    line(c, 40, "Data da alienacao: " + DTOC(t.get("DATA_ALI").date()));
    line(c, 0, c.LIN_DIV1);
    amount_line(c, "Valor de alienacao", number(t, "VAL_ALI"));
    amount_line(c, "Corretagem", number(t, "VAL_CORR"));
    amount_line(c, "Custo de aquisicao", number(t, "CUS_ATUAL"));
    if (kind == 1) {
        amount_line(c, "Reducao Lei 7.713/88", number(t, "REDUCAO"));
        amount_line(c, "Reducao pelo fator FR1", number(t, "FATOR1"));
        amount_line(c, "Reducao pelo fator FR2", number(t, "FATOR2"));
        amount_line(c, "Valor aplicado em outro imovel residencial", number(t, "VAL_PARTE"));
    }
    amount_line(c, "Ganho de capital tributavel", number(t, "GAN_TRIV"));
    if (number(t, "GAN_TRIP") != 0) amount_line(c, "Ganho tributavel recebido a prazo", number(t, "GAN_TRIP"));
    amount_line(c, "Ganho nao tributado", number(t, "VAL_NAOTRI"));
    c.at(0, pad_right("Aliquota ", 52, '.'));
    line(c, 54, pad_left(rate(number(t, "PERIMP")), 18));
    amount_line(c, "Imposto devido", number(t, "VAL_IMPOSV"));
    if (number(t, "LEI_11083") != 0) amount_line(c, "IR retido na fonte Lei 11.033/04", number(t, "LEI_11083"));
    if (number(t, "IMP_PAGEX") != 0) amount_line(c, "Imposto pago no exterior", number(t, "IMP_PAGEX"));
    amount_line(c, "Imposto pago", number(t, "IMPPAGO"));
    receipt_months(c, t);
}

void IMPGANHO(PageContext& c) {
    if (c.QUEIMP != 6) return;  // the full declaration prints each sale after its pages
    bool any = false;
    each_record(c, 7, 0, [&](store::Table& t) {
        const int kind = int(number(t, "TIPO_BEM"));
        if (kind < 1 || kind > 5 || kind == 4) return;
        any = true;
        gain_statement(c, t);
    });
    if (!any) {
        CABEC_PAG(c, 0);
        line(c, 0, "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL");
        line(c, 0, "Sem informacoes");
    }
}

void full_gain_statements(PageContext& c) {
    each_record(c, 7, 0, [&](store::Table& t) {
        const int kind = int(number(t, "TIPO_BEM"));
        if (kind >= 1 && kind <= 3) gain_statement(c, t);
    });
}

namespace {

// One person's grid of one kind in two halves of six months, condensed: the rows with a value
// in some month.
void rv_grid(PageContext& c, const tax::RvGrid& g, const std::string& heading, int first_row, int last_row) {
    const auto& labels = tax::rv_labels(g.kind);
    for (int half = 0; half < 2; ++half) {
        std::vector<int> rows;
        for (int r = first_row; r <= last_row; ++r)
            for (int m = half * 6 + 1; m <= half * 6 + 6; ++m)
                if (g.at(r, m) != 0) {
                    rows.push_back(r);
                    break;
                }
        if (rows.empty()) continue;
        PULA_PAG(c, int(rows.size()) + 2);
        c.at(0, c.STRING1 + heading);
        for (int i = 0; i < 6; ++i) c.at(32 + 16 * i, pad_left(trim(TRAZ_MES(half * 6 + i + 1)), 15));
        ++c.QLIN;
        for (int r : rows) {
            c.at(0, CONVCAR(labels[std::size_t(r - 1)]));
            for (int i = 0; i < 6; ++i) {
                const double v = g.at(r, half * 6 + i + 1);
                if (v != 0) c.at(32 + 16 * i, pad_left(money_short(v), 15));
            }
            ++c.QLIN;
        }
        ++c.QLIN;
    }
}

}  // namespace

bool GRV_IMP(PageContext& c, int choice) {
    std::vector<std::string> persons = tax::rv_persons(*c.d, '1');
    for (const std::string& p : tax::rv_persons(*c.d, '3'))
        if (std::find(persons.begin(), persons.end(), p) == persons.end()) persons.push_back(p);
    std::stable_sort(persons.begin(), persons.end(),
                     [](const std::string& a, const std::string& b) { return a.empty() && !b.empty(); });
    if (persons.empty() && choice == 0) return false;
    CABEC_PAG(c, 0);
    line(c, 0, "DEMONSTRATIVO DE APURACAO DE GANHOS EM RENDA VARIAVEL");
    if (persons.empty()) {
        line(c, 0, "Sem informacoes");
        return true;
    }
    for (const std::string& p : persons) {
        PULA_PAG(c, 6);
        line(c, 0, c.STRING1 + c.LIN_DIV2);
        line(c, 0, seller(c, p));
        line(c, 0, c.LIN_DIV2);
        const tax::RvGrid common = tax::PRENCHE_MAT(*c.d, '1', p);
        const tax::RvGrid day = tax::PRENCHE_MAT(*c.d, '2', p);
        const tax::RvGrid fund = tax::PRENCHE_MAT(*c.d, '3', p);
        rv_grid(c, common, CONVCAR(tax::rv_heading('1')), 1, 17);
        rv_grid(c, day, CONVCAR(tax::rv_heading('2')), 1, 17);
        // The month's tax lines, shared by both kinds of operation.
        rv_grid(c, common, "Apuracao do Imposto", 18, tax::RV_ROWS);
        rv_grid(c, fund, CONVCAR(tax::rv_heading('3')), 1, tax::RV_FUND_ROWS);
    }
    return true;
}

}  // namespace tarvo::reports
