#include "tax/rra.h"

#include <algorithm>
#include <cstdio>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

store::Table* current_income(Declaration& d) {
    if (!d.list_open(2)) return nullptr;
    store::Table& t = d.list(2);
    return t.eof() ? nullptr : &t;
}

// Every accumulated-income record should use the same option.
void warn_mixed_options(Declaration& d) {
    if (!d.list_open(2)) return;
    store::Table& t = d.list(2);
    const Column kind(t, "I1_1"), option(t, "TIPOCR");
    bool adjustment = false, exclusive = false;
    for_each_record(d, 2, [&](store::Table& r) {
        if (kind.letter(r) != 'A') return;
        (option.letter(r) == 'N' ? exclusive : adjustment) = true;
    });
    if (adjustment && exclusive)
        d.access.op().message(cp("Atenção! Todos os lançamentos devem ter a mesma opção de tributação"));
}

}  // namespace

double rra_tax(double taxable, double months) {
    if (!(months > 0)) return 0;
    const double monthly = std::max(ROUND(taxable / months, 4), 0.0);
    if (!(monthly > NBASEME[0])) return 0;
    int i = 3;
    while (i > 0 && !(monthly > NBASEME[i])) --i;
    return std::max(DESPREZA(taxable * RATES[i] - months * NDEDURRA[i], 14, 2), 0.0);
}

bool CALC_RAA(Declaration& d) {
    store::Table* t = current_income(d);
    if (!t) return true;
    const Column income(*t, "I1_4"), due(*t, "I1_20"), taxable(*t, "I1_25");
    if (Column(*t, "TIPOCR").letter(*t) != 'N') {
        due.put(*t, 0);
        taxable.put(*t, income.num(*t));
        return true;
    }
    const double months = Column(*t, "I1_21").num(*t);
    if (!(months > 0)) {
        d.access.op().error(cp("É necessário informar a quantidade de meses"));
        return false;
    }
    const int month = int(VAL(Column(*t, "I1_36").text(*t)));
    if (month < 1 || month > 12) {
        d.access.op().error(cp("É necessário informar o mês do recebimento"));
        return false;
    }
    const double total = ROUND(income.num(*t) + Column(*t, "I1_17").num(*t), 2);
    taxable.put(*t, total);
    const double base = total - Column(*t, "I1_6").num(*t) - Column(*t, "I1_12").num(*t);
    due.put(*t, rra_tax(base, months));
    return true;
}

bool VER_APOSRAA(Declaration& d, char option) {
    const char o = static_cast<char>(upper_char(static_cast<unsigned char>(option)));
    if (o != 'S' && o != 'N') {
        d.access.op().error(cp("Informe com S (Sim) para lançar os rendimentos no Ajuste Anual\n"
                               "ou N (Não) para lançar os rendimentos no Tributado na Fonte  "));
        return false;
    }
    store::Table* t = current_income(d);
    if (!t) return true;
    Column(*t, "TIPOCR").put_text(*t, std::string(1, o));
    t->commit();
    warn_mixed_options(d);
    return CALC_RAA(d);
}

bool VERAA(Declaration& d, double amount) {
    store::Table* t = current_income(d);
    if (!t) return true;
    const Column option(*t, "TIPOCR"), exempt(*t, "I1_17"), income(*t, "I1_4");
    exempt.put(*t, amount);
    if (option.letter(*t) == 'S' && to_cents(amount) > 0) {
        // The over-65 exempt amounts already in this person's legal-entity income.
        const char whose = Column(*t, "I1_11").letter(*t);
        const std::uint32_t current = t->recno();
        const Column kind(*t, "I1_1"), who(*t, "I1_11"), exempt_pj(*t, "I1_17");
        double already = 0;
        for_each_record(d, 2, [&](store::Table& r) {
            if (r.recno() == current || kind.letter(r) != 'J') return;
            if (who.letter(r) == whose || who.letter(r) == ' ') already += exempt_pj.num(r);
        });
        Operator& op = d.access.op();
        if (to_cents(already + amount) > to_cents(NVALAPOSA)) {
            op.message(cp("Já existe nos Ren. P.Jurídica Isento ¨65 anos lançado!\n"
                          "O valor só pode ser lançado na opção rendimento isento.\n"
                          "O programa vai trocar a opção Ajuste anual escolhida."));
            option.put_text(*t, "N");
        } else if (to_cents(amount) > to_cents(NVALAPOSE)) {
            const double times = std::min(ROUND(amount / NVALAPOSE, 1), 13.0);
            char count[16];
            std::snprintf(count, sizeof count, "%.1f", times);
            const std::string monthly = "R$ " + trim(transform(Value(NVALAPOSE), "@E 9,999.99"));
            const std::string question = cp("O valor isento de 65 anos é de ") + monthly + cp(" por mês e o informado\n") +
                                         "corresponde a " + count + cp(" vezes esse valor. Mantém a opção Ajuste Anual com\n") +
                                         monthly + cp(" isento e o excedente somado ao rendimento tributável?");
            if (op.ask_yes_no(question, 'S') == 'S') {
                income.put(*t, ROUND(income.num(*t) + amount - NVALAPOSE, 2));
                exempt.put(*t, NVALAPOSE);
            } else {
                option.put_text(*t, "N");
            }
        }
    }
    t->commit();
    warn_mixed_options(d);
    return CALC_RAA(d);
}

}  // namespace tarvo::tax
