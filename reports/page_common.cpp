// The page dispatcher, the page header and the shared formats.
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"
#include "store/access.h"

namespace tarvo::reports {

using namespace detail;

std::string money(double value) { return transform(Value(value), "@Ez 999,999,999.99"); }
std::string money_short(double value) { return transform(Value(value), "@Ez 9999,999.99"); }
std::string cpf_mask(std::string_view cpf) { return transform(Value(pad_right(trim(cpf), 11)), "@R 999.999.999-99"); }
std::string cnpj_mask(std::string_view cnpj) {
    std::string digits;
    for (char ch : cnpj)
        if (ch >= '0' && ch <= '9') digits.push_back(ch);
    if (digits.size() == 11) return cpf_mask(digits);
    if (digits.size() != 14) return std::string(trim(cnpj));
    return transform(Value(digits), "@r 99.999.999/9999-99");
}

void PageContext::set_separators() {
    LIN_DIV1 = std::string(nao_dos ? 80 : 79, '-');
    LIN_DIV2 = std::string(nao_dos ? 135 : 132, '-');
    LIN_DIV3 = std::string(105, '-');
}

namespace detail {

void each_record(PageContext& c, int n, std::size_t order, const std::function<void(store::Table&)>& fn) {
    if (!c.d->list_open(n)) return;
    store::Table& t = c.d->list(n);
    const std::size_t saved = t.order();
    t.set_order(order);
    for (t.go_top(); !t.eof(); t.skip()) fn(t);
    t.set_order(saved);
}

std::string trimmed(store::Table& t, std::string_view field) { return trim(t.get(field).text()); }

void new_sheet(PageContext& c) {
    c.QLIN = 0;
    c.out->at(0, 0, "");
}

void line(PageContext& c, int col, std::string_view text) {
    c.at(col, text);
    ++c.QLIN;
}

std::string lookup(PageContext& c, int table, const Value& key, std::string_view field) {
    if (!c.install) return {};
    store::Access& a = *c.install;
    const bool was_open = a.is_open({table, store::Role::Table});
    if (!was_open && !a.ABERTURA(table)) return {};
    store::Table& t = a.area(table);
    std::string out;
    if (t.is_open()) {
        t.set_order(1);
        if (t.seek(key)) out = trim(t.get(field).text());
    }
    if (!was_open) a.close(table);
    return out;
}

std::string yes_no(std::string_view flag) { return trim(flag) == "S" ? "SIM" : "NAO"; }

void amount_line(PageContext& c, std::string_view label, double value) {
    c.at(0, pad_right(std::string(label) + " ", 52, '.'));
    c.at(54, pad_left(money(value), 18));
    ++c.QLIN;
}

std::string percent(double value) { return transform(Value(value), "@Z 999.99"); }

std::string street_with_type(std::string_view type, std::string_view street) {
    const std::string t = trim(type), s = trim(street);
    if (t.empty()) return s;
    const std::string first = s.substr(0, s.find(' '));
    if (UPPER(first) == UPPER(t)) return s;
    return trim(t + " " + s);
}

std::string item_number(int number) { return number == 0 ? std::string(4, ' ') : STR(number, 4); }

}  // namespace detail

void CABEC_PAG(PageContext& c, int kind) {
    const Declaration& d = *c.d;
    c.QLIN = 0;
    line(c, 0, c.STRING0 + c.LIN_DIV1);
    line(c, 0, "Nome: " + trim(d.reg.NOMECONTR));
    c.at(0, "CPF: ");
    c.at(6, cpf_mask(d.reg.CPF));
    line(c, 44, "IMPOSTO DE RENDA - PESSOA FISICA");
    if (trim(d.sum.DecFinal) == "S") c.at(0, "DECLARACAO DE FINAL DE ESPOLIO");
    else if (trim(d.sum.DecSaida) == "S") c.at(0, "DECLARACAO DE SAIDA DEFINITIVA");
    else c.at(0, "DECLARACAO DE AJUSTE ANUAL");
    line(c, 44, std::string("EXERCICIO 20") + year::CANOATUAL + " Ano-Calendario 20" + year::CANOANTER);
    line(c, 0, "Atualizado no dia " + DTOC(d.reg.DATAFIM) + " - " + trim(d.reg.HORAFIM));
    line(c, 0, c.LIN_DIV1);
    if (kind != 0) continued_headings(c, kind);
}

bool PULA_PAG(PageContext& c, int n) {
    if (c.QLIN + n <= c.NROLINHAS) return false;
    CABEC_PAG(c, 0);
    return true;
}

bool page_available(int page) { return (page >= 1 && page <= 7) || page == 9 || page == 10 || page == 12 || page == 14 || page == 15 || page == 16 || page == 17 || page == 18; }

void FOLHA(PageContext& c, int page) {
    c.set_separators();
    if (c.CAN_IMP) return;
    static const char* kStatus[] = {nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    "Imprimindo a malha fina.",
                                    "Imprimindo o demostrativo do ganho de Capital.",
                                    "Imprimindo o demostrativo do ganho em R.Variável.",
                                    nullptr,
                                    "Imprimindo as avisos/notas pessoais."};
    if (page >= 5 && page <= 9 && kStatus[page] && c.status) c.status->status(cp(kStatus[page]));
    if (page == 10 && c.status)
        c.status->status(c.QUEIMP == 4 ? "Imprimindo o Livro caixa da Atividade Rural."
                                       : "Imprimindo o Livro Caixa Normal.");
    if ((page == 14 || page == 15) && c.status) c.status->status("Imprimindo a Atividade Rural.");
    if (page == 16 && c.status) c.status->status(cp("Imprimindo relatório das atividades."));
    c.LIMPBAL = !((c.QUEIMP == 1 || c.QUEIMP == 2) && (c.QUEPAG == 2 || c.QUEPAG == 3 || c.QUEPAG == 10));
    switch (page) {
        case 1: PAGINA1(c); break;
        case 2: PAGINA2(c); break;
        case 3: PAGINA3(c); break;
        case 4: PAGINA4(c); break;
        case 5: PAGINA5(c); break;
        case 6: IMPGANHO(c); break;
        case 7: GRV_IMP(c, 7); break;
        case 9: ANOTE_ESP(c, c.NQUENOTA); break;
        // Page choice 1 prints both rural pages from page 14; choices 2 and 3 one of them.
        case 10: LIVRO_CAIXA(c, c.QUEIMP); break;
        case 12: FAZ_COMPROV(c); break;
        case 14: rural_pages(c, true, c.QUEPAG == 1); break;
        case 15:
            if (c.QUEPAG != 1) rural_pages(c, false, true);
            break;
        case 16: activity_report(c); break;
        case 17: income_from_individuals(c); break;
        case 18: earlier_years(c); break;
        default: break;
    }
}

}  // namespace tarvo::reports
