// Page 17: the income received from individuals and the cash-book expenses of the income
// lines, the titular's first and then each dependant's, each line with its year's total and
// its twelve months four to a line.
#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "reports/page_parts.h"

namespace tarvo::reports {

using namespace detail;

namespace {

bool titular_line(store::Table& t) { return trimmed(t, "I1_11") != "N"; }

// The lines of kind `kind` ('F' income, 'L' expenses) of the titular (`cpf` empty) or of the
// dependant `cpf`; answers whether there was any.
bool person_lines(PageContext& c, char kind, const std::string& cpf) {
    bool any = false;
    each_record(c, 2, 0, [&](store::Table& t) {
        if (trimmed(t, "I1_1") != std::string(1, kind)) return;
        if (cpf.empty() ? !titular_line(t) : (titular_line(t) || trimmed(t, "I1_8") != cpf)) return;
        any = true;
        PULA_PAG(c, 5);
        double months[12], total = 0;
        for (int m = 1; m <= 12; ++m) total += months[m - 1] = number(t, "I1_4" + STRZERO(m, 2));
        c.at(0, trimmed(t, "I1_2").substr(0, 50));
        c.at(52, "Total");
        line(c, 58, money(ROUND(total, 2)));
        if (kind == 'F') {
            c.at(2, "CPF titular " + cpf_mask(trimmed(t, "I1_3")));
            if (!trimmed(t, "I1_40").empty()) c.at(35, "CPF Dependente " + cpf_mask(trimmed(t, "I1_40")));
            ++c.QLIN;
        }
        for (int m = 1; m <= 12; ++m) {
            const int cell = (m - 1) % 4;
            // "mm-Mmm" and the amount, a gap before the next month's cell.
            c.at(20 * cell, STRZERO(m, 2) + "-" + TRAZ_MES(m).substr(0, 3));
            c.at(20 * cell + 7, money_short(months[m - 1]));
            if (cell == 3) ++c.QLIN;
        }
    });
    return any;
}

}  // namespace

void income_from_individuals(PageContext& c) {
    const bool income = c.NOQUE == "1" || c.NOQUE == "3", expenses = c.NOQUE == "2" || c.NOQUE == "3";
    CABEC_PAG(c, 0);
    if (income) {
        line(c, 0, "Rendimento recebido de pessoa fisica pelo titular");
        if (!person_lines(c, 'F', {})) line(c, 0, "Sem informacoes");
    }
    if (expenses) {
        PULA_PAG(c, 3);
        if (income) ++c.QLIN;
        line(c, 0, "Despesas do Livro caixa pagas pelo titular");
        if (!person_lines(c, 'L', {})) line(c, 0, "Sem informacoes");
    }
    // The dependants with lines of the kinds printed, in list order.
    std::vector<std::string> dependants;
    each_record(c, 2, 0, [&](store::Table& t) {
        const std::string k = trimmed(t, "I1_1"), cpf = trimmed(t, "I1_8");
        if (titular_line(t) || cpf.empty() || !((income && k == "F") || (expenses && k == "L"))) return;
        if (std::find(dependants.begin(), dependants.end(), cpf) == dependants.end()) dependants.push_back(cpf);
    });
    for (const std::string& cpf : dependants) {
        PULA_PAG(c, 6);
        ++c.QLIN;
        line(c, 0, "Dependente CPF " + cpf_mask(cpf));
        for (char kind : {'F', 'L'}) {
            if (!(kind == 'F' ? income : expenses)) continue;
            bool has = false;
            each_record(c, 2, 0, [&](store::Table& t) {
                has = has || (trimmed(t, "I1_1") == std::string(1, kind) && !titular_line(t) && trimmed(t, "I1_8") == cpf);
            });
            if (!has) continue;
            line(c, 0, kind == 'F' ? "Rendimento recebido de pessoa fisica" : "Despesas do Livro caixa");
            person_lines(c, kind, cpf);
        }
    }
}

}  // namespace tarvo::reports
