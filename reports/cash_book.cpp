// Page 10: the cash book of the months chosen, the rural one (report 4: the entries of the
// rural book in Brazil) or the ordinary one (report 10: the titular's dated income lines from
// individuals and abroad, and the cash-book expenses). Opening term, the months with their
// totals and balances, an optional summary of the months, closing term.
#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"

namespace tarvo::reports {

using namespace detail;

namespace {

struct Entry {
    Date date;
    std::string text;
    std::string document;  // kind and number ("" none)
    double revenue = 0, expense = 0;
};

std::string document_kind(int kind) {
    static const char* const kinds[] = {"N.Fiscal", "Fatura", "Recibo", "Contrato", "Folha", "Outros"};
    return kind >= 1 && kind <= 6 ? kinds[kind - 1] : "";
}

std::vector<Entry> entries(PageContext& c, bool rural) {
    std::vector<Entry> out;
    if (rural) {
        each_record(c, 19, 0, [&](store::Table& t) {
            const Date when = t.get("DT_LC").date();
            const std::string k = trimmed(t, "TIPOCR");
            if (when.empty() || trimmed(t, "ATV_BRASIL") == "N" || (k != "C" && k != "D")) return;
            Entry e{when, trimmed(t, "DESCR"), {}, 0, 0};
            const std::string kind = document_kind(int(number(t, "TIPODOC")));
            if (!kind.empty()) e.document = trim(kind + " " + trimmed(t, "NUM_DOC"));
            (k == "C" ? e.revenue : e.expense) = number(t, "VALOR");
            out.push_back(e);
        });
    } else {
        each_record(c, 2, 0, [&](store::Table& t) {
            const Date when = t.get("DT_LC").date();
            const std::string k = trimmed(t, "I1_1");
            if (when.empty() || trimmed(t, "I1_11") == "N" || (k != "F" && k != "E" && k != "L")) return;
            Entry e{when, trimmed(t, "I1_2"), {}, 0, 0};
            (k == "L" ? e.expense : e.revenue) = number(t, "I1_4");
            out.push_back(e);
        });
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
    return out;
}

// A balance on one line: "Saldo" in the revenue column, "Deficit" (its amount) in the expense one.
void balance_line(PageContext& c, const std::string& what, double value) {
    value = ROUND(value, 2);
    if (value >= 0) {
        c.at(11, "Saldo " + what);
        c.at(50, money_short(value));
    } else {
        c.at(11, "Deficit " + what);
        c.at(64, money_short(-value));
    }
    ++c.QLIN;
}

std::string month_year(int m) { return trim(TRAZ_MES(m)) + "/20" + year::CANOANTER; }

void term(PageContext& c, bool rural, bool opening, double revenue, double expense) {
    CABEC_PAG(c, 0);
    ++c.QLIN;
    line(c, 20, opening ? "T E R M O   D E   A B E R T U R A" : "T E R M O   D E   E N C E R R A M E N T O");
    ++c.QLIN;
    line(c, 0, rural ? "LIVRO CAIXA DA ATIVIDADE RURAL" : "LIVRO CAIXA (Lei Numero 9.250/95 , art. 18)");
    line(c, 0, "Contribuinte: " + trim(c.d->reg.NOMECONTR));
    line(c, 0, "CPF: " + cpf_mask(c.d->reg.CPF));
    line(c, 0, "Periodo: " + month_year(c.MES_INIC) + " a " + month_year(c.MES_FINAL));
    if (opening) return;
    ++c.QLIN;
    amount_line(c, "Total das Receitas", revenue);
    amount_line(c, "Total das Despesas", expense);
}

}  // namespace

void LIVRO_CAIXA(PageContext& c, int report) {
    const bool rural = report == 4;
    if (rural && !c.d->has_rural()) return;
    const int first = std::clamp(c.MES_INIC, 1, 12), last = std::clamp(c.MES_FINAL, first, 12);
    const std::vector<Entry> all = entries(c, rural);
    double month_revenue[13] = {}, month_expense[13] = {}, brought = 0;
    for (const Entry& e : all) {
        const int m = e.date.month();
        month_revenue[m] += e.revenue;
        month_expense[m] += e.expense;
        if (m < first) brought += e.revenue - e.expense;
    }
    term(c, rural, true, 0, 0);
    double accumulated = c.CALC_SALD == "S" ? brought : 0, revenue = 0, expense = 0;
    for (int m = first; m <= last; ++m) {
        if (m == first || c.AVANCA_PAG == "S") CABEC_PAG(c, 0);
        else if (!PULA_PAG(c, 8)) ++c.QLIN;
        line(c, 0, month_year(m));
        line(c, 0, "Data       Descricao                                 Receitas      Despesas");
        if (m == first && c.CALC_SALD == "S") balance_line(c, "Anterior", brought);
        bool any = false;
        for (const Entry& e : all) {
            if (e.date.month() != m) continue;
            any = true;
            PULA_PAG(c, e.document.empty() ? 1 : 2);
            c.at(0, DTOC(e.date));
            c.at(11, e.text.substr(0, 38));
            if (e.revenue != 0) c.at(50, money_short(e.revenue));
            if (e.expense != 0) c.at(64, money_short(e.expense));
            ++c.QLIN;
            if (!e.document.empty()) line(c, 13, e.document);
        }
        if (!any) line(c, 11, "Sem informacoes");
        PULA_PAG(c, 3);
        c.at(11, "Totais do Mes");
        c.at(50, money_short(ROUND(month_revenue[m], 2)));
        line(c, 64, money_short(ROUND(month_expense[m], 2)));
        balance_line(c, "do Mes", month_revenue[m] - month_expense[m]);
        accumulated += month_revenue[m] - month_expense[m];
        balance_line(c, "Acumulado", accumulated);
        revenue += month_revenue[m];
        expense += month_expense[m];
    }
    if (c.IMPR_RESU == "S") {
        CABEC_PAG(c, 0);
        line(c, 0, "RESUMO DOS MESES");
        line(c, 0, "Mes               Receitas      Despesas     Resultado");
        for (int m = first; m <= last; ++m) {
            c.at(0, TRAZ_MES(m));
            c.at(14, money_short(ROUND(month_revenue[m], 2)));
            c.at(28, money_short(ROUND(month_expense[m], 2)));
            line(c, 42, money_short(ROUND(month_revenue[m] - month_expense[m], 2)));
        }
        c.at(0, "Total");
        c.at(14, money_short(ROUND(revenue, 2)));
        c.at(28, money_short(ROUND(expense, 2)));
        line(c, 42, money_short(ROUND(revenue - expense, 2)));
    }
    term(c, rural, false, ROUND(revenue, 2), ROUND(expense, 2));
}

}  // namespace tarvo::reports
