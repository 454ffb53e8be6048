// Page 2: exempt, exclusive, suspended and accumulated income, tax paid, payments.
#include <algorithm>
#include <initializer_list>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "model/income_items.h"
#include "reports/page_parts.h"
#include "tax/list_totals.h"

namespace tarvo::reports {

using namespace detail;

namespace {

using Sum = store::Imp01Record;

const char* const kDetailHeading = "  CPF           CNPJ               Fonte Pagadora                     VALOR";
const char* const kPaymentsHeading =
    "CODIGO       NOME DO BENEFICIARIO                                 CPF ou CNPJ             VALOR PAGO          PARC. NAO "
    "DEDUTIVEL";
const char* const kSuspendedHeading = "NOME DA FONTE PAGADORA        CNPJ/CPF            REND.SUSPENSO   DEPOSITO JUD.";
const char* const kAccumulatedHeading =
    "       NOME DA FONTE PAGADORA               CNPJ/CPF               RENDIMENTO     CONTR.PREVID.    IMPOSTO NA FONTE  "
    "      PENSAO";

void exempt_title(PageContext& c) {
    c.at(0, c.STRING0 + "RENDIMENTOS ISENTOS E NAO-TRIBUTAVEIS");
    line(c, 61, "(Valores em Reais)");
    line(c, 0, c.LIN_DIV1);
}

void exclusive_title(PageContext& c) {
    c.at(0, c.STRING0 + "RENDIMENTOS SUJEITOS A TRIBUTACAO EXCLUSIVA /DEFINITIVA");
    line(c, 61, "(Valores em Reais)");
    line(c, 0, c.LIN_DIV1);
}

// Items whose detail lines name the beneficiary only (no payer).
bool beneficiary_only(const model::IncomeItem& item) { return item.detail.layout == 4; }
// Items whose detail lines carry the line's description.
bool described(const model::IncomeItem& item) { return item.detail.layout == 5; }

void detail_heading(PageContext& c, const model::IncomeItem& item) {
    if (beneficiary_only(item)) {
        c.at(2, "CPF");
        line(c, 70, "VALOR");
    } else {
        line(c, 0, kDetailHeading);
    }
}

// The detail lines of one exempt or exclusive item: its income-line column, line by line.
void detail_lines(PageContext& c, const model::IncomeItem& item) {
    const char* field = item.field;
    if (!field) return;
    bool heading = false;
    for (char who : {'J', 'D'}) {
        double sum = 0;
        each_record(c, 2, 0, [&](store::Table& t) {
            if (trimmed(t, "I1_1") == std::string(1, who)) sum += number(t, field);
        });
        if (to_cents(sum) == 0) continue;
        each_record(c, 2, 0, [&](store::Table& t) {
            const double value = number(t, field);
            if (trimmed(t, "I1_1") != std::string(1, who) || !(to_cents(value) > 0)) return;
            if (!heading) {
                detail_heading(c, item);
                heading = true;
            }
            const std::string cpf = who == 'J' ? c.d->reg.CPF : text(t, "I1_8");
            c.at(2, cpf_mask(cpf));
            if (!beneficiary_only(item)) {
                c.at(16, cnpj_mask(text(t, "I1_3")));
                c.at(35, substr(trimmed(t, "I1_2"), 1, 25));
            }
            if (to_cents(value) > 1) c.at(61, money(value));
            ++c.QLIN;
            if (described(item)) line(c, 2, " Descricao: " + trimmed(t, "I1_35"));
            if (PULA_PAG(c, 3)) {
                item.section == model::IncomeSection::Exclusive ? exclusive_title(c) : exempt_title(c);
                detail_heading(c, item);
            }
        });
    }
}

// The printed lines of the items of `sections`, in catalogue order, each followed by the
// detail lines of its income lines.
void item_rows(PageContext& c, std::initializer_list<model::IncomeSection> sections, void (*title)(PageContext&)) {
    const Sum& s = c.d->sum;
    for (const model::IncomeItem& item : model::income_items()) {
        if (!item.printed_label || std::find(sections.begin(), sections.end(), item.section) == sections.end()) continue;
        c.at(0, item.printed_label);
        if (item.printed_computed) put_money(c, 46, s.*item.computed_value);
        put_money(c, 64, s.*item.value);
        ++c.QLIN;
        if (item.printed_detail) detail_lines(c, item);
        if (PULA_PAG(c, 4)) title(c);
    }
}

void suspended(PageContext& c) {
    const tax::LegalEntityIncome totals = tax::legal_entity_income(*c.d);
    for (char who : {'J', 'D'}) {
        line(c, 0, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS");
        line(c, 0, std::string(who == 'J' ? "PELO TITULAR " : "PELOS DEPENDENTES ") + "COM EXIGIBILIDADE SUSPENSA");
        const tax::LegalEntityTotals& owner = totals.of(who == 'J');
        if (to_cents(owner.suspended + owner.deposit) == 0) {
            line(c, 0, "Sem informacoes");
        } else {
            line(c, 0, kSuspendedHeading);
            each_record(c, 2, 0, [&](store::Table& t) {
                const double a = number(t, "I1_19"), b = number(t, "I1_20");
                if (trimmed(t, "I1_1") != std::string(1, who) || !(a > 0 || b > 0)) return;
                c.at(0, substr(trimmed(t, "I1_2"), 1, 29));
                c.at(30, cnpj_mask(text(t, "I1_3")));
                put_money(c, 49, a);
                put_money(c, 65, b);
                ++c.QLIN;
            });
            c.at(0, "TOTAIS");
            put_money(c, 49, owner.suspended);
            put_money(c, 65, owner.deposit);
            ++c.QLIN;
        }
        PULA_PAG(c, 7);
    }
}

void accumulated(PageContext& c) {
    for (char whose : {'S', 'N'}) {
        const bool titular = whose == 'S';
        line(c, 0, std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE P.JURIDICAS ACUMULADAMENTE DO") +
                       (titular ? " TITULAR " : "S DEPENDENTES "));
        const auto mine = [&](store::Table& t) {
            return trimmed(t, "I1_1") == "A" && (trimmed(t, "I1_11") == "N") == !titular;
        };
        double sum = 0;
        each_record(c, 2, 0, [&](store::Table& t) {
            if (mine(t)) sum += number(t, "I1_4");
        });
        if (to_cents(sum) == 0) {
            line(c, 0, "Sem informacoes");
            continue;
        }
        line(c, 0, c.STRING1 + kAccumulatedHeading);
        double totals[4] = {0, 0, 0, 0};
        each_record(c, 2, 0, [&](store::Table& t) {
            if (!mine(t) || !(number(t, "I1_4") > 0)) return;
            const double values[4] = {number(t, "I1_4"), number(t, "I1_6"), number(t, "I1_5"), number(t, "I1_12")};
            c.at(0, substr(trimmed(t, "I1_2"), 1, 40));
            c.at(44, cnpj_mask(text(t, "I1_3")));
            const int cols[4] = {63, 81, 101, 115};
            for (int i = 0; i < 4; ++i) {
                put_money(c, cols[i], values[i]);
                totals[i] += values[i];
            }
            ++c.QLIN;
            if (!titular) line(c, 0, "CPF do dependente: " + cpf_mask(text(t, "I1_8")));
            const bool adjustment = trimmed(t, "TIPOCR") == "S";
            c.at(0, std::string("Tributado ") + (adjustment ? "Ajuste" : "Exclusiva"));
            c.at(30, "Recebimento " + DTOC(t.get("DT_LC").date()));
            c.at(55, "Nro. Meses " + transform(t.get("I1_21"), "@Z 999.9"));
            if (!adjustment) {
                c.at(75, "Imposto devido RRA");
                put_money(c, 95, number(t, "I1_20"));
            }
            ++c.QLIN;
            PULA_PAG(c, 3);
        });
        c.at(0, "TOTAIS");
        const int cols[4] = {63, 81, 101, 115};
        for (int i = 0; i < 4; ++i) put_money(c, cols[i], totals[i]);
        ++c.QLIN;
    }
}

}  // namespace

namespace detail {

void heading_payments(PageContext& c) { line(c, 0, c.STRING1 + kPaymentsHeading); }

std::vector<std::string> dependant_names(PageContext& c) {
    std::vector<std::string> names;
    each_record(c, 3, 0, [&](store::Table& t) {
        if (int(number(t, "CODIDEPEN")) != 100) names.push_back(trimmed(t, "NOMEDEPEN"));
    });
    return names;
}

}  // namespace detail

void TRIBUPJ(PageContext& c, int kind) {
    if (kind == 0) {
        legal_entity_income(c, 'J');
        legal_entity_income(c, 'D');
    } else if (kind == 22) {
        suspended(c);
    } else if (kind == 23) {
        accumulated(c);
    } else if (const model::IncomeItem* item = model::income_item_of_detail(kind)) {
        detail_lines(c, *item);
    }
}

void REL_PAGAMENTO(PageContext& c, int first, int last) {
    const bool only_payments = c.QUEPAG == 7 && c.CSOPAG == "N";
    int count = 0;
    each_record(c, 6, 0, [&](store::Table& t) {
        const int code = int(number(t, "I6_3"));
        if (code >= first && code <= last) ++count;
    });
    if (count == 0) {
        if (only_payments) return;
        PULA_PAG(c, 3);
        line(c, 0, "PAGAMENTOS E DOACOES EFETUADOS ");
        line(c, 0, "Sem informacoes");
        return;
    }
    if (only_payments) CABEC_PAG(c, 0);
    PULA_PAG(c, 4);
    line(c, 0, "PAGAMENTOS E DOACOES EFETUADOS ");
    heading_payments(c);
    const std::vector<std::string> names = dependant_names(c);
    each_record(c, 6, 0, [&](store::Table& t) {
        const int code = int(number(t, "I6_3"));
        if (code < first || code > last) return;
        c.at(2, STR(code, 2));
        c.at(13, trimmed(t, "I6_1"));
        c.at(66, cnpj_mask(text(t, "I6_2")));
        put_money(c, 86, number(t, "I6_4"));
        put_money(c, 115, number(t, "I6_5"));
        ++c.QLIN;
        const int person = int(number(t, "I6_6"));
        if (code == 2 && person >= 1 && person <= int(names.size()))
            line(c, 13, "Nome do dependente/alimentando: " + names[std::size_t(person - 1)]);
        if (c.QLIN >= c.NROLINHAS) CABEC_PAG(c, 6);
    });
}

void PAGINA2(PageContext& c) {
    const Sum& s = c.d->sum;
    if (c.QUEPAG == 7 && c.CSOPAG == "N") {
        REL_PAGAMENTO(c, c.NDESINI, c.NDESFIM);
        new_sheet(c);
        return;
    }
    if (c.QUEPAG == 6) return;
    if (c.QUEPAG == 7 || c.QLIN == 0) CABEC_PAG(c, 0);
    else if (c.QLIN >= 50) ++c.QLIN;
    PULA_PAG(c, 5);
    exempt_title(c);
    item_rows(c, {model::IncomeSection::Exempt, model::IncomeSection::CapitalGain}, exempt_title);
    c.at(0, "TOTAL");
    put_money(c, 64, s.I13_44);
    ++c.QLIN;
    PULA_PAG(c, 5);
    exclusive_title(c);
    item_rows(c, {model::IncomeSection::Exclusive}, exclusive_title);
    c.at(0, "TOTAL");
    put_money(c, 64, s.I13_45);
    ++c.QLIN;
    PULA_PAG(c, 7);
    TRIBUPJ(c, 22);
    PULA_PAG(c, 8);
    TRIBUPJ(c, 23);
    PULA_PAG(c, 5);
    if (c.QUEIMP == 1) {
        c.at(0, c.STRING0 + "IMPOSTO PAGO");
        line(c, 61, "(Valores em Reais)");
        c.at(0, c.STRING1 + "Imposto Complementar:");
        put_money(c, 26, s.I13_31);
        c.at(50, "Imposto Pago no Exterior:");
        put_money(c, 76, s.I13_32);
        ++c.QLIN;
    }
    REL_PAGAMENTO(c, 1, 99);
    line(c, 0, c.STRING0 + c.LIN_DIV1);
    if (c.QUEPAG > 4) new_sheet(c);
}

}  // namespace tarvo::reports
