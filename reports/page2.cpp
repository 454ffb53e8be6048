// Page 2: exempt, exclusive, suspended and accumulated income, tax paid, payments.
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "reports/page_parts.h"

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

// The income-line field each detail kind lists.
const char* detail_field(int kind) {
    static const char* const kFields[] = {nullptr, "I1_29", "I1_30", "I1_15", "I1_17", "I1_18", "I1_37", "I1_16",
                                          "I1_23", "I1_31", "I1_13", "I1_14", "I1_24", "I1_25", "I1_26", "I1_27",
                                          "I1_28", "I1_9",  "I1_38", "I1_32", "I1_33", "I1_34"};
    return kind >= 1 && kind <= 21 ? kFields[kind] : nullptr;
}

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

void detail_heading(PageContext& c, int kind) {
    if (kind >= 14 && kind <= 16) {
        c.at(2, "CPF");
        line(c, 70, "VALOR");
    } else {
        line(c, 0, kDetailHeading);
    }
}

// The detail lines of one exempt or exclusive row.
void detail_lines(PageContext& c, int kind) {
    const char* field = detail_field(kind);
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
                detail_heading(c, kind);
                heading = true;
            }
            const std::string cpf = who == 'J' ? c.d->reg.CPF : text(t, "I1_8");
            c.at(2, cpf_mask(cpf));
            if (!(kind >= 14 && kind <= 16)) {
                c.at(16, cnpj_mask(text(t, "I1_3")));
                c.at(35, substr(trimmed(t, "I1_2"), 1, 25));
            }
            if (to_cents(value) > 1) c.at(61, money(value));
            ++c.QLIN;
            if (kind == 17 || kind == 21) line(c, 2, " Descricao: " + trimmed(t, "I1_35"));
            if (PULA_PAG(c, 3)) {
                kind <= 17 ? exempt_title(c) : exclusive_title(c);
                detail_heading(c, kind);
            }
        });
    }
}

struct Row {
    const char* label;
    double Sum::*value;
    double Sum::*computed;
    int kind;
};

const Row kExemptRows[] = {
    {"01.Bolsa de Estudo que nao representa Vantagem ou Servico", &Sum::I3_01, nullptr, 1},
    {"02.Bolsa de estudo recebida como doacao por Medico residente", &Sum::I3_15, nullptr, 12},
    {"03.Capital ou Premio de seguro pago por morte ou invalidez", &Sum::I3_02, nullptr, 0},
    {"04.Indenizacoes por rescisao ou acidentes de trabalho,PDV,FGTS", &Sum::I3_03, nullptr, 2},
    {"05.Ganho de capital Bens de pequeno valor", &Sum::I3_04GCPV, &Sum::I3_04GCPVC, 0},
    {"06.Ganho de capital do unico Imovel", &Sum::I3_04UNIC, &Sum::I3_04UNICC, 0},
    {"07.Ganho de capital lei 1196 e/ou reducao", &Sum::I3_04REDU, &Sum::I3_04REDUC, 0},
    {"08.Ganho de capital em moeda estrangeira", &Sum::I3_04EXTR, nullptr, 0},
    {"Total do Ganho de capital ............", &Sum::I3_04, nullptr, 0},
    {"09.Lucros e dividendos recebidos pelo titular e dependentes", &Sum::I3_05, nullptr, 3},
    {"10.Parcela isenta da reserva remunerada/aposentad.Maior 65 anos", &Sum::I3_06, nullptr, 4},
    {"11.Pensao,aposentadoria ou reforma por molestia grave/invalidez", &Sum::I3_07, nullptr, 5},
    {"12.Rendimentos de caderneta de poupanca e letras hipotecarias", &Sum::I3_08, nullptr, 6},
    {"13.Rendimentos de Socio ou Titular de ME ou EPP exceto ProLabor", &Sum::I3_09, nullptr, 7},
    {"14.Transferencia patrimonial  - doacoes e herancas", &Sum::I3_10, nullptr, 8},
    {"15.Parcela isenta correspondente a atividade rural", &Sum::I3_11, nullptr, 0},
    {"16.IR de anos anteriores compensado judicialmente nesse ano", &Sum::I3_12, nullptr, 9},
    {"17.75% rend. recebido por servidor no exterior convertido R$", &Sum::I3_13, nullptr, 10},
    {"18.Incorporacao de reservas ao capital/Bonificacao em acoes", &Sum::I3_14, nullptr, 11},
    {"19.Transferencia patrimonial- meacoes,dissolucao soc.conjugal", &Sum::I3_17, nullptr, 14},
    {"20.Ganhos liquido em mercado a vista na bolsa ate 20mil ao mes", &Sum::I3_18, nullptr, 15},
    {"21.Ganhos liquido em ouro, ativo financeiro ate 20mil ao mes", &Sum::I3_19, nullptr, 16},
    {"22.Recuperacao de prejuizos em Renda Variavel", &Sum::I3_20, nullptr, 0},
    {"23.Rendimentos bruto ate 90% transp. carga,trator,terraplan.", &Sum::I3_21, nullptr, 0},
    {"24.Rendimentos bruto ate 40% transporte de passageiros", &Sum::I3_22, nullptr, 0},
    {"25.Restituicao do imposto de renda de anos anteriores", &Sum::I3_23, nullptr, 0},
    {"26.Outros", &Sum::I3_24, nullptr, 17},
};

const Row kExclusiveRows[] = {
    {"01.Decimo terceiro salario do Titular", &Sum::I4_01, nullptr, 0},
    {"02.Ganhos de capital na alienacao de bens e ou direitos", &Sum::I4_02, nullptr, 0},
    {"05.Ganhos liquidos em renda variavel(bolsa,mercadorias,futuros)", &Sum::I4_03, nullptr, 0},
    {"06.Rendimentos de aplicacoes financeiras", &Sum::I4_04, nullptr, 18},
    {"07.Rendimentos recebido acumuladamente pelo titular", &Sum::I4_05, nullptr, 0},
    {"08.Decimo terceiro salario dos Dependentes", &Sum::I4_06, nullptr, 0},
    {"09.Rendimentos recebido acumuladamente pelos dependentes", &Sum::I4_07, nullptr, 0},
    {"10.Juros Sobre Capital Proprio", &Sum::I4_08, nullptr, 19},
    {"11.Participacao nos Lucros e Resultados", &Sum::I4_09, nullptr, 20},
    {"12.Outros", &Sum::I4_10, nullptr, 21},
    {"03.Ganhos de capital na alienacao de bens e ou direitos", &Sum::I4_11, nullptr, 0},
    {"04.Ganhos de capital na alienacao de bens e ou direitos", &Sum::I4_12, nullptr, 0},
};

template <std::size_t N>
void item_rows(PageContext& c, const Row (&rows)[N], void (*title)(PageContext&)) {
    const Sum& s = c.d->sum;
    for (const Row& r : rows) {
        c.at(0, r.label);
        if (r.computed) put_money(c, 46, s.*r.computed);
        put_money(c, 64, s.*r.value);
        ++c.QLIN;
        if (r.kind) detail_lines(c, r.kind);
        if (PULA_PAG(c, 4)) title(c);
    }
}

void suspended(PageContext& c) {
    for (char who : {'J', 'D'}) {
        line(c, 0, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS");
        line(c, 0, std::string(who == 'J' ? "PELO TITULAR " : "PELOS DEPENDENTES ") + "COM EXIGIBILIDADE SUSPENSA");
        double sum = 0;
        each_record(c, 2, 0, [&](store::Table& t) {
            if (trimmed(t, "I1_1") == std::string(1, who)) sum += number(t, "I1_19") + number(t, "I1_20");
        });
        if (to_cents(sum) == 0) {
            line(c, 0, "Sem informacoes");
        } else {
            line(c, 0, kSuspendedHeading);
            double income = 0, deposit = 0;
            each_record(c, 2, 0, [&](store::Table& t) {
                const double a = number(t, "I1_19"), b = number(t, "I1_20");
                if (trimmed(t, "I1_1") != std::string(1, who) || !(a > 0 || b > 0)) return;
                c.at(0, substr(trimmed(t, "I1_2"), 1, 29));
                c.at(30, cnpj_mask(text(t, "I1_3")));
                put_money(c, 49, a);
                put_money(c, 65, b);
                ++c.QLIN;
                income += a;
                deposit += b;
            });
            c.at(0, "TOTAIS");
            put_money(c, 49, income);
            put_money(c, 65, deposit);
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
    } else {
        detail_lines(c, kind);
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
    item_rows(c, kExemptRows, exempt_title);
    c.at(0, "TOTAL");
    put_money(c, 64, s.I13_44);
    ++c.QLIN;
    PULA_PAG(c, 5);
    exclusive_title(c);
    item_rows(c, kExclusiveRows, exclusive_title);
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
