// Page 1: identification, dependants, taxable income from legal entities, from
// individuals and from abroad.
#include <array>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"

namespace tarvo::reports {

using namespace detail;

namespace detail {

void put_money(PageContext& c, int col, double value) {
    if (to_cents(value) != 0) c.at(col, money(value));
}

std::string receipt(std::string_view number) {
    return transform(Value(pad_right(trim(number), 12)), "@R 99.99.99.99.99-99");
}

const char* const kIncomeHeading =
    "       NOME DA FONTE PAGADORA                     RENDIMENTO     CONTR.PREVID.  IMPOSTO NA FONTE       13ro SALARIO"
    "        IRRF 13ro";

void heading_income(PageContext& c) { line(c, 0, c.STRING1 + kIncomeHeading); }

void heading_dependants(PageContext& c) {
    c.at(0, "CODIGO");
    c.at(8, "NOME");
    c.at(52, "DATA DE NASCIMENTO");
    line(c, 72, "CPF");
}

void heading_alimony(PageContext& c) {
    c.at(0, "NOME");
    c.at(44, "RESIDENTE");
    c.at(58, "DATA DE NASCIMENTO");
    line(c, 80, "CPF");
}

void continued_headings(PageContext& c, int kind) {
    switch (kind) {
        case 1: heading_income(c); break;
        case 2: heading_dependants(c); break;
        case 3: heading_assets(c); break;
        case 4: heading_debts(c); break;
        case 6: heading_payments(c); break;
        case 7: heading_alimony(c); break;
        default: break;
    }
}

}  // namespace detail

void IDENTIFICA(PageContext& c) {
    const auto& r = c.d->reg;
    const bool brazil = trim(r.UF) != "EX";
    const bool final_estate = trim(c.d->sum.DecFinal) == "S";
    line(c, 0, "IDENTIFICACAO DO CONTRIBUINTE");
    line(c, 0, c.STRING1 + c.LIN_DIV2);
    c.at(0, "CPF: " + cpf_mask(r.CPF));
    line(c, 30, "Nome: " + trim(r.NOMECONTR));
    // The operator's name takes up to 22 characters: the date of birth starts after it.
    c.at(0, "Status: " + STR(r.ESTATUS, 2) + " " + trim(r.NOMEAG));
    c.at(36, "Data de nascimento: " + DTOC(r.NASCIMENTO));
    line(c, 70, "Titulo Eleitoral: " + transform(Value(pad_right(trim(r.TITULO), 13)), "@R !!!!!!!!!!!-!!"));
    line(c, 0, "Houve mudanca de endereco? " + yes_no(r.NOVOEND));
    c.at(0, "Endereco: " + street_with_type(r.TIPOEND, r.ENDERECO) + ", " + trim(r.NUMERO));
    line(c, 80, "Complemento: " + trim(r.COMPLEM));
    c.at(0, "Bairro/Distrito: " + trim(r.BAIRRO));
    c.at(50, "Municipio: " + trim(r.MUNICIPIO));
    if (brazil) {
        c.at(90, "UF: " + trim(r.UF));
        line(c, 100, "CEP: " + transform(Value(pad_right(trim(r.CEP), 8)), "@r 99999-999"));
    } else {
        c.at(90, "Pais: " + trim(r.CODPAIS));
        c.at(100, "Cod. Ext: " + trim(r.CODEMB));
        line(c, 116, "ZIP: " + trim(r.CEP));
    }
    c.at(0, std::string("DD") + (brazil ? "D" : "I") + "/Telefone: " + trim(trim(r.DDDTEL) + " " + trim(r.TELEFO)));
    c.at(40, "DDD/Celular: " + trim(r.TELCELU));
    line(c, 70, "Correio Eletronico(e-mail): " + trim(r.EMAIL));
    line(c, 0, "Natureza da ocupacao: " + trim(trim(r.CODAT) + " " + trim(r.DESCRAT)));
    line(c, 0, "Ocupacao principal: " + trim(trim(r.CDPRO) + " " + trim(r.OCUPACAO)));
    c.at(0, "Registro Profissional: " + trim(r.REGPROF));
    c.at(50, "Nit/Pis/Pasep: " + trim(r.NIT_TIT));
    line(c, 90, std::string(final_estate ? "CPF do Meeiro: " : "  CPF conjuge: ") + cpf_mask(r.CPFCONJU));
    if (trim(r.RETIFICA) == "S") {
        c.at(0, "Retificadora? SIM");
        line(c, 30, "Numero do recibo da declaracao anterior: " + receipt(r.NRORECIBO));
    } else {
        line(c, 0, "Retificadora? NAO");
    }
    c.at(0, std::string("Numero do ultimo recibo de 20") + year::CANOANTER + ": " + receipt(r.RECIBOANT));
    line(c, 60, std::string("Numero do recibo de 20") + year::CANOATUAL + ": " + receipt(r.RECIBOATU));
    if (trim(r.USAPADRAO) == "N" && (c.QUEPAG == 1 || c.QUEPAG == 9 || c.QUEIMP == 2)) {
        const int kind = int(r.TIPOCONTA);
        c.at(0, "Banco: " + trim(r.BANCO));
        c.at(15, "Agencia: " + trim(r.AGENCIA));
        c.at(35, kind == 2 ? "Tipo Conta poupanca" : kind == 3 ? "Tipo Conta pagamento" : "Tipo Conta corrente");
        c.at(60, "Nro. Conta " + trim(r.CONTACO));
        line(c, 90, "Deb. Automatico " + yes_no(r.DEBITAUT));
    }
    line(c, 0, c.STRING1 + c.LIN_DIV2);
}

void LISTA_DEPEN(PageContext& c) {
    c.dependant_names.clear();
    const bool final_estate = trim(c.d->sum.DecFinal) == "S";
    PULA_PAG(c, 6);
    line(c, 0, "DEPENDENTES ");
    heading_dependants(c);
    int count = 0;
    each_record(c, 3, 0, [&](store::Table& t) {
        const int code = int(number(t, "CODIDEPEN"));
        if (code == 98 || code == 99 || code == 100) return;
        const std::string name = trimmed(t, "NOMEDEPEN");
        c.dependant_names.push_back(name);
        c.at(2, STR(code, 3));
        c.at(8, name);
        c.at(56, DTOC(t.get("DATADEPEN").date()));
        line(c, 72, cpf_mask(text(t, "CPFDEPEN")));
        ++count;
        if (c.QLIN >= c.NROLINHAS) CABEC_PAG(c, 2);
    });
    if (count == 0) line(c, 0, "Sem informacoes");
    PULA_PAG(c, 5);
    line(c, 0, "ALIMENTANDOS");
    heading_alimony(c);
    count = 0;
    each_record(c, 3, 0, [&](store::Table& t) {
        const int code = int(number(t, "CODIDEPEN"));
        if (code != 98 && code != 99) return;
        const std::string name = trimmed(t, "NOMEDEPEN");
        c.dependant_names.push_back(name);
        c.at(0, name);
        c.at(44, code == 98 ? "No Exterior" : "No Brasil");
        c.at(62, DTOC(t.get("DATADEPEN").date()));
        line(c, 80, cpf_mask(text(t, "CPFDEPEN")));
        ++count;
        if (c.QLIN >= c.NROLINHAS) CABEC_PAG(c, 7);
    });
    if (count == 0) line(c, 0, "Sem informacoes");
    if (!final_estate) return;
    PULA_PAG(c, 5);
    line(c, 0, "HERDEIROS");
    c.at(0, "CPF/CNPJ");
    line(c, 22, "NOME");
    count = 0;
    each_record(c, 3, 0, [&](store::Table& t) {
        if (int(number(t, "CODIDEPEN")) != 100) return;
        c.at(0, cnpj_mask(text(t, "CPFHERDE")));
        line(c, 22, trimmed(t, "NOMEDEPEN"));
        ++count;
        if (c.QLIN >= c.NROLINHAS) CABEC_PAG(c, 0);
    });
    if (count == 0) line(c, 0, "Sem informacoes");
}

namespace detail {

// TRIBUPJ(0): the legal-entity income of the titular ("J") or of the dependants ("D").
void legal_entity_income(PageContext& c, char who) {
    const bool titular = who == 'J';
    const std::string title = std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO") +
                              (titular ? " TITULAR" : "S DEPENDENTES");
    PULA_PAG(c, 4);
    line(c, 0, title);
    double person = 0;
    each_record(c, 2, 0, [&](store::Table& t) {
        if (trimmed(t, "I1_1") == std::string(1, who)) person += number(t, "I1_4") + number(t, "I1_18");
    });
    if (c.QUEIMP == 1 && to_cents(person) == 0) {
        line(c, 0, "Sem informacoes");
        return;
    }
    heading_income(c);
    std::array<double, 5> totals{};
    const bool print_empty = c.QUEIMP == 2 && c.IMPTUDO == "S";
    each_record(c, 2, 0, [&](store::Table& t) {
        if (trimmed(t, "I1_1") != std::string(1, who)) return;
        const double income = number(t, "I1_4"), withheld = number(t, "I1_5"), social = number(t, "I1_6"),
                     salary13 = number(t, "I1_7"), tax13 = number(t, "I1_39");
        const bool wanted = income > 0 || number(t, "I1_18") > 0 || (titular && !trimmed(t, "I1_3").empty());
        const bool all_zero = to_cents(income) == 0 && to_cents(withheld) == 0 && to_cents(social) == 0 &&
                              to_cents(salary13) == 0;
        if (!wanted || (all_zero && !print_empty)) return;
        c.at(0, substr(trimmed(t, "I1_2"), 1, 40));
        put_money(c, 46, income);
        put_money(c, 64, social);
        put_money(c, 82, withheld);
        put_money(c, 101, salary13);
        put_money(c, 118, tax13);
        ++c.QLIN;
        c.at(0, "CNPJ/CPF: " + cnpj_mask(text(t, "I1_3")));
        if (!titular) c.at(40, "CPF do dependente: " + cpf_mask(text(t, "I1_8")));
        ++c.QLIN;
        const double values[5] = {income, social, withheld, salary13, tax13};
        for (std::size_t i = 0; i < 5; ++i) totals[i] += values[i];
        if (PULA_PAG(c, 4)) {
            line(c, 0, title);
            heading_income(c);
        }
    });
    c.at(0, "TOTAIS");
    const int cols[5] = {46, 64, 82, 101, 118};
    for (std::size_t i = 0; i < 5; ++i) put_money(c, cols[i], totals[i]);
    ++c.QLIN;
}

}  // namespace detail

namespace {

// One block of the monthly grid of individual income (a record of the grid, or none).
void grid_block(PageContext& c, store::Table* t) {
    const std::string dependant = t ? trimmed(*t, "CPFdepen") : std::string();
    const bool titular = dependant.empty();
    line(c, 0, std::string("RENDIMENTOS TRIBUTAVEIS RECEBIDO DE P. FISICAS E EXTERIOR PELO") +
                   (titular ? " TITULAR" : "S DEPENDENTES"));
    if (!titular) line(c, 0, "Rendimentos do dependente CPF " + cpf_mask(dependant));
    std::array<std::array<double, 6>, 12> grid{};
    bool any = false;
    for (int m = 1; m <= 12 && t; ++m)
        for (int k = 1; k <= 6; ++k) {
            grid[std::size_t(m - 1)][std::size_t(k - 1)] = t->get("I2_" + std::to_string(k) + STRZERO(m, 2)).number();
            any = any || to_cents(grid[std::size_t(m - 1)][std::size_t(k - 1)]) != 0;
        }
    if (c.QUEIMP == 1 && !any) {
        line(c, 0, "Sem Informacoes");
        return;
    }
    const bool paid = c.d->sum.SO_REC;
    line(c, 0, std::string("  MES  PES. FISICA  EXTERIOR   LIVRO CAIXA ") + (titular ? "DEP+PRE+PEN" : "PREVIDENCIA") +
                   "   LEAO PAGO" + (paid ? "*" : " ") + " LEAO DEV." + (paid ? " " : "*"));
    std::array<double, 6> totals{};
    for (int m = 1; m <= 12; ++m) {
        c.at(0, STRZERO(m, 2) + "-" + substr(TRAZ_MES(m), 1, 3));
        for (int k = 0; k < 6; ++k) {
            const double v = grid[std::size_t(m - 1)][std::size_t(k)];
            if (to_cents(v) != 0) c.at(7 + 12 * k, money_short(v));
            totals[std::size_t(k)] += v;
        }
        ++c.QLIN;
    }
    line(c, 0, c.LIN_DIV1);
    c.at(0, "TOTAIS");
    for (int k : {0, 1, 2, 4, 5})
        if (to_cents(totals[std::size_t(k)]) != 0) c.at(7 + 12 * k, money_short(totals[std::size_t(k)]));
    ++c.QLIN;
}

}  // namespace

void QUADRO2(PageContext& c) {
    PULA_PAG(c, 19);
    bool any = false;
    each_record(c, 12, 0, [&](store::Table& t) {
        any = true;
        PULA_PAG(c, 19);
        grid_block(c, &t);
    });
    if (!any) grid_block(c, nullptr);
}

void PAGINA1(PageContext& c) {
    const auto& s = c.d->sum;
    CABEC_PAG(c, 0);
    IDENTIFICA(c);
    if (trim(s.DecFinal) == "S") {
        line(c, 0, "ESPOLIO");
        line(c, 0, "INDENTIFICACAO DO INTERESSADO COMO PODERES DE INVENTARIANTE");
        c.at(0, "CPF: " + cpf_mask(s.CpfInvent));
        line(c, 30, "Nome: " + trim(s.NomInvent));
        line(c, 0, "Endereco: " + trim(s.EndInvent));
        if (trim(s.DecJudi) == "S") {
            line(c, 0, "INFORMACOES SOBRE A DECISAO JUDICIAL");
            c.at(0, "Nro processo judicial: " + trim(s.nroProces));
            line(c, 50, "Comarca: " + trim(s.Comarca));
            c.at(0, "Identificacao da Vara Civel: " + trim(s.VaraCivil));
            line(c, 50, "UF: " + trim(s.UFProces));
            c.at(0, "Data da decisao Judicial: " + DTOC(s.DataParti));
            line(c, 50, "Data do transito em Julgado: " + DTOC(s.Datadecis));
        } else {
            line(c, 0, "INFORMACOES SOBRE A ESCRITURA PUBLICA");
            c.at(0, "CNPJ do Cartorio: " + cnpj_mask(s.CnpjCarto));
            line(c, 50, "Data da Lavratura: " + DTOC(s.DataLavra));
            line(c, 0, "Nome do Cartorio: " + substr(trim(s.NomeCarto), 1, 63));
            c.at(0, "Livro: " + STRZERO(s.Livrcarto, 7));
            c.at(20, "Folha: " + STR(s.FolhCarto, 7));
            c.at(40, "Municipio: " + trim(s.MuniCarto));
            line(c, 90, "UF: " + trim(s.UFProces));
        }
    }
    if (trim(s.DecSaida) == "S") {
        line(c, 0, "SAIDA");
        line(c, 0, "INDENTIFICACAO DO PROCURADOR");
        c.at(0, "CPF: " + cpf_mask(s.CpfInvent));
        line(c, 30, "Nome: " + trim(s.NomInvent));
        line(c, 0, "Endereco: " + trim(s.EndInvent));
        line(c, 0, "Data da caracterizacao da condicao de nao residente: " + DTOC(s.DataSaida));
        line(c, 0, "Data da caracterizacao da condicao de residente no pais: " + DTOC(s.Datadecis));
    }
    LISTA_DEPEN(c);
    TRIBUPJ(c, 0);
    QUADRO2(c);
    if (c.QUEPAG != 1) new_sheet(c);
}

}  // namespace tarvo::reports
